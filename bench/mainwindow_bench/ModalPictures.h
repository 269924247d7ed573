#pragma once
// Pictures of widgets for the screenshot mode: a folder that PNG files are saved into, and the
// run of a modal dialog during which its pictures are taken.

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string>

namespace harlune::bench {

class TPictureFolder {
 public:
  // The folder is made when it does not exist yet; raises when it cannot be.
  explicit TPictureFolder(const QString& folder);

  // Waits until the widget is on the screen and laid out and saves it as NAME.png; raises when
  // the file cannot be written.
  void Save(QWidget& widget, const QString& name) const;
  // The whole screen as NAME.png, for a box over a dialog (each a window of its own).
  void SaveScreen(const QString& name) const;
  const QString& Path() const { return Folder; }

 private:
  QString Folder;
};

// Calls open, which shows a dialog modally (its Execute). As soon as the dialog is up, shoot is
// called with it (to fill in values, turn pages and save pictures), and then the dialog is closed
// with Cancel, so that Execute returns as after a cancel. Raises what shoot raised, or when no
// dialog came up.
void WhileShown(const std::function<void()>& open, const std::function<void(QDialog&)>& shoot);

// The child control of that object name and class; raises when there is none.
template <typename TControl>
TControl& Child(QWidget& parent, const char* name) {
  auto* control = parent.findChild<TControl*>(QString::fromLatin1(name));
  if (control == nullptr) throw std::runtime_error(std::string("the dialog has no control ") + name);
  return *control;
}

}  // namespace harlune::bench

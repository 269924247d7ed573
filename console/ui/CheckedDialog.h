#pragma once
// The frame of the console's editing dialogs: a white title band, the fields, and a row of
// "OK" (default), "Cancel" and, where the dialog has a help page, "Help". OK runs the dialog's
// checks; the first failure is shown in a box with one OK button, the focus moves to its field
// and the dialog stays open. An error raised while checking goes to an error box; the dialog
// stays open too.

#include <QDialog>
#include <QLabel>
#include <optional>
#include <string>

#include "console/core/DialogCheck.h"
#include "console/ui/MessageBoxes.h"

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QVBoxLayout;

namespace harlune::ui {

// A label that reports clicks, for descriptions that choose their option and for links.
class TClickableLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// A white band with a bold title and a line of description.
QWidget* MakeTitleBand(const QString& title, const QString& description, QWidget* parent);
// A line edit or check box named for focus and lookup, added to a form row (with its label).
QLineEdit* AddLineEdit(QWidget* parent, QFormLayout* form, const QString& label, const char* name);
QCheckBox* AddCheckBox(QWidget* parent, QFormLayout* form, const QString& caption, const char* name);

class TCheckedDialog : public QDialog {
  Q_OBJECT
 public:
  // helpPage: the help page opened by "Help" (e.g. "html/hs60.htm"); none: no Help button.
  TCheckedDialog(IMessageBoxes& boxes, std::optional<std::string> helpPage, QWidget* parent);

 protected:
  // The dialog's checks in their order; empty when OK may close the dialog.
  virtual core::TCheckResult CheckFields() = 0;
  // Runs after the checks passed; false keeps the dialog open. Questions and their effects go here.
  virtual bool ConfirmOk() { return true; }
  // The page that "Help" opens now.
  virtual std::string HelpPage() const { return HelpPageName.value_or(std::string()); }

  // The layout above the buttons, for the title band and the fields.
  QVBoxLayout* Body() const { return BodyLayout; }
  // Moves the focus to the child of that object name; nothing when the name is empty.
  void FocusControl(const std::string& name);
  // Sets the title band's texts.
  void SetTitleBand(const QString& title, const QString& description);
  IMessageBoxes& Boxes;

 private:
  void OkClicked();

  std::optional<std::string> HelpPageName;
  QVBoxLayout* BodyLayout = nullptr;
  QWidget* TitleBand = nullptr;
};

// A QString from a field's text and back.
inline std::string FieldText(const QString& text) { return text.toStdString(); }
inline QString ToQt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace harlune::ui

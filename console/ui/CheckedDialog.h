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
#include <string_view>
#include <vector>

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
// Keeps a line edit at least wide enough for an ordinary value like the sample.
void WideEnoughFor(QLineEdit* edit, const QString& sample);
// A value longer than its field (a path, say) is readable whole in the field's tool tip.
void WholeTextAsToolTip(QLineEdit* edit);
// An ordinary e-mail address, for the width of e-mail fields.
inline constexpr const char* kOrdinaryEmailAddress = "firstname.lastname@department.example.com";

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
  // Each time the dialog opens: the fields come first in the tab order, the buttons after them,
  // and unless the dialog chose a field to start in, the focus is on the first field one can type in.
  void showEvent(QShowEvent* event) override;
  IMessageBoxes& Boxes;

 private:
  void OkClicked();
  void ArrangeFocus();

  std::optional<std::string> HelpPageName;
  std::vector<QWidget*> Buttons;  // OK, Cancel and, where there is one, Help
  QVBoxLayout* BodyLayout = nullptr;
  QWidget* TitleBand = nullptr;
};

// A QString from a field's text and back.
inline std::string FieldText(const QString& text) { return text.toStdString(); }
inline QString ToQt(const std::string& text) { return QString::fromStdString(text); }
inline QString QtText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace harlune::ui

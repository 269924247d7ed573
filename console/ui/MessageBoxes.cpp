/*
 * Shows information, error and Yes/No boxes with QMessageBox, each placed over the open modal
 * dialog when there is one, else over the stored parent. Texts have their carriage returns turned
 * into line feeds. The scripted variant shows nothing: it appends each box to a list and answers
 * questions from a queue filled by AnswerNext, throwing when the queue is empty. Tests can then
 * read back every box in order.
 */
#include "console/ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <stdexcept>

namespace harlune::ui {

namespace {

QString ApplicationCaption() { return QApplication::applicationName(); }

// A box goes over the window in front: the modal dialog that is open (the one that asked), else
// the parent.
QWidget* BoxOwner(QWidget* parent) {
  // The active modal widget takes precedence, so a box raised from inside a dialog is not hidden
  // behind it.
  QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr ? modal : parent;
}

// Message texts break their lines with a carriage return; Qt's boxes need a line feed.
QString BoxText(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

}  // namespace

void TQtMessageBoxes::Information(const std::string& text) {
  QMessageBox::information(BoxOwner(Parent), ApplicationCaption(), BoxText(text), QMessageBox::Ok);
}

void TQtMessageBoxes::Error(const std::string& caption, const std::string& text) {
  QMessageBox::critical(BoxOwner(Parent), QString::fromStdString(caption), BoxText(text), QMessageBox::Ok);
}

bool TQtMessageBoxes::Question(const std::string& text) { return Question(ApplicationCaption().toStdString(), text); }

bool TQtMessageBoxes::Question(const std::string& caption, const std::string& text) {
  // No is the default button, so pressing Enter without choosing answers false, like any result
  // other than Yes.
  return QMessageBox::question(BoxOwner(Parent), QString::fromStdString(caption), BoxText(text),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TScriptedMessageBoxes::Information(const std::string& text) {
  ShownBoxes.push_back({TKind::Information, {}, text});
}

void TScriptedMessageBoxes::Error(const std::string& caption, const std::string& text) {
  ShownBoxes.push_back({TKind::Error, caption, text});
}

// The one-argument form records an empty caption.
bool TScriptedMessageBoxes::Question(const std::string& text) { return Question({}, text); }

bool TScriptedMessageBoxes::Question(const std::string& caption, const std::string& text) {
  ShownBoxes.push_back({TKind::Question, caption, text});
  // The question is recorded before the throw, so Shown() still lists the unexpected one.
  if (Answers.empty()) throw std::runtime_error("Unexpected question: " + text);
  const bool yes = Answers.front();
  Answers.pop_front();
  return yes;
}

std::string TScriptedMessageBoxes::LastText() const {
  // Returns an empty string when no box has been shown since construction or Clear().
  return ShownBoxes.empty() ? std::string() : ShownBoxes.back().Text;
}

}  // namespace harlune::ui

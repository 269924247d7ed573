#pragma once
// The message boxes that the console's dialogs show: information, error and a Yes/No question.
// The program shows them as QMessageBox over a parent window; tests give a scripted set that
// records what was shown and answers questions from a list.

#include <QWidget>
#include <deque>
#include <string>
#include <vector>

namespace harlune::ui {

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // A box with the text and one OK button.
  virtual void Information(const std::string& text) = 0;
  // An error box with its caption and one OK button.
  virtual void Error(const std::string& caption, const std::string& text) = 0;
  // A question with Yes and No buttons; true for Yes.
  virtual bool Question(const std::string& text) = 0;
  // The same with its own window caption.
  virtual bool Question(const std::string& caption, const std::string& text) = 0;
};

// Real message boxes over the modal dialog that is open (the one that asked), else centred on the
// parent (which may be null and must outlive this object).
class TQtMessageBoxes : public IMessageBoxes {
 public:
  explicit TQtMessageBoxes(QWidget* parent = nullptr) : Parent(parent) {}
  void Information(const std::string& text) override;
  void Error(const std::string& caption, const std::string& text) override;
  bool Question(const std::string& text) override;
  bool Question(const std::string& caption, const std::string& text) override;

 private:
  QWidget* Parent;
};

// Scripted boxes: every box shown is recorded in order; questions take the next scripted answer
// and fail with an error when none is left, so a test cannot pass on an unexpected question.
class TScriptedMessageBoxes : public IMessageBoxes {
 public:
  enum class TKind { Information, Error, Question };
  struct TShown {
    TKind Kind;
    std::string Caption;
    std::string Text;
  };

  void Information(const std::string& text) override;
  void Error(const std::string& caption, const std::string& text) override;
  bool Question(const std::string& text) override;
  bool Question(const std::string& caption, const std::string& text) override;

  // Answers for the next questions, in order.
  void AnswerNext(bool yes) { Answers.push_back(yes); }
  const std::vector<TShown>& Shown() const { return ShownBoxes; }
  // The text of the last box shown, empty when none was.
  std::string LastText() const;
  void Clear() { ShownBoxes.clear(); }

 private:
  std::vector<TShown> ShownBoxes;
  std::deque<bool> Answers;
};

}  // namespace harlune::ui

#pragma once
// What the console's editing dialogs share: the outcome of an OK test (the first failing check's
// message and the control that gets the focus) and the trimming of field texts.

#include <optional>
#include <string>
#include <string_view>

namespace harlune::core {

// Modes of an editing dialog's entry operation.
enum TDialogMode : int { DialogModeAdd = 0, DialogModeEdit = 1, DialogModeCopy = 2 };

struct TCheckFailure {
  std::string Message;
  std::string Focus;  // the control's name; empty: the focus stays where it is
};

// Empty when every check passed.
using TCheckResult = std::optional<TCheckFailure>;

// The text without control characters and blanks at both ends.
std::string TrimField(std::string_view text);
// The text with A to Z in lower case; every other character as it is.
std::string LowerAsciiLetters(std::string_view text);

}  // namespace harlune::core

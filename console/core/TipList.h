#pragma once
// The tips of the tips dialog: one tip per line of "tips.txt" beside the console program, an
// empty line included. A missing file, or one without lines, gives no tips.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace harlune::core {

inline constexpr const char* kTipsFileName = "tips.txt";

class TTipList {
 public:
  // Loads the file's lines; false (and no tips) when it is missing or has no lines.
  bool Load(const std::filesystem::path& file);
  bool Loaded() const { return !Tips.empty(); }
  std::size_t Count() const { return Tips.size(); }

  // Shows the tip at index (taken modulo the count); nothing without tips.
  void ShowAt(std::size_t index);
  // Shows a tip picked at random.
  void ShowRandom();
  // The next tip, after the last one the first; nothing without tips.
  void Next();
  std::size_t Index() const { return Current; }
  // The tip shown, empty without tips.
  std::string CurrentTip() const;

 private:
  std::vector<std::string> Tips;
  std::size_t Current = 0;
};

// "tips.txt" in the folder of the running program.
std::filesystem::path TipsFileBesideProgram();

}  // namespace harlune::core

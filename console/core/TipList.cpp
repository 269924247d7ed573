/*
 * Holds the tip lines with a cursor: Load replaces them and moves the cursor to the first line,
 * and the show and next calls move it, each doing nothing while no lines are loaded.
 */
#include "console/core/TipList.h"

#include <fstream>
#include <random>
#include <system_error>

namespace harlune::core {

bool TTipList::Load(const std::filesystem::path& file) {
  Tips.clear();
  Current = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    // The file is read in binary, so a Windows line end leaves a CR that is stripped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Tips.push_back(line);
  }
  return Loaded();
}

void TTipList::ShowAt(std::size_t index) {
  if (Loaded()) Current = index % Tips.size();
}

void TTipList::ShowRandom() {
  if (!Loaded()) return;
  std::mt19937 generator(std::random_device{}());
  ShowAt(std::uniform_int_distribution<std::size_t>(0, Tips.size() - 1)(generator));
}

void TTipList::Next() {
  if (Loaded()) Current = Current + 1 >= Tips.size() ? 0 : Current + 1;
}

std::string TTipList::CurrentTip() const { return Loaded() ? Tips[Current] : std::string(); }

std::filesystem::path TipsFileBesideProgram() {
  std::error_code error;
  // When the link cannot be read, the working folder is used instead.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::current_path() : program.parent_path()) / kTipsFileName;
}

}  // namespace harlune::core

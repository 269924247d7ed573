#pragma once
// A shell script standing in for an outside program: it writes its arguments (one a line) and
// its standard input into files beside itself, prints a chosen text on standard error (what the
// real tool says) and ends with a chosen exit code.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace harlune::testing {

inline void WriteFakeProgram(const std::filesystem::path& file, int exitCode, const std::string& errorText = "") {
  const std::string base = file.string();
  std::ofstream(base + ".stderr", std::ios::binary) << errorText;
  std::ofstream script(file);
  script << "#!/bin/sh\n"
         << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << base << ".args'\n"
         << "cat > '" << base << ".stdin'\n"
         << "cat '" << base << ".stderr' >&2\n"
         << "exit " << exitCode << "\n";
  script.close();
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> RecordedArguments(const std::filesystem::path& program) {
  std::vector<std::string> lines;
  std::ifstream in(program.string() + ".args");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace harlune::testing

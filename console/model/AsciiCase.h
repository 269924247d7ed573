#pragma once
// Upper case of the letters a to z only; every other character, accented letters among them,
// stays as it is. Names of agents and jobs are compared this way.

#include <string>
#include <string_view>

namespace harlune::model {

inline std::string UpperAsciiLetters(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return result;
}

}  // namespace harlune::model

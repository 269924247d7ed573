#include "console/model/ColumnLimit.h"

#include <stdexcept>
#include <string>

namespace harlune::model {

void CheckFitsColumn(std::string_view what, std::string_view text, std::size_t width) {
  if (text.size() <= width) return;
  throw std::runtime_error(std::string(what) + " \"" + std::string(text) + "\" has " + std::to_string(text.size()) +
                           " characters; the database holds at most " + std::to_string(width) + " for it");
}

}  // namespace harlune::model

#pragma once
// One saved job-list filter (table HLFilters).

#include <cstdint>
#include <string>

namespace harlune::model {

struct THLFilter {
  int32_t Id = -1;
  std::string FilterStr;
  bool Selected = false;
};

}  // namespace harlune::model

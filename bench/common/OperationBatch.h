#pragma once
// A batch of one operation repeated: its rate and latency figures for a round table.

#include <functional>
#include <string>
#include <vector>

#include "bench/common/RoundTable.h"

namespace harlune::bench {

// {"<what> per second", "latency p50", "latency p99"}, the figures OperationBatch returns.
std::vector<TFigure> RateFigures(const std::string& what);

// Runs `operation` `count` times: operations per second, p50 and p99 latency in milliseconds.
std::vector<double> OperationBatch(int count, const std::function<void()>& operation);

}  // namespace harlune::bench

/*
 * Reads MemTotal and MemAvailable from a meminfo-format file and reports the share of memory in
 * use as a whole percentage for the memory command.
 */
#include "agent/MemoryLoad.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "agent/CheckDocument.h"
#include "agent/CheckHandlers.h"

namespace harlune::agent {

namespace {

// The number after "Name:" on a line of that name ("MemTotal:  16318480 kB").
std::optional<uint64_t> FigureOf(const std::string& line, std::string_view name) {
  // The name must be followed directly by ':', so a line "MemTotalX:" or a bare "MemTotal" yields
  // nothing.
  if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  std::istringstream rest(line.substr(name.size() + 1));
  uint64_t value = 0;
  if (!(rest >> value)) return std::nullopt;
  return value;
}

}  // namespace

int MemoryLoadPercent(const std::filesystem::path& meminfoPath) {
  std::ifstream file(meminfoPath);
  if (!file) throw std::runtime_error("Unable to read " + meminfoPath.string());
  std::optional<uint64_t> total;
  std::optional<uint64_t> available;
  // Reading stops as soon as both figures are found, and the first line carrying each name wins.
  for (std::string line; (!total || !available) && std::getline(file, line);) {
    if (!total) total = FigureOf(line, "MemTotal");
    if (!available) available = FigureOf(line, "MemAvailable");
  }
  if (!total || !available || *total == 0) {
    throw std::runtime_error("Unable to find MemTotal and MemAvailable in " + meminfoPath.string());
  }
  // This guards the unsigned subtraction. For example, total 16318480 and available 4079620 give
  // 12238860 x 100 / 16318480 = 75.
  if (*available >= *total) return 0;
  return static_cast<int>((*total - *available) * 100 / *total);
}

void cmdCaptureMemoryUseageCmdCall(AgentContext&, messaging::CommandMessage& message) {
  WriteResult(message, protocol::key::MemoryUseage, MemoryLoadPercent());
}

}  // namespace harlune::agent

#include "deploy/AgentPayload.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace harlune::deploy {

namespace {

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Unable to read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void PackInstaller(const std::filesystem::path& installer, const std::filesystem::path& payload,
                   const std::filesystem::path& output) {
  const std::string program = ReadWholeFile(installer);
  const std::string agent = ReadWholeFile(payload);
  std::string trailer(kPayloadMagic, 8);
  std::uint64_t length = agent.size();
  for (int i = 0; i < 8; ++i) trailer.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << program << agent << trailer;
  out.close();
  if (!out) throw std::runtime_error("Unable to write " + output.string());
  std::filesystem::permissions(output, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
}

std::string ReadPayload(const std::filesystem::path& file) {
  const std::string content = ReadWholeFile(file);
  if (content.size() < kTrailerSize || content.compare(content.size() - kTrailerSize, 8, kPayloadMagic) != 0) {
    throw std::runtime_error("The installer carries no agent program");
  }
  std::uint64_t length = 0;
  for (int i = 0; i < 8; ++i) {
    length |= static_cast<std::uint64_t>(static_cast<unsigned char>(content[content.size() - 8 + i])) << (8 * i);
  }
  if (length == 0 || length > content.size() - kTrailerSize) throw std::runtime_error("The installer is damaged");
  return content.substr(content.size() - kTrailerSize - length, length);
}

}  // namespace harlune::deploy

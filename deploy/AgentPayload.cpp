/*
 * Carries the agent inside the installer. PackInstaller writes the installer bytes, then the agent
 * bytes, then a 16-byte trailer made of the 8-byte magic and the agent's length. ReadPayload reads
 * that trailer from the file's end and takes the payload just before it.
 */
#include "deploy/AgentPayload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/system/FileDescriptor.h"

namespace harlune::deploy {

namespace {

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Unable to read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads exactly size bytes at offset; raises when the file ends before.
std::string ReadAt(int fd, const std::filesystem::path& file, off_t offset, std::size_t size) {
  // pread keeps reading until size bytes are filled. EINTR retries, and a zero return means the
  // file ended early, which raises.
  std::string bytes(size, '\0');
  for (std::size_t done = 0; done < size;) {
    const ssize_t count = ::pread(fd, bytes.data() + done, size - done, offset + static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw std::runtime_error("Unable to read " + file.string());
    done += static_cast<std::size_t>(count);
  }
  return bytes;
}

}  // namespace

void PackInstaller(const std::filesystem::path& installer, const std::filesystem::path& payload,
                   const std::filesystem::path& output) {
  const std::string program = ReadWholeFile(installer);
  const std::string agent = ReadWholeFile(payload);
  // Only the magic's 8 characters are copied, without its terminating zero.
  std::string trailer(kPayloadMagic, 8);
  std::uint64_t length = agent.size();
  // The length is stored low byte first: 300 (0x12C) gives the bytes 2C 01 followed by six zeros.
  for (int i = 0; i < 8; ++i) trailer.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << program << agent << trailer;
  out.close();
  if (!out) throw std::runtime_error("Unable to write " + output.string());
  // The output gets mode 0755 so the packed installer can be run.
  std::filesystem::permissions(output, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
}

std::string ReadPayload(const std::filesystem::path& file) {
  const platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) throw std::runtime_error("Unable to read " + file.string());
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // A file shorter than 16 bytes cannot hold a trailer.
  if (size < kTrailerSize) throw std::runtime_error("The installer carries no agent program");
  const std::string trailer = ReadAt(fd.get(), file, static_cast<off_t>(size - kTrailerSize), kTrailerSize);
  if (trailer.compare(0, 8, kPayloadMagic) != 0) throw std::runtime_error("The installer carries no agent program");
  std::uint64_t length = 0;
  // The unsigned char cast keeps bytes above 0x7F from sign-extending into the higher bits.
  for (int i = 0; i < 8; ++i) length |= static_cast<std::uint64_t>(static_cast<unsigned char>(trailer[8 + i])) << (8 * i);
  // With a size of 100, the payload may be at most 84 bytes; a longer one would start before the
  // file does.
  if (length == 0 || length > size - kTrailerSize) throw std::runtime_error("The installer is damaged");
  return ReadAt(fd.get(), file, static_cast<off_t>(size - kTrailerSize - length), static_cast<std::size_t>(length));
}

}  // namespace harlune::deploy

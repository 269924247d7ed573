// Writes the seed corpus of the frame decoder into a folder: frames named "valid-*" that
// must decode, and frames named "broken-*" that must be rejected.
//   make_frame_corpus <folder>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/messaging/Frame.h"
#include "protocol/Protocol.h"

namespace {

using harlune::messaging::EncodeFrame;
using harlune::messaging::Frame;
using harlune::messaging::FrameKind;
namespace proto = harlune::protocol;

// Profile text given to every frame here except the wrong-profile one, which gets an empty
// profile.
const std::string kProfile = "urn:harlune.com:harlune";

// A request whose document fills each key of kJobParameterKeys with an empty string first, then
// sets three keys with SetInt, so the seed holds both string and integer entries in the parameter
// group.
Frame JobRequest() {
  Frame frame{FrameKind::Request, 1, proto::cmd::CaptureDiskFree, kProfile, {}};
  for (std::string_view key : proto::kJobParameterKeys)
    frame.document.SetString(proto::kParameterGroup, key, "");
  frame.document.SetInt(proto::kParameterGroup, proto::key::JobType, proto::cmd::CaptureDiskFree);
  frame.document.SetInt(proto::kParameterGroup, proto::key::DiskDrive, 3);
  frame.document.SetInt(proto::kParameterGroup, proto::key::JobId, 12);
  return frame;
}

// An answer whose document holds entries in both the parameter and the result group, with an
// integer, a negative integer, an empty string, a boolean and a string; the boolean entry is the
// one the broken-boolean seed alters.
Frame ActionAnswer() {
  Frame frame{FrameKind::Answer, 2, proto::cmd::GetAgentVersion, kProfile, {}};
  frame.document.SetInt(proto::kParameterGroup, proto::key::ActionType, proto::action::GetVersion);
  frame.document.SetInt(proto::kParameterGroup, proto::key::AgentId, -1);
  frame.document.SetString(proto::kParameterGroup, proto::key::DepUserName, "");
  frame.document.SetBool(proto::kResultGroup, proto::key::AgentLogEnabled, true);
  frame.document.SetString(proto::kResultGroup, proto::key::AgentVersion, "2.0.1");
  return frame;
}

// Writes bytes to folder/name, replacing any earlier file, and throws runtime_error if the stream
// has failed by the end, which main turns into exit code 1.
void Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("Unable to write " + folder + "/" + name);
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 if an encode or write throws a std::exception, and 0
// once all ten seeds are written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_frame_corpus <folder>\n";
    return 2;
  }
  const std::string folder = argv[1];
  try {
    // Both encodings are kept because each broken seed below is a changed copy of one of them.
    const std::vector<uint8_t> job = EncodeFrame(JobRequest());
    const std::vector<uint8_t> action = EncodeFrame(ActionAnswer());
    Write(folder, "valid-job-request.bin", job);
    Write(folder, "valid-action-answer.bin", action);
    // An UnknownCommand frame with 77 in the command place and an empty document.
    Write(folder, "valid-unknown-command.bin",
          EncodeFrame(Frame{FrameKind::UnknownCommand, 3, 77, kProfile, {}}));
    Write(folder, "valid-wrong-profile.bin", EncodeFrame(Frame{FrameKind::WrongProfile, 4, 13, "", {}}));

    // The job request with its last three bytes cut off.
    Write(folder, "broken-truncated.bin", std::vector<uint8_t>(job.begin(), job.end() - 3));
    // Differs from the valid job request only in byte 5, so a rejection can only come from that
    // byte.
    std::vector<uint8_t> badKind = job;
    badKind[5] = 9;
    Write(folder, "broken-kind.bin", badKind);
    // The first place in the encoded answer where the text of the AgentLogEnabled key appears is
    // taken as the start of the boolean entry.
    std::vector<uint8_t> badBool = action;
    const std::string_view flag = proto::key::AgentLogEnabled;
    const auto name = std::search(badBool.begin(), badBool.end(), flag.begin(), flag.end());
    *(name + static_cast<std::ptrdiff_t>(flag.size()) + 1) = 7;  // its value, after the type byte
    Write(folder, "broken-boolean.bin", badBool);
    // Differs from the valid answer by one extra zero byte at the end and a first byte raised by
    // one.
    std::vector<uint8_t> trailing = action;
    trailing.push_back(0);
    trailing[0] += 1;
    Write(folder, "broken-trailing-byte.bin", trailing);
    // Six hand-written bytes that come from no encoded frame.
    Write(folder, "broken-oversize-length.bin", {0x01, 0x00, 0x10, 0x00, 1, 1});
    // An empty file, so the decoder is seeded with zero-length input.
    Write(folder, "broken-empty.bin", {});
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}

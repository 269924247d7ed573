#pragma once
// The wire format of one command on a TCP connection.
//
// A frame is a 4-byte length (unsigned, little-endian; the number of body bytes that follow)
// and a body:
//   u8  format version (1)
//   u8  kind (FrameKind)
//   u64 request id        (chosen by the sender, echoed in the answer)
//   i32 command id
//   str profile id
//   u32 group count, then per group: str name, u32 key count,
//       then per key: str name, u8 type (0 integer, 1 string, 2 Boolean), value
//       (i64 | str | u8 0/1)
// where str is a u32 byte count and the bytes, and every number is little-endian.
// Group names and key names are unique within their scope. Decoding rejects anything else
// (unknown version, kind or type, a count or length that overruns the body, duplicates,
// bytes left over) with a FrameError and never reads outside the given bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messaging/Document.h"

namespace harlune::messaging {

enum class FrameKind : uint8_t {
  Request = 1,
  Answer = 2,          // the handler's document
  UnknownCommand = 3,  // no handler for the command id; empty document
  WrongProfile = 4,    // the request's profile id is not the listener's; empty document
};

struct Frame {
  FrameKind kind = FrameKind::Request;
  uint64_t requestId = 0;
  int32_t commandId = 0;
  std::string profileId;
  Document document;

  bool operator==(const Frame&) const = default;
};

class FrameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kFrameHeaderBytes = 4;
inline constexpr uint8_t kFrameFormatVersion = 1;

// The whole frame: length prefix and body.
std::vector<uint8_t> EncodeFrame(const Frame& frame);
// The same from its parts, for a document that stays where it is.
std::vector<uint8_t> EncodeFrame(FrameKind kind, uint64_t requestId, int32_t commandId,
                                 std::string_view profileId, const Document& document);

// The body length announced by a length prefix of kFrameHeaderBytes bytes.
uint32_t DecodeFrameLength(std::span<const uint8_t, kFrameHeaderBytes> header);

// The command id of a body, read without decoding the rest; 0 when the body is too short to
// hold one (such a body does not decode either).
int32_t PeekCommandId(std::span<const uint8_t> body);

// Decodes a body (the bytes after the length prefix). Raises FrameError when malformed.
Frame DecodeFrameBody(std::span<const uint8_t> body);

// Decodes a whole frame (prefix and body, nothing more). Raises FrameError when malformed,
// when the prefix disagrees with the byte count, or when the body exceeds maxBodyBytes.
Frame DecodeFrame(std::span<const uint8_t> bytes, std::size_t maxBodyBytes);

}  // namespace harlune::messaging

/*
 * Encodes a Frame into one byte vector of exactly the right size, and decodes bodies back with a
 * bounds check before every read. EncodedBytes adds up the encoding in advance, so Writer
 * allocates once, and Finish checks that the writes filled exactly that count. Reader moves a
 * cursor over the input span and throws FrameError on any overrun. Decoding takes groups and keys
 * in the order they arrive, then hands them to Group::FromEntries and Document::FromGroups; an
 * empty result from either means a duplicate. DecodeFrame checks the length prefix against the
 * limit and against the byte count before it decodes the body.
 */
#include "platform/messaging/Frame.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
#include <tuple>

namespace harlune::messaging {

namespace {

// These numbers are the type bytes on the wire; ReadValue rejects any other byte.
enum class ValueType : uint8_t { Integer = 0, String = 1, Boolean = 2 };

// Writes a frame of a size known beforehand into one allocation.
class Writer {
 public:
  // The prefix counts only the body, so it is the whole size less the header: a 30-byte frame
  // writes 26.
  explicit Writer(std::size_t frameBytes) : out_(frameBytes) {
    U32(Count(frameBytes - kFrameHeaderBytes));
  }
  void U8(uint8_t v) { Bytes(&v, 1); }
  void U32(uint32_t v) { Unsigned(v, 4); }
  void U64(uint64_t v) { Unsigned(v, 8); }
  void Str(std::string_view s) {
    U32(Count(s.size()));
    Bytes(s.data(), s.size());
  }
  // Throws rather than truncating a size above the u32 range, which would write a wrong count.
  static uint32_t Count(std::size_t n) {
    if (n > std::numeric_limits<uint32_t>::max()) throw FrameError("frame element too large");
    return static_cast<uint32_t>(n);
  }
  // Catches an EncodedBytes that counted too much, as Bytes catches one that counted too little.
  std::vector<uint8_t> Finish() {
    if (at_ != out_.size()) throw FrameError("frame size miscounted");
    return std::move(out_);
  }

 private:
  // Written as a comparison with the room left, so it cannot overflow; at_ never exceeds
  // out_.size().
  void Bytes(const void* bytes, std::size_t n) {
    if (n > out_.size() - at_) throw FrameError("frame size miscounted");
    std::memcpy(out_.data() + at_, bytes, n);
    at_ += n;
  }
  // Lowest byte first on any host: 0x0102 in 4 bytes becomes 02 01 00 00.
  void Unsigned(uint64_t v, std::size_t bytes) {
    uint8_t little[sizeof v];
    for (std::size_t i = 0; i < bytes; ++i) little[i] = static_cast<uint8_t>(v >> (8 * i));
    Bytes(little, bytes);
  }

  std::vector<uint8_t> out_;
  std::size_t at_ = 0;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}

  uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
  uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
  uint64_t U64() { return Unsigned(8); }
  // The bytes of a string, valid as long as the input is.
  std::string_view Str() {
    const uint32_t n = U32();
    Need(n);
    // A view into the input, not a copy; callers that keep it build a std::string.
    const std::string_view s(reinterpret_cast<const char*>(in_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  // A count of elements each at least minBytes long; a count that cannot fit is malformed,
  // so a forged count never drives a long loop or a large allocation.
  uint32_t Count(std::size_t minBytes) {
    const uint32_t n = U32();
    // Remaining is measured after the count itself: with 100 bytes left and minBytes 8, counts up
    // to 12 pass and 13 throws.
    if (n > Remaining() / minBytes) throw FrameError("malformed frame: count exceeds frame size");
    return n;
  }
  void ExpectEnd() const {
    if (pos_ != in_.size()) throw FrameError("malformed frame: unexpected bytes after document");
  }

 private:
  std::size_t Remaining() const { return in_.size() - pos_; }
  void Need(std::size_t n) const {
    if (n > Remaining()) throw FrameError("malformed frame: truncated");
  }
  uint64_t Unsigned(std::size_t bytes) {
    Need(bytes);
    uint64_t v = 0;
    // On a little-endian host, copying into the low bytes of a zeroed v gives the value directly;
    // elsewhere the bytes are shifted into place.
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(&v, in_.data() + pos_, bytes);
    else
      for (std::size_t i = 0; i < bytes; ++i) v |= uint64_t{in_[pos_ + i]} << (8 * i);
    pos_ += bytes;
    return v;
  }

  std::span<const uint8_t> in_;
  std::size_t pos_ = 0;
};

// Smallest encodings, used to bound counts: a group is a name and a key count, a key a
// name, a type and at least one value byte.
constexpr std::size_t kMinGroupBytes = 4 + 4;
// The smallest value is a Boolean's single byte.
constexpr std::size_t kMinKeyBytes = 4 + 1 + 1;
// Room made at once for a document's groups and a group's keys: every command's fit; larger
// ones grow as they are read. A request's document has room for the answer's group too.
constexpr uint32_t kReservedGroups = 4;
constexpr uint32_t kReservedKeys = 32;

// Type byte plus payload: 1+4+length for a string, 1+8 for an integer, 1+1 for a Boolean. This
// must match WriteValue byte for byte, or the Writer throws.
std::size_t EncodedBytes(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return 1 + 4 + s->size();
  return std::holds_alternative<int64_t>(value) ? 1 + 8 : 1 + 1;
}

std::size_t EncodedBytes(std::string_view profileId, const Document& document) {
  // Prefix 4, version 1, kind 1, request id 8, command id 4, profile id count 4 plus its bytes,
  // group count 4: an empty document with profile "ab" takes 28.
  std::size_t bytes = kFrameHeaderBytes + 1 + 1 + 8 + 4 + 4 + profileId.size() + 4;
  for (const auto& [groupName, keys] : document.Groups()) {
    bytes += 4 + groupName.size() + 4;
    for (const auto& [keyName, value] : keys) bytes += 4 + keyName.size() + EncodedBytes(value);
  }
  return bytes;
}

void WriteValue(Writer& w, const Value& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) {
    w.U8(static_cast<uint8_t>(ValueType::Integer));
    // The bit pattern is kept, and ReadValue casts it back, so negative values round-trip.
    w.U64(static_cast<uint64_t>(*i));
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    w.U8(static_cast<uint8_t>(ValueType::String));
    w.Str(*s);
  } else {
    w.U8(static_cast<uint8_t>(ValueType::Boolean));
    w.U8(std::get<bool>(value) ? 1 : 0);
  }
}

Value ReadValue(Reader& r) {
  // A byte outside the enum matches no case and reaches the throw after the switch.
  switch (static_cast<ValueType>(r.U8())) {
    case ValueType::Integer:
      return static_cast<int64_t>(r.U64());
    case ValueType::String:
      return std::string(r.Str());
    case ValueType::Boolean: {
      const uint8_t b = r.U8();
      // Only 0 and 1 are accepted, so each Boolean has exactly one encoding.
      if (b > 1) throw FrameError("malformed frame: Boolean value out of range");
      return b == 1;
    }
  }
  throw FrameError("malformed frame: unknown value type");
}

// Groups and keys are taken in the order they come and sorted once, so no order a peer sends
// them in makes the decoding slower than n log n.
Document ReadDocument(Reader& r) {
  Document::GroupList groups;
  const uint32_t groupCount = r.Count(kMinGroupBytes);
  // At most kReservedGroups up front whatever the count says, and at least two even for zero or
  // one group.
  groups.reserve(std::max<uint32_t>(std::min<uint32_t>(groupCount, kReservedGroups), 2));
  for (uint32_t g = 0; g < groupCount; ++g) {
    const std::string_view groupName = r.Str();
    std::vector<Group::Entry> entries;
    const uint32_t keys = r.Count(kMinKeyBytes);
    // Keys beyond kReservedKeys grow the vector only as they actually arrive in the body.
    entries.reserve(std::min<uint32_t>(keys, kReservedKeys));
    for (uint32_t k = 0; k < keys; ++k) {
      const std::string_view keyName = r.Str();
      entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(keyName),
                           std::forward_as_tuple(ReadValue(r)));
    }
    std::optional<Group> group = Group::FromEntries(std::move(entries));
    if (!group) throw FrameError("malformed frame: duplicate key");
    groups.emplace_back(std::string(groupName), std::move(*group));
  }
  std::optional<Document> doc = Document::FromGroups(std::move(groups));
  if (!doc) throw FrameError("malformed frame: duplicate group");
  return std::move(*doc);
}

FrameKind ReadKind(Reader& r) {
  const uint8_t kind = r.U8();
  // Accepts the contiguous range 1 to 4; 0 and anything above 4 throw.
  if (kind < static_cast<uint8_t>(FrameKind::Request) || kind > static_cast<uint8_t>(FrameKind::WrongProfile))
    throw FrameError("malformed frame: unknown frame kind");
  return static_cast<FrameKind>(kind);
}

}  // namespace

std::vector<uint8_t> EncodeFrame(const Frame& frame) {
  return EncodeFrame(frame.kind, frame.requestId, frame.commandId, frame.profileId, frame.document);
}

std::vector<uint8_t> EncodeFrame(FrameKind kind, uint64_t requestId, int32_t commandId,
                                 std::string_view profileId, const Document& document) {
  // The writes below must follow the order of the format and the sizes EncodedBytes counted.
  Writer w(EncodedBytes(profileId, document));
  w.U8(kFrameFormatVersion);
  w.U8(static_cast<uint8_t>(kind));
  w.U64(requestId);
  // Keeps the bit pattern; decoding casts it back, so negative ids survive.
  w.U32(static_cast<uint32_t>(commandId));
  w.Str(profileId);
  const auto& groups = document.Groups();
  w.U32(Writer::Count(groups.size()));
  for (const auto& [groupName, keys] : groups) {
    w.Str(groupName);
    w.U32(Writer::Count(keys.size()));
    for (const auto& [keyName, value] : keys) {
      w.Str(keyName);
      WriteValue(w, value);
    }
  }
  return w.Finish();
}

uint32_t DecodeFrameLength(std::span<const uint8_t, kFrameHeaderBytes> header) {
  uint32_t n = 0;
  // Assembled byte by byte, so the prefix is read as little-endian on any host.
  for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) n |= uint32_t{header[i]} << (8 * i);
  return n;
}

int32_t PeekCommandId(std::span<const uint8_t> body) {
  constexpr std::size_t kCommandIdAt = 1 + 1 + 8;  // after the version, the kind and the request id
  // The id sits at bytes 10 to 13; a body shorter than 14 bytes gives 0.
  if (body.size() < kCommandIdAt + 4) return 0;
  Reader r(body.subspan(kCommandIdAt, 4));
  return static_cast<int32_t>(r.U32());
}

Frame DecodeFrameBody(std::span<const uint8_t> body) {
  Reader r(body);
  if (r.U8() != kFrameFormatVersion) throw FrameError("malformed frame: unknown format version");
  Frame frame;
  frame.kind = ReadKind(r);
  frame.requestId = r.U64();
  frame.commandId = static_cast<int32_t>(r.U32());
  frame.profileId = std::string(r.Str());
  frame.document = ReadDocument(r);
  // Rejects bytes left over after the document.
  r.ExpectEnd();
  return frame;
}

Frame DecodeFrame(std::span<const uint8_t> bytes, std::size_t maxBodyBytes) {
  if (bytes.size() < kFrameHeaderBytes) throw FrameError("malformed frame: truncated length");
  const uint32_t bodyBytes = DecodeFrameLength(bytes.first<kFrameHeaderBytes>());
  // The limit is checked first, so an oversized prefix is reported as such even when the byte
  // count also disagrees.
  if (bodyBytes > maxBodyBytes) throw FrameError("frame exceeds the size limit");
  if (bodyBytes != bytes.size() - kFrameHeaderBytes)
    throw FrameError("malformed frame: length does not match the frame");
  return DecodeFrameBody(bytes.subspan(kFrameHeaderBytes));
}

}  // namespace harlune::messaging

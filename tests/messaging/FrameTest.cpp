/*
 * Checks the frame codec. A sample frame with extreme and odd values must decode back to itself,
 * and every input cut short must throw FrameError. Hand-built or patched bytes reach each decoding
 * check, matched by the words of its message. Patching relies on OneKeyFrame's fixed layout, where
 * body byte n sits at frame byte n + 4, behind the length prefix.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "platform/messaging/Frame.h"

namespace harlune::messaging {
namespace {

Frame SampleFrame() {
  // The request id has a different value in each byte, so a byte-order slip in encoding or
  // decoding would change it.
  Frame frame{FrameKind::Answer, 0x0102030405060708ULL, -13, "urn:test.example:harlune", {}};
  frame.document.SetInt("Parameter", "AgentId", std::numeric_limits<int64_t>::min());
  frame.document.SetInt("Parameter", "JobId", std::numeric_limits<int64_t>::max());
  // The length of nine is given explicitly, so the embedded NUL and the 0xff byte stay in the
  // string.
  frame.document.SetString("Parameter", "Folder", std::string("C:\\tmp\0x\xff", 9));
  frame.document.SetString("Parameter", "Website", "");
  frame.document.SetBool("Result", "AgentLogEnabled", true);
  frame.document.SetBool("Result", "Other", false);
  // An empty string and an empty group cover values and groups of length zero.
  frame.document.SetGroup("Empty", {});
  return frame;
}

// The body of a frame with one group "G" holding one key "K" of the given type byte and value bytes.
std::vector<uint8_t> OneKeyFrame(uint8_t type, std::vector<uint8_t> value) {
  // Counts and string lengths take four bytes, lowest first. The group count sits at body bytes 18
  // to 21, which are frame bytes 22 to 25.
  std::vector<uint8_t> body = {1, 1, 0, 0, 0,   0,   0, 0, 0,
                               0, 1, 0, 0, 0,   0,   0, 0, 0,  // version, kind, id, command
                               1, 0, 0, 0,                     // 1 group
                               1, 0, 0, 0, 'G', 1,   0, 0, 0,  // "G", 1 key
                               1, 0, 0, 0, 'K', type};         // "K", type
  body.insert(body.end(), value.begin(), value.end());
  // The prefix sets only its low byte. That holds while the body stays under 256 bytes; here the
  // body is 37 bytes plus the value bytes.
  std::vector<uint8_t> frame = {static_cast<uint8_t>(body.size()), 0, 0, 0};
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

TEST(Frame, RoundTripKeepsEveryValueAndType) {
  const Frame frame = SampleFrame();
  const std::vector<uint8_t> bytes = EncodeFrame(frame);
  // The first four bytes decode to the body length, which is the frame size less 4.
  EXPECT_EQ(DecodeFrameLength(std::span<const uint8_t, 4>(bytes.data(), 4)), bytes.size() - 4);
  EXPECT_EQ(DecodeFrame(bytes, 1024 * 1024), frame);
}

TEST(Frame, EveryKindRoundTrips) {
  for (FrameKind kind :
       {FrameKind::Request, FrameKind::Answer, FrameKind::UnknownCommand, FrameKind::WrongProfile}) {
    Frame frame{kind, 1, 2, "p", {}};
    EXPECT_EQ(DecodeFrame(EncodeFrame(frame), 100), frame);
  }
}

TEST(Frame, EveryTruncationIsRejected) {
  const std::vector<uint8_t> bytes = EncodeFrame(SampleFrame());
  const std::span<const uint8_t> body(bytes.data() + 4, bytes.size() - 4);
  // Every proper prefix of the body, from empty up to one byte short, must throw.
  for (std::size_t size = 0; size < body.size(); ++size)
    EXPECT_THROW(DecodeFrameBody(body.first(size)), FrameError) << "body cut to " << size;
  // The same holds for the whole frame, so cuts inside the four length bytes are caught too.
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_THROW(DecodeFrame(std::span<const uint8_t>(bytes).first(size), 1024), FrameError);
}

TEST(Frame, ValidHandMadeFrameDecodes) {
  // Type byte 2 with value 1 reads back as Boolean true, and the header's command id reads back as
  // 1.
  const Frame frame = DecodeFrame(OneKeyFrame(2, {1}), 100);
  EXPECT_TRUE(frame.document.ReadBool("G", "K", false));
  EXPECT_EQ(frame.commandId, 1);
}

TEST(Frame, KeysSentInAnyOrderDecodeToTheSameDocument) {
  Frame ordered{FrameKind::Request, 1, 1, "p", {}};
  ordered.document.SetInt("A", "k", 1);
  ordered.document.SetInt("A", "l", 2);
  ordered.document.SetInt("A", "m", 3);
  // Encoded in the order k, l, m. Swapping the last k byte with the last m byte, which are the key
  // names, leaves names m, l, k over values 1, 2, 3.
  std::vector<uint8_t> reversed = EncodeFrame(ordered);  // m = 1, l = 2, k = 3
  const std::string text(reversed.begin(), reversed.end());
  std::swap(reversed[text.rfind('k')], reversed[text.rfind('m')]);

  Frame expected{FrameKind::Request, 1, 1, "p", {}};
  expected.document.SetInt("A", "m", 1);
  expected.document.SetInt("A", "l", 2);
  expected.document.SetInt("A", "k", 3);
  const Frame decoded = DecodeFrame(reversed, 1024);
  // The decoder sorts the keys, so the result equals a document with m = 1 and k = 3. Encoding it
  // again gives the sorted bytes.
  EXPECT_EQ(decoded, expected);
  EXPECT_EQ(decoded.document.ReadInt("A", "k", 0), 3);
  EXPECT_EQ(EncodeFrame(decoded), EncodeFrame(expected));  // sent again in order
}

TEST(Frame, MalformedInputIsRejectedWithItsReason) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<uint8_t> badVersion = OneKeyFrame(2, {1});
  // Frame byte 4 is body byte 0, the format version; frame byte 5 is the kind.
  badVersion[4] = 9;
  std::vector<uint8_t> badKind = OneKeyFrame(2, {1});
  badKind[5] = 0;
  // A second value byte is left over after the document.
  std::vector<uint8_t> trailing = OneKeyFrame(2, {1, 0});
  std::vector<uint8_t> hugeGroupCount = OneKeyFrame(2, {1});
  // Sets the group count to 0xffffffff, far more groups than the frame's bytes could hold.
  std::memset(hugeGroupCount.data() + 22, 0xff, 4);
  // A string whose four-byte length claims 0x7fffffff bytes that the frame does not have.
  std::vector<uint8_t> hugeString = OneKeyFrame(1, {0xff, 0xff, 0xff, 0x7f});
  std::vector<uint8_t> lengthTooLong = OneKeyFrame(2, {1});
  // The prefix claims one byte more than the body holds.
  lengthTooLong[0] += 1;

  Frame duplicateGroups{FrameKind::Request, 1, 1, "p", {}};
  duplicateGroups.document.SetInt("A", "k", 1);
  duplicateGroups.document.SetInt("B", "k", 1);
  std::vector<uint8_t> duplicateGroup = EncodeFrame(duplicateGroups);
  // The first B, the second group's name, becomes A, so two groups share a name.
  duplicateGroup[std::string(duplicateGroup.begin(), duplicateGroup.end()).find('B')] = 'A';
  Frame duplicateKeys{FrameKind::Request, 1, 1, "p", {}};
  duplicateKeys.document.SetInt("A", "k", 1);
  duplicateKeys.document.SetInt("A", "l", 1);
  duplicateKeys.document.SetInt("A", "m", 1);
  const std::vector<uint8_t> threeKeys = EncodeFrame(duplicateKeys);
  const std::string threeKeysText(threeKeys.begin(), threeKeys.end());
  std::vector<uint8_t> duplicateKey = threeKeys;  // k, k, m
  // Turning l into k gives adjacent duplicates; turning m into k instead gives k, l, k, with
  // another key between the duplicates.
  duplicateKey[threeKeysText.rfind('l')] = 'k';
  std::vector<uint8_t> duplicateKeyApart = threeKeys;  // k, l, k
  duplicateKeyApart[threeKeysText.rfind('m')] = 'k';

  const std::vector<Case> cases = {
      {"unknown version", badVersion, "unknown format version"},
      {"unknown kind", badKind, "unknown frame kind"},
      {"unknown value type", OneKeyFrame(7, {1}), "unknown value type"},
      {"Boolean out of range", OneKeyFrame(2, {2}), "Boolean value out of range"},
      {"bytes after the document", trailing, "unexpected bytes"},
      {"group count beyond the frame", hugeGroupCount, "count exceeds frame size"},
      {"string beyond the frame", hugeString, "truncated"},
      {"prefix longer than the frame", lengthTooLong, "length does not match"},
      {"duplicate group", duplicateGroup, "duplicate group"},
      {"duplicate key", duplicateKey, "duplicate key"},
      {"duplicate key after another key", duplicateKeyApart, "duplicate key"},
      {"empty input", {}, "truncated length"},
  };
  // Each case must throw a message containing its reason; a decode that returns counts as a
  // failure.
  for (const Case& c : cases) {
    try {
      DecodeFrame(c.bytes, 1024);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const FrameError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(Frame, BodyOverTheSizeLimitIsRejected) {
  const std::vector<uint8_t> bytes = EncodeFrame(SampleFrame());
  // The limit counts body bytes only and is inclusive: a limit equal to the body passes, and one
  // byte less throws.
  EXPECT_NO_THROW(DecodeFrame(bytes, bytes.size() - 4));
  EXPECT_THROW(DecodeFrame(bytes, bytes.size() - 5), FrameError);
}

}  // namespace
}  // namespace harlune::messaging

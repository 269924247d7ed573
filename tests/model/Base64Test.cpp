/*
 * Checks the Base64 helpers against the standard vectors, that long output has no line breaks,
 * that every byte value round-trips, what counts the buffer routines return, and how the decoder
 * treats input that is not made of whole, well-padded groups.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/model/Base64.h"

using namespace harlune::model;

TEST(Base64, EncodesTheStandardVectors) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
      {std::string("\x00\xff\xfe", 3), "AP/+"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64EncodeString(c.text), c.encoded) << c.text;
    EXPECT_EQ(Base64DecodeString(c.encoded), c.text) << c.encoded;
  }
}

TEST(Base64, LongTextsHaveNoLineBreaks) {
  const std::string encoded = Base64EncodeString(std::string(300, 'x'));
  // 300 bytes are 100 groups of three, and each group gives four characters, so 400.
  EXPECT_EQ(encoded.size(), 400u);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // The lengths are 0, 37, 74, 111, 148, 185 and 222, which cover every remainder modulo 3 and so
  // every kind of padding.
  for (std::size_t length = 0; length <= all.size(); length += 37) {
    const std::string part = all.substr(0, length);
    EXPECT_EQ(Base64DecodeString(Base64EncodeString(part)), part) << length;
  }
}

TEST(Base64, BufferRoutinesReportTheirCounts) {
  const uint8_t bytes[] = {'a', 'b', 'c', 'd'};
  char text[8] = {};
  // Four bytes need two groups, so eight characters including the two padding signs.
  EXPECT_EQ(Base64EncodeBuffer(bytes, 4, text), 8u);
  EXPECT_EQ(std::string(text, 8), "YWJjZA==");
  // Six bytes leave room for two full groups, while the returned count, 4, tells how many were
  // really decoded.
  uint8_t decoded[6] = {};
  EXPECT_EQ(Base64DecodeBuffer(text, 8, decoded), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), 4), "abcd");
}

TEST(Base64, DecoderQuirks) {
  const struct {
    const char* encoded;
    std::string decoded;
    const char* why;
  } cases[] = {
      {"YWJjZ", "abc", "characters after the last whole group are ignored"},
      {"YWJ", "", "less than one group decodes to nothing"},
      {"YQ==YWJj", "aabc", "a padded group does not stop the decoder"},
      {"YQ=AYWJj", "aabc", "\"=\" in place 3 gives one byte whatever follows"},
      {"YWE=", "aa", "\"=\" in place 4 gives two bytes"},
      {"Y\n==", std::string("\x60", 1), "a character outside the alphabet counts as 0"},
  };
  // For the last case, "Y" is 24 in the alphabet and the newline counts as 0, so the first byte is
  // 24 shifted left by two, 0x60.
  for (const auto& c : cases) EXPECT_EQ(Base64DecodeString(c.encoded), c.decoded) << c.why;
}

/*
 * Makes and checks the stored password form. HashUserPassword encodes the iteration count, draws a
 * random salt and appends the digest that Digest computes. CheckUserPassword first asks
 * IsStoredPasswordForm whether the value has that shape. When it does, it decodes the count and
 * salt back out and compares a fresh digest; for any other shape it falls back to an exact
 * comparison.
 */
#include "console/model/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "console/model/Base64.h"

namespace harlune::model {
namespace {

constexpr std::string_view kMarker = "$p$";
// The standard Base64 digit order, also used for the two cost digits, so the whole tail of a
// stored form is made of these characters.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kCostLength = 2;
constexpr std::size_t kSaltBytes = 6;
constexpr std::size_t kSaltLength = 8;
constexpr std::size_t kDigestBytes = 12;
constexpr std::size_t kDigestLength = 16;
constexpr int32_t kCostUnit = 1000;
// The largest value two base-64 digits hold: 63*64+63 = 4095, written "//".
constexpr int32_t kMaxCost = 64 * 64 - 1;

// cost is iterations in thousands split into two base-64 digits; for 400,000 that is 400 = 6*64 +
// 16, giving "GQ".
std::string EncodeCost(int32_t iterations) {
  if (iterations < kCostUnit || iterations % kCostUnit != 0 || iterations / kCostUnit > kMaxCost) {
    throw std::invalid_argument("The password iteration count must be a multiple of 1000 from 1000 to 4095000");
  }
  const int32_t cost = iterations / kCostUnit;
  return {kAlphabet[static_cast<std::size_t>(cost / 64)], kAlphabet[static_cast<std::size_t>(cost % 64)]};
}

// Precondition: both characters are in kAlphabet, otherwise find returns npos; callers check the
// shape first.
int32_t DecodeIterations(std::string_view cost) {
  return static_cast<int32_t>(kAlphabet.find(cost[0]) * 64 + kAlphabet.find(cost[1])) * kCostUnit;
}

std::string Digest(std::string_view password, std::string_view salt, int32_t iterations) {
  std::array<unsigned char, kDigestBytes> key{};
  // The derived key is cut to 12 bytes, which Base64 turns into exactly 16 characters with no
  // padding.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                        EVP_sha256(), static_cast<int>(key.size()), key.data()) != 1) {
    throw std::runtime_error("The password digest could not be computed");
  }
  return Base64EncodeString(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

}  // namespace

bool IsStoredPasswordForm(std::string_view stored) {
  if (stored.size() != kStoredPasswordLength || !stored.starts_with(kMarker)) {
    return false;
  }
  const std::string_view rest = stored.substr(kMarker.size());
  if (rest.find_first_not_of(kAlphabet) != std::string_view::npos) {
    return false;
  }
  // Rejects the cost "AA", which decodes to 0 iterations.
  return DecodeIterations(rest.substr(0, kCostLength)) > 0;
}

std::string HashUserPassword(std::string_view password, int32_t iterations) {
  // Encoding the cost first makes a bad count raise before any salt is drawn.
  const std::string cost = EncodeCost(iterations);
  std::array<unsigned char, kSaltBytes> salt{};
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    throw std::runtime_error("No random salt could be made for the password");
  }
  const std::string saltBytes(reinterpret_cast<const char*>(salt.data()), salt.size());
  // The raw salt bytes go into the digest; the stored form keeps their 8-character Base64, which
  // CheckUserPassword decodes back to the same 6 bytes.
  return std::string(kMarker) + cost + Base64EncodeString(saltBytes) + Digest(password, saltBytes, iterations);
}

TPasswordMatch CheckUserPassword(std::string_view typed, std::string_view stored) {
  if (IsStoredPasswordForm(stored)) {
    const std::string_view rest = stored.substr(kMarker.size());
    const int32_t iterations = DecodeIterations(rest.substr(0, kCostLength));
    const std::string salt = Base64DecodeString(rest.substr(kCostLength, kSaltLength));
    const std::string expected(rest.substr(kCostLength + kSaltLength, kDigestLength));
    const std::string actual = Digest(typed, salt, iterations);
    return CRYPTO_memcmp(actual.data(), expected.data(), kDigestLength) == 0 ? TPasswordMatch::Match
                                                                            : TPasswordMatch::NoMatch;
  }
  // CRYPTO_memcmp compares two buffers of one length, so a length mismatch is answered here, and
  // an empty stored value is refused before any comparison.
  if (stored.empty() || typed.size() != stored.size()) {
    return TPasswordMatch::NoMatch;
  }
  return CRYPTO_memcmp(typed.data(), stored.data(), stored.size()) == 0 ? TPasswordMatch::MatchPlain
                                                                        : TPasswordMatch::NoMatch;
}

}  // namespace harlune::model

#pragma once
// How a console user's password is stored and checked. The stored form is a salted PBKDF2-HMAC-
// SHA256 digest that fits the 30 characters of HLUsers.UserPassword:
//
//   "$p$" + cost (2 characters) + salt (8 characters) + digest (16 characters)  = 29 characters
//
// cost is the iteration count in thousands as a 12-bit number in two Base64 digits, salt is 6
// random bytes and digest the first 12 bytes of the derived key, both in standard Base64 (their
// lengths need no padding). Any stored value of another shape is a plain password as older
// databases hold it. Neither function logs or reports a password.

#include <cstdint>
#include <string>
#include <string_view>

namespace harlune::model {

// About 0.1 s per check on the console's PC.
inline constexpr int32_t kPasswordIterations = 400'000;
inline constexpr std::size_t kStoredPasswordLength = 29;

enum class TPasswordMatch { NoMatch, Match, MatchPlain };

// A fresh stored form: a new random salt every time. iterations must be a multiple of 1000
// between 1000 and 4,095,000 (tests use a small count to stay fast).
std::string HashUserPassword(std::string_view password, int32_t iterations = kPasswordIterations);

// Match or NoMatch for a stored form (checked with the iteration count it records, compared in
// constant time); MatchPlain or NoMatch for a plain stored value, compared exactly. An empty
// stored value never matches.
TPasswordMatch CheckUserPassword(std::string_view typed, std::string_view stored);

// True when the value has the exact shape of the stored form.
bool IsStoredPasswordForm(std::string_view stored);

}  // namespace harlune::model

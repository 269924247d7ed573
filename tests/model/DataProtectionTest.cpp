/*
 * Tests DataProtection, which seals strings with a key kept in a file: the first Protect creates
 * the key file, Unprotect gives nullopt for anything that does not open, and key files or folders
 * that others could read or write make both calls raise runtime_error with a message naming the
 * problem. Each test keeps its key files in a keys folder inside a fresh TempFolder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/fixtures/TempFolder.h"
#include "platform/system/DataProtection.h"

using harlune::platform::DataProtection;

namespace {

class DataProtectionTest : public ::testing::Test {
 protected:
  std::filesystem::path KeyFile() const { return folder_.path() / "keys" / "test.key"; }
  harlune::testing::TempFolder folder_;
};

// Returns what() of a runtime_error thrown by action, or "no error", whose find of any expected
// message gives npos, so EXPECT_NE fails when nothing is thrown; other exception types pass
// through.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST_F(DataProtectionTest, SealedValuesOpenWithTheirKeyAndAreNeverTheSameTwice) {
  const DataProtection protection(KeyFile());
  EXPECT_EQ(protection.Unprotect(std::string(40, 'x')), std::nullopt);  // no key yet: nothing to open with
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));

  const std::string plain("pass\0word", 9);
  const std::string sealed = protection.Protect(plain);
  // A sealed value is a fixed 28 bytes longer than its plain text, so the 9-byte plain text with
  // its zero byte gives 37.
  EXPECT_EQ(sealed.size(), 12 + plain.size() + 16);
  EXPECT_EQ(sealed.find("pass"), std::string::npos);
  EXPECT_EQ(protection.Unprotect(sealed), plain);
  // Sealing the same text twice gives a different result.
  EXPECT_NE(protection.Protect(plain), sealed);
  EXPECT_EQ(protection.Unprotect(protection.Protect("")), "");

  struct stat info {};
  ASSERT_EQ(::stat(KeyFile().c_str(), &info), 0);
  // Masking with 07777 drops the file-type bits so only the permission bits are compared.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  ASSERT_EQ(::stat(KeyFile().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(DataProtectionTest, AlteredOrForeignValuesDoNotOpen) {
  const DataProtection protection(KeyFile());
  const std::string sealed = protection.Protect("secret");
  // Flips the low bit of the first byte, of byte 13 and of the last byte.
  for (std::size_t at : {std::size_t{0}, std::size_t{13}, sealed.size() - 1}) {
    std::string altered = sealed;
    altered[at] = static_cast<char>(altered[at] ^ 0x01);
    EXPECT_EQ(protection.Unprotect(altered), std::nullopt) << at;
  }
  // 27 bytes is one less than the 28 added to any sealed value, so no sealed value, not even one
  // of empty text, is that short.
  EXPECT_EQ(protection.Unprotect(sealed.substr(0, 27)), std::nullopt);
  EXPECT_EQ(protection.Unprotect(""), std::nullopt);
  // A second key file in the same folder: values sealed under the first key open neither before
  // nor after this key exists.
  const DataProtection other(folder_.path() / "keys" / "other.key");
  EXPECT_EQ(other.Unprotect(sealed), std::nullopt);
  (void)other.Protect("make its key");
  EXPECT_EQ(other.Unprotect(sealed), std::nullopt);
}

TEST_F(DataProtectionTest, UnsafeKeyFilesAreRefused) {
  const DataProtection protection(KeyFile());
  const std::string sealed = protection.Protect("secret");
  const struct {
    mode_t mode;
    const char* message;
  } cases[] = {{0640, "readable by its owner only"}, {0604, "readable by its owner only"},
               {0660, "readable by its owner only"}};
  for (const auto& c : cases) {
    ASSERT_EQ(::chmod(KeyFile().c_str(), c.mode), 0);
    EXPECT_NE(ErrorOf([&] { protection.Unprotect(sealed); }).find(c.message), std::string::npos) << c.mode;
    EXPECT_NE(ErrorOf([&] { protection.Protect("x"); }).find(c.message), std::string::npos) << c.mode;
  }
  // With 0600 back the value opens again, so the refusals came from the mode alone.
  ASSERT_EQ(::chmod(KeyFile().c_str(), 0600), 0);
  EXPECT_EQ(protection.Unprotect(sealed), "secret");

  const auto link = folder_.path() / "keys" / "link.key";
  // A link to a valid key file is refused even though its target is accepted.
  std::filesystem::create_symlink(KeyFile(), link);
  EXPECT_NE(ErrorOf([&] { DataProtection(link).Unprotect(sealed); }).find("not a file of the current user"),
            std::string::npos);

  const auto shortKey = folder_.path() / "keys" / "short.key";
  // Nine bytes, short of the 32 that a created key file holds.
  std::ofstream(shortKey) << "too short";
  ASSERT_EQ(::chmod(shortKey.c_str(), 0600), 0);
  EXPECT_NE(ErrorOf([&] { DataProtection(shortKey).Unprotect(sealed); }).find("does not hold a key"),
            std::string::npos);
}

TEST_F(DataProtectionTest, AKeyFolderOthersCanWriteToIsRefused) {
  std::filesystem::create_directories(KeyFile().parent_path());
  // A key folder writable by everyone is refused before any key is made in it.
  ASSERT_EQ(::chmod(KeyFile().parent_path().c_str(), 0777), 0);
  EXPECT_NE(ErrorOf([&] { DataProtection(KeyFile()).Protect("x"); }).find("no one else can write to"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

TEST_F(DataProtectionTest, AKeyFileOfAnotherUserIsRefused) {
  // Changing a file's owner needs root, so other users skip this test.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another user";
  const DataProtection protection(KeyFile());
  const std::string sealed = protection.Protect("secret");
  // Hands the key file to another user and group ID.
  ASSERT_EQ(::chown(KeyFile().c_str(), 65534, 65534), 0);
  EXPECT_NE(ErrorOf([&] { protection.Unprotect(sealed); }).find("not a file of the current user"), std::string::npos);
}

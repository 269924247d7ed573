/*
 * Seals and opens values with AES-256-GCM under a per-user key held in a file. Protect loads the
 * key, creating the folder and the key file when needed, then writes a fresh random nonce, the
 * ciphertext and the tag. Unprotect loads the key without creating anything and returns nothing
 * for a short, altered or foreign value. Each key load checks the file's type, owner, permissions
 * and size before reading, and the Key holder wipes its bytes when it goes out of scope.
 */
#include "platform/system/DataProtection.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include "platform/system/FileDescriptor.h"
#include "platform/system/SystemError.h"

namespace harlune::platform {

namespace {

// These sizes fix the sealed layout: a 5-byte value seals to 12 + 5 + 16 = 33 bytes.
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

struct Key {
  std::array<unsigned char, kKeySize> bytes{};
  // OPENSSL_cleanse is a wipe the compiler will not drop, and it runs on every way out, exceptions
  // included.
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

[[noreturn]] void Fail(const std::string& text, int error) {
  throw std::runtime_error(text + " " + SystemErrorText(error));
}

void EnsureSafeFolder(const std::filesystem::path& folder) {
  // EEXIST is accepted because the folder may already be there; lstat below judges what is there
  // without following a symbolic link.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    Fail("Unable to create the key folder " + folder.string(), errno);
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) Fail("Unable to inspect the key folder " + folder.string(), errno);
  // Refuses a link or non-folder, a folder of another user, and one that group or others can write
  // to, since they could replace the key file inside it.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw std::runtime_error("The key folder " + folder.string() +
                             " must be a folder of the current user that no one else can write to");
  }
}

void CheckKeyFile(int fd, const std::filesystem::path& file) {
  struct stat info {};
  // fstat on the open descriptor checks the very file that will be read, not whatever the name
  // points to later.
  if (::fstat(fd, &info) != 0) Fail("Unable to inspect the key file " + file.string(), errno);
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    throw std::runtime_error("The key file " + file.string() + " is not a file of the current user");
  }
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    throw std::runtime_error("The key file " + file.string() +
                             " can be used by other users; it must be readable by its owner only (mode 0600)");
  }
  // A key file of any other length, a longer one included, is refused.
  if (info.st_size != static_cast<off_t>(kKeySize)) {
    throw std::runtime_error("The key file " + file.string() + " does not hold a key");
  }
}

void ReadKey(int fd, const std::filesystem::path& file, Key& key) {
  std::size_t done = 0;
  while (done < kKeySize) {
    // A read may return fewer bytes, so the loop keeps going; an early end of file means no whole
    // key.
    const ssize_t n = ::read(fd, key.bytes.data() + done, kKeySize - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("Unable to read the key file " + file.string(), errno);
    if (n == 0) throw std::runtime_error("The key file " + file.string() + " does not hold a key");
    done += static_cast<std::size_t>(n);
  }
}

// Opens the key file; nothing when it does not exist.
std::optional<int> OpenKeyFile(const std::filesystem::path& file) {
  // O_NOFOLLOW makes a symbolic link at the key's name fail with ELOOP, which is reported as a
  // file not owned by the user.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno == ENOENT) return std::nullopt;
  if (errno == ELOOP) throw std::runtime_error("The key file " + file.string() + " is not a file of the current user");
  // Fail never returns, so no value follows it.
  Fail("Unable to open the key file " + file.string(), errno);
}

// Writes a new key beside the target and links it into place, so that two processes creating the
// key at once agree on one key and no reader sees half a key.
void CreateKeyFile(const std::filesystem::path& file) {
  // The process id keeps concurrent creators on different temporaries; a leftover of the same name
  // is removed first because O_EXCL would refuse it.
  const std::filesystem::path temporary = file.string() + ".new" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) Fail("Unable to create the key file " + file.string(), errno);
  Key key;
  if (RAND_bytes(key.bytes.data(), static_cast<int>(key.bytes.size())) != 1) {
    ::unlink(temporary.c_str());
    throw std::runtime_error("Unable to make a random key");
  }
  std::size_t done = 0;
  while (done < kKeySize) {
    const ssize_t n = ::write(fd.get(), key.bytes.data() + done, kKeySize - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      Fail("Unable to write the key file " + file.string(), error);
    }
    done += static_cast<std::size_t>(n);
  }
  // release hands the descriptor to close, so the destructor does not close it again and close's
  // own error is seen.
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail("Unable to write the key file " + file.string(), error);
  }
  // link, unlike rename, never replaces an existing file: if another process linked its key first,
  // EEXIST leaves that key in place and this one goes with the temporary.
  const int linked = ::link(temporary.c_str(), file.c_str());
  // errno is saved before unlink, which may overwrite it.
  const int error = errno;
  ::unlink(temporary.c_str());
  if (linked != 0 && error != EEXIST) Fail("Unable to create the key file " + file.string(), error);
}

std::optional<int> OpenOrCreateKeyFile(const std::filesystem::path& file) {
  if (auto fd = OpenKeyFile(file)) return fd;
  CreateKeyFile(file);
  // The file is opened again after creation, so the key used is whichever one the link race left
  // in place.
  return OpenKeyFile(file);
}

bool LoadKey(const std::filesystem::path& file, bool create, Key& key) {
  // Only the creating path checks the folder; a read alone relies on the checks of the key file
  // itself.
  if (create) EnsureSafeFolder(file.parent_path());
  const std::optional<int> opened = create ? OpenOrCreateKeyFile(file) : OpenKeyFile(file);
  if (!opened) {
    // Reached when the key file is gone again between being linked and reopened.
    if (create) throw std::runtime_error("Unable to create the key file " + file.string());
    return false;
  }
  // The descriptor is owned from here, so it is closed even when a check below raises.
  FileDescriptor fd(*opened);
  CheckKeyFile(fd.get(), file);
  ReadKey(fd.get(), file, key);
  return true;
}

CipherContext NewContext() {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) throw std::runtime_error("Unable to set up the cipher");
  return context;
}

}  // namespace

DataProtection::DataProtection(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

std::string DataProtection::Protect(std::string_view plain) const {
  Key key;
  LoadKey(keyFile_, true, key);
  // GCM ciphertext is as long as the plain text, so one buffer holds nonce, ciphertext and tag,
  // the tag starting at kNonceSize + plain.size().
  std::string sealed(kNonceSize + plain.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  // Each value gets a fresh random nonce, since reusing one under the same key breaks GCM's
  // protection.
  if (RAND_bytes(out, static_cast<int>(kNonceSize)) != 1) throw std::runtime_error("Unable to make a random nonce");
  const CipherContext context = NewContext();
  int length = 0;
  int finalLength = 0;
  if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), out) != 1 ||
      EVP_EncryptUpdate(context.get(), out + kNonceSize, &length,
                        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out + kNonceSize + length, &finalLength) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          out + kNonceSize + plain.size()) != 1) {
    throw std::runtime_error("Unable to protect a value");
  }
  return sealed;
}

std::optional<std::string> DataProtection::Unprotect(std::string_view sealed) const {
  // Anything shorter than nonce plus tag cannot be sealed; exactly 28 bytes opens to an empty
  // text.
  if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
  Key key;
  if (!LoadKey(keyFile_, false, key)) return std::nullopt;
  const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  const std::size_t cipherSize = sealed.size() - kNonceSize - kTagSize;
  std::string plain(cipherSize, '\0');
  std::array<unsigned char, kTagSize> tag{};
  // The tag is copied out because it has to be set on the context before DecryptFinal checks it.
  std::copy(in + kNonceSize + cipherSize, in + sealed.size(), tag.begin());
  const CipherContext context = NewContext();
  int length = 0;
  int finalLength = 0;
  const bool opened =
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), in) == 1 &&
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in + kNonceSize,
                        static_cast<int>(cipherSize)) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength) == 1;
  // On a failed tag check plain holds unverified text, so it is wiped before nothing is returned.
  if (!opened) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

}  // namespace harlune::platform

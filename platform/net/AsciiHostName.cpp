#include "platform/net/AsciiHostName.h"

#include <idn2.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/net/CurlLibrary.h"
#include "platform/net/SharedLibrary.h"

namespace harlune::platform {

namespace {

// libidn2, loaded on first use like libcurl (which depends on it, so it is mapped already when a
// transfer has run). Its UTF-8 entry point is used: the locale one would read the host in the
// process's character set, which a service started without a locale has as ASCII.
struct Idn2Library {
  decltype(&idn2_lookup_u8) lookupU8;
  decltype(&idn2_strerror) strerror;
  decltype(&idn2_free) free;
};

const Idn2Library& LoadIdn2Library() {
  static const Idn2Library idn2 = [] {
    static const std::string kWhat = "libidn2";
    SharedLibraryHandle opened = OpenFirstSharedLibrary(kWhat, {"libidn2.so.0", "libidn2.so"});
    Idn2Library functions{};
    ResolveFunction(opened.get(), kWhat, "idn2_lookup_u8", functions.lookupU8);
    ResolveFunction(opened.get(), kWhat, "idn2_strerror", functions.strerror);
    ResolveFunction(opened.get(), kWhat, "idn2_free", functions.free);
    opened.release();  // kept for the life of the process, as libcurl is
    return functions;
  }();
  return idn2;
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char letter) { return static_cast<unsigned char>(letter) < 0x80; });
}

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { LoadCurlLibrary().urlCleanup(url); }
};
struct CurlStringDeleter {
  void operator()(char* text) const { LoadCurlLibrary().freeString(text); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

CurlString UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (LoadCurlLibrary().urlGet(url, part, &text, 0) != CURLUE_OK) return nullptr;
  return CurlString(text);
}

}  // namespace

std::string AsciiHostName(const std::string& host) {
  if (IsAscii(host)) return host;
  const Idn2Library& idn2 = LoadIdn2Library();
  const auto lookup = [&](int flags, uint8_t** converted) {
    return idn2.lookupU8(reinterpret_cast<const uint8_t*>(host.c_str()), converted, flags);
  };
  uint8_t* converted = nullptr;
  int outcome = lookup(IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL, &converted);
  if (outcome == IDN2_DISALLOWED) outcome = lookup(IDN2_TRANSITIONAL, &converted);
  if (outcome != IDN2_OK) {
    throw std::invalid_argument("Failed to convert " + host + " to ACE; " + idn2.strerror(outcome));
  }
  std::string ascii(reinterpret_cast<const char*>(converted));
  idn2.free(converted);
  return ascii;
}

std::string UrlWithAsciiHost(const std::string& url) {
  if (IsAscii(url)) return url;
  const CurlLibrary& libcurl = LoadCurlLibrary();
  const std::unique_ptr<CURLU, CurlUrlDeleter> parts(libcurl.url());
  if (!parts) throw std::runtime_error("Unable to take the web address apart");
  // As the transfer itself reads an address.
  if (libcurl.urlSet(parts.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return url;
  }
  const CurlString host = UrlPart(parts.get(), CURLUPART_HOST);
  if (!host || IsAscii(host.get())) return url;
  const std::string ascii = AsciiHostName(host.get());
  if (libcurl.urlSet(parts.get(), CURLUPART_HOST, ascii.c_str(), 0) != CURLUE_OK) return url;
  const CurlString converted = UrlPart(parts.get(), CURLUPART_URL);
  return converted ? std::string(converted.get()) : url;
}

}  // namespace harlune::platform

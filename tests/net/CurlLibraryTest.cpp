/*
 * Checks how libcurl is reached at run time. It must not be mapped until the first transfer handle
 * is made. LoadCurlLibrary must resolve one table of function pointers for the whole process, and
 * arguments must pass through the variadic setopt with their types intact. LoadCurlLibraryFrom
 * tries file names in order, and its error texts must name each failed file or the missing
 * function.
 */
#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/net/CurlEasy.h"

namespace harlune::platform::testing {
namespace {

using ::testing::HasSubstr;

bool CurlIsLoaded() {
  // RTLD_NOLOAD never maps the library. It only returns a handle when libcurl is already mapped,
  // and the dlclose drops the reference that handle added.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  dlclose(library);
  return true;
}

// Returns the runtime_error text from the load, or "(loaded)" when the load succeeds.
std::string LoadErrorText(std::initializer_list<const char*> fileNames) {
  try {
    LoadCurlLibraryFrom(fileNames);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(loaded)";
}

// Runs first: nothing before it in this program has touched libcurl.
TEST(CurlLibraryLoading, LibcurlIsMappedOnlyFromTheFirstTransferHandle) {
  EXPECT_FALSE(CurlIsLoaded()) << "libcurl is linked in at start again";
  const CurlEasyHandle handle = NewCurlEasyHandle();
  EXPECT_NE(handle, nullptr);
  EXPECT_TRUE(CurlIsLoaded());
}

TEST(CurlLibraryLoading, ResolvesEveryFunctionOnceForTheProcess) {
  const CurlLibrary& curl = LoadCurlLibrary();
  // Both calls return the same address, so the table is built once for the process.
  EXPECT_EQ(&curl, &LoadCurlLibrary());
  for (const void* function : {reinterpret_cast<const void*>(curl.globalInit), reinterpret_cast<const void*>(curl.easyInit),
                               reinterpret_cast<const void*>(curl.easyCleanup), reinterpret_cast<const void*>(curl.easySetopt),
                               reinterpret_cast<const void*>(curl.easyPerform), reinterpret_cast<const void*>(curl.easyGetinfo),
                               reinterpret_cast<const void*>(curl.easyStrerror), reinterpret_cast<const void*>(curl.slistAppend),
                               reinterpret_cast<const void*>(curl.slistFreeAll), reinterpret_cast<const void*>(curl.url),
                               reinterpret_cast<const void*>(curl.urlCleanup), reinterpret_cast<const void*>(curl.urlSet),
                               reinterpret_cast<const void*>(curl.urlGet), reinterpret_cast<const void*>(curl.freeString)}) {
    EXPECT_NE(function, nullptr);
  }
  // A real call through the table returns libcurl's own text.
  EXPECT_STREQ(curl.easyStrerror(CURLE_OK), "No error");
}

TEST(CurlLibraryLoading, VariadicOptionsReachLibcurl) {
  const CurlEasyHandle handle = NewCurlEasyHandle();
  ASSERT_NE(handle, nullptr);
  const CurlLibrary& curl = LoadCurlLibrary();
  EXPECT_EQ(curl.easySetopt(handle.get(), CURLOPT_URL, "http://127.0.0.1:9/"), CURLE_OK);
  EXPECT_EQ(curl.easySetopt(handle.get(), CURLOPT_TIMEOUT_MS, 1000L), CURLE_OK);
  // The value 1 << 40 does not fit in 32 bits, so it only arrives intact when passed as
  // curl_off_t.
  EXPECT_EQ(curl.easySetopt(handle.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(1) << 40), CURLE_OK);
  // An unknown protocol name returns libcurl's error code, which shows that results come back
  // through the pointer.
  EXPECT_EQ(curl.easySetopt(handle.get(), CURLOPT_PROTOCOLS_STR, "no-such-protocol"), CURLE_UNSUPPORTED_PROTOCOL);
  long code = -1;
  EXPECT_EQ(curl.easyGetinfo(handle.get(), CURLINFO_RESPONSE_CODE, &code), CURLE_OK);
  // No transfer has run yet, so the response code reads 0.
  EXPECT_EQ(code, 0);
}

TEST(CurlLibraryLoading, FallsBackToTheNextFileName) {
  // The first name does not exist, so the table comes from the second.
  const CurlLibrary curl = LoadCurlLibraryFrom({"libharlune-no-such-curl.so.4", "libcurl.so.4"});
  EXPECT_NE(curl.easyInit, nullptr);
}

TEST(CurlLibraryLoading, MissingLibraryOrFunctionIsAClearError) {
  EXPECT_THAT(LoadErrorText({"libharlune-no-such-curl.so.4"}),
              HasSubstr("libcurl is not available: libharlune-no-such-curl.so.4"));
  // The dlerror text of each failed name is kept, and the texts are joined with "; ".
  EXPECT_THAT(LoadErrorText({"libharlune-no-such-curl.so.4", "libharlune-no-such-curl.so"}),
              HasSubstr("libharlune-no-such-curl.so.4: cannot open shared object file: No such file or directory; "
                        "libharlune-no-such-curl.so: cannot open"));
  // libc opens, but it lacks the curl function, so the error names the missing symbol.
  EXPECT_THAT(LoadErrorText({"libc.so.6"}), HasSubstr("The loaded libcurl lacks the function curl_global_init"));
}

}  // namespace
}  // namespace harlune::platform::testing

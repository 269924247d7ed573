/*
 * Calls the file, disk and uptime check handlers directly, each with a message built by
 * MessageWith, and reads the answer with ResultOf. A fixture fills a temporary folder with a file
 * just below and one at exactly one megabyte, a sparse 5 GiB file, a folder, and a working and a
 * dangling symbolic link. Table-driven tests run the same cases through each command. The helpers
 * behind the handlers are tested too: DOS date packing, the whole-day count and the mapping from
 * drive numbers to mount points. Modification times are set with utimensat, so ages are measured
 * from now.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "agent/CheckHandlers.h"
#include "agent/DiskFree.h"
#include "agent/DosDateTime.h"
#include "agent/FileChecks.h"
#include "tests/checks/CheckTestSupport.h"

namespace harlune::agent::testing {
namespace {

namespace key = protocol::key;
namespace cmd = protocol::cmd;

// 5 * 1024^3 = 5,368,709,120 bytes, more than 32 bits hold, so sizes have to be handled as 64-bit
// values.
constexpr int64_t kFiveGiB = 5LL * 1024 * 1024 * 1024;

class FileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileOfSize(files_ / "almost-one-mb.bin", 1048575);
    WriteFileOfSize(files_ / "one-mb.bin", 1048576);
    const int fd = ::open((files_ / "sparse-5gib.bin").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate extends the file without writing data, so its apparent size is 5 GiB while it
    // takes little disk space.
    ASSERT_EQ(::ftruncate(fd, kFiveGiB), 0);
    ::close(fd);
    std::filesystem::create_directory(files_ / "folder");
    std::filesystem::create_symlink(files_ / "one-mb.bin", files_ / "link-to-file");
    std::filesystem::create_symlink(files_ / "gone.bin", files_ / "dangling-link");
  }
  // An empty name gives an empty path, not the folder itself, so the empty-parameter case can be
  // tested.
  std::string At(const std::string& name) const { return name.empty() ? std::string() : (files_ / name).string(); }

  TempFolder files_;
  RecordingAgent agent_;
};

TEST_F(FileFixture, FileExistsAnswersTheSameForBothCommands) {
  const struct {
    std::string name;
    int64_t answer;
  } cases[] = {
      {"one-mb.bin", 0}, {"folder", 1},  {"missing.bin", 1}, {"", 1}, {"link-to-file", 0}, {"dangling-link", 1},
  };
  for (const auto& item : cases) {
    for (const int32_t command : {cmd::CheckFileExists, cmd::CheckFileDoesntExist}) {
      auto message = MessageWith(command, key::FileToCheckFor, At(item.name));
      (command == cmd::CheckFileExists ? cmdCheckFileExistsCmdCall : cmdCheckFileDoesntExistCmdCall)(agent_, message);
      EXPECT_EQ(ResultOf(message, key::FileExists), item.answer) << item.name << " command " << command;
    }
  }
}

TEST_F(FileFixture, FileSizeReportsWholeKilobytesAndMegabytes) {
  const struct {
    std::string name;
    int64_t kilobytes;
    int64_t megabytes;
  } cases[] = {
      {"almost-one-mb.bin", 1023, 0}, {"one-mb.bin", 1024, 1}, {"sparse-5gib.bin", 5242880, 5120},
      {"missing.bin", 0, 0},          {"folder", 0, 0},        {"", 0, 0},
  };
  for (const auto& item : cases) {
    auto message = MessageWith(cmd::FileSize, key::FileToCheckSizeFor, At(item.name));
    cmdFileSizeCmdCall(agent_, message);
    EXPECT_EQ(ResultOf(message, key::FileSizeKb), item.kilobytes) << item.name;
    EXPECT_EQ(ResultOf(message, key::FileSizeMb), item.megabytes) << item.name;
  }
}

void SetModificationTime(const std::filesystem::path& path, std::chrono::system_clock::time_point when) {
  const auto sinceEpoch = when.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  // Access and modification times both get the same whole second, dropping any fraction.
  const timespec times[2] = {{seconds.count(), 0}, {seconds.count(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(FileFixture, FileAgeCountsWholeDaysEitherWay) {
  using namespace std::chrono_literals;
  const struct {
    std::chrono::hours offset;
    int64_t days;
  } cases[] = {{0h, 0}, {-23h, 0}, {-36h, 1}, {-240h, 10}, {73h, 3}};
  const auto file = files_ / "aged.txt";
  WriteFile(file, "x");
  for (const auto& item : cases) {
    SetModificationTime(file, std::chrono::system_clock::now() + item.offset);
    auto message = MessageWith(cmd::CaptureFileAge, key::FileToCheckAgeOf, file.string());
    cmdCaptureFileAgeCmdCall(agent_, message);
    EXPECT_EQ(ResultOf(message, key::FileAge), item.days) << item.offset.count() << " hours";
  }
  EXPECT_TRUE(agent_.Logged("FileAge to check for \"" + file.string() + "\""));
  // The 73-hour case is the only one that answers 3.
  EXPECT_TRUE(agent_.Logged("iFileAge returning to Admin = 3"));
}

TEST_F(FileFixture, FileAgeLogsThePackedAndTheLocalModificationTime) {
  const auto file = files_ / "dated.txt";
  WriteFile(file, "x");
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 1;  // 29 February 2024, 13:45:07 local time
  local.tm_mday = 29;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 7;
  // tm_isdst = -1 lets mktime decide whether summer time applies on that date.
  local.tm_isdst = -1;
  SetModificationTime(file, std::chrono::system_clock::from_time_t(::mktime(&local)));
  auto message = MessageWith(cmd::CaptureFileAge, key::FileToCheckAgeOf, file.string());
  cmdCaptureFileAgeCmdCall(agent_, message);
  // DOS date and time layout: year minus 1980 (44) from bit 25, month 2 from bit 21, day 29 from
  // bit 16, hour 13 from bit 11, minute 45 from bit 5, and seconds halved, so 7 s is stored as 3.
  const uint32_t packed = 44u << 25 | 2u << 21 | 29u << 16 | 13u << 11 | 45u << 5 | 3u;
  ASSERT_EQ(agent_.Lines().size(), 4U);
  EXPECT_EQ(agent_.Lines()[1], "iLastModified = " + std::to_string(packed));
  // The logged time comes from unpacking, which doubles the stored 3 to 6, so it shows 06 seconds,
  // not 07.
  EXPECT_EQ(agent_.Lines()[2], "DateLastModified = 29/02/2024 13:45:06");
  EXPECT_EQ(agent_.Lines()[3], "iFileAge returning to Admin = " + std::to_string(*ResultOf(message, key::FileAge)));
  EXPECT_GT(*ResultOf(message, key::FileAge), 600);
}

TEST_F(FileFixture, FileAgeOfAFolderOrMissingFileWritesNoKey) {
  for (const char* name : {"folder", "missing.bin", ""}) {
    RecordingAgent agent;
    auto message = MessageWith(cmd::CaptureFileAge, key::FileToCheckAgeOf, At(name));
    cmdCaptureFileAgeCmdCall(agent, message);
    EXPECT_FALSE(ResultOf(message, key::FileAge)) << name;
    // When the time cannot be read the handler logs -1 and stops before the age lines, leaving
    // FileAge unset.
    EXPECT_EQ(agent.Lines(), (std::vector<std::string>{"FileAge to check for \"" + At(name) + "\"", "iLastModified = -1"}));
  }
}

TEST(DosDateTime, PacksLocalTimesWithTwoSecondSteps) {
  // 1980-01-01 packs as 0x00210000, which is month 1 at bit 21 plus day 1 at bit 16. 31 seconds
  // are stored as 15 and unpack as 30. A year before 1980 clamps to that earliest value, and one
  // after 2107 clamps to the latest, 2107-12-31 23:59:58.
  const struct {
    int year, month, day, hour, minute, second;
    uint32_t packed;
    int unpackedYear, unpackedSecond;
  } cases[] = {
      {1980, 1, 1, 0, 0, 0, 0x00210000, 1980, 0},
      {2026, 12, 15, 17, 20, 31, (46u << 25 | 12u << 21 | 15u << 16 | 17u << 11 | 20u << 5 | 15u), 2026, 30},
      {1975, 6, 1, 12, 0, 0, 0x00210000, 1980, 0},
      {2200, 1, 1, 0, 0, 0, (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u), 2107, 58},
  };
  for (const auto& item : cases) {
    std::tm local{};
    local.tm_year = item.year - 1900;
    local.tm_mon = item.month - 1;
    local.tm_mday = item.day;
    local.tm_hour = item.hour;
    local.tm_min = item.minute;
    local.tm_sec = item.second;
    EXPECT_EQ(PackDosDateTime(local), item.packed) << item.year;
    const std::tm back = UnpackDosDateTime(item.packed);
    EXPECT_EQ(back.tm_year + 1900, item.unpackedYear);
    EXPECT_EQ(back.tm_sec, item.unpackedSecond);
  }
}

TEST(WholeDays, TruncatesTheAbsoluteDifference) {
  // 86399.999 seconds is one millisecond short of a day and still gives 0; 86400 * 2.5 is two and
  // a half days and gives 2.
  EXPECT_EQ(WholeDaysBetween(0, 86399.999), 0);
  EXPECT_EQ(WholeDaysBetween(86400, 0), 1);
  EXPECT_EQ(WholeDaysBetween(0, 86400 * 2.5), 2);
  EXPECT_EQ(WholeDaysBetween(0, 86400 - 0.0000001), 1);  // the half millisecond tips it over
}

TEST(DiskFree, DriveCIsTheRootVolume) {
  RecordingAgent agent;
  struct statvfs root {};
  ASSERT_EQ(::statvfs("/", &root), 0);
  // Size counts all blocks and free counts f_bfree, which includes blocks reserved for root, each
  // times the fragment size and truncated to whole megabytes.
  const int64_t sizeMb = static_cast<int64_t>(root.f_blocks) * static_cast<int64_t>(root.f_frsize) / 1024 / 1024;
  const int64_t freeMb = static_cast<int64_t>(root.f_bfree) * static_cast<int64_t>(root.f_frsize) / 1024 / 1024;
  // 3, 0 and 0x103, whose low byte is 3, must all reach the root volume.
  for (const int64_t drive : {int64_t{3}, int64_t{0}, int64_t{0x103}}) {  // only the low 8 bits count
    auto message = MessageWith(cmd::CaptureDiskFree, key::DiskDrive, drive);
    cmdCaptureDiskFreeCmdCall(agent, message);
    EXPECT_EQ(ResultOf(message, key::DiskSize), sizeMb) << drive;
    ASSERT_TRUE(ResultOf(message, key::DiskFree)) << drive;
    // Free space can change between this statvfs and the handler's own, so 512 MB of drift is
    // allowed.
    EXPECT_NEAR(static_cast<double>(*ResultOf(message, key::DiskFree)), static_cast<double>(freeMb), 512.0) << drive;
  }
}

TEST(DiskFree, UnknownDrivesAnswerZeroAndZero) {
  RecordingAgent agent;
  std::vector<messaging::CommandMessage> messages;
  messages.push_back(MessageWith(cmd::CaptureDiskFree, key::JobId, int64_t{1}));  // no "DiskDrive"
  // A missing drive, -1, 27 and 255 must all write 0 for both keys instead of leaving them unset.
  for (const int64_t drive : {int64_t{-1}, int64_t{27}, int64_t{255}}) {
    messages.push_back(MessageWith(cmd::CaptureDiskFree, key::DiskDrive, drive));
  }
  for (auto& message : messages) {
    cmdCaptureDiskFreeCmdCall(agent, message);
    EXPECT_EQ(ResultOf(message, key::DiskFree), 0);
    EXPECT_EQ(ResultOf(message, key::DiskSize), 0);
  }
}

// Numbers other than 3 are looked up under the given mounts folder; 4 and 5 name the d and e
// entries made here. Only a real mount point counts, so a plain folder, a file and a missing entry
// each give nullopt.
TEST(DiskFree, OtherLettersNeedAMountPoint) {
  TempFolder mounts;
  std::filesystem::create_directory(mounts / "d");
  WriteFile(mounts / "e", "not a folder");
  EXPECT_EQ(DriveRootPath(4, mounts.path()), std::nullopt);   // a plain folder
  EXPECT_EQ(DriveRootPath(5, mounts.path()), std::nullopt);   // a file
  EXPECT_EQ(DriveRootPath(6, mounts.path()), std::nullopt);   // nothing at all
  EXPECT_EQ(DriveRootPath(3, mounts.path()), std::filesystem::path("/"));
}

TEST(Uptime, CountsWholeDaysOfTheBootClock) {
  RecordingAgent agent;
  double seconds = 0;
  // The first field of /proc/uptime is seconds since boot. One day of tolerance allows for the
  // handler truncating and reading the clock at another moment.
  std::ifstream("/proc/uptime") >> seconds;
  messaging::CommandMessage message;
  cmdCaptureUptimeCmdCall(agent, message);
  ASSERT_TRUE(ResultOf(message, key::DaysUptime));
  EXPECT_NEAR(static_cast<double>(*ResultOf(message, key::DaysUptime)), seconds / 86400.0, 1.0);
}

}  // namespace
}  // namespace harlune::agent::testing

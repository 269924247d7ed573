/*
 * Gives each test its own data folder by pointing XDG_DATA_HOME at a TempFolder in SetUp and
 * removing the variable in TearDown. Helpers write and read the settings file at its fixed path
 * below that folder, so tests can prepare settings and inspect what the code stored.
 */
#pragma once
// Points the user's data folder ($XDG_DATA_HOME) at a fresh temporary folder for one test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixtures/TempFolder.h"
#include "console/model/HLAdminCB.h"

namespace harlune::test {

class SettingsFolderFixture : public ::testing::Test {
 protected:
  // Overwrite is 1, so any earlier value is replaced. TearDown unsets the variable and does not
  // restore an earlier value.
  void SetUp() override { ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  std::filesystem::path DataFolder() const { return data_.path(); }
  std::filesystem::path SettingsFile() const { return data_.path() / "HarluneAdmin" / "HarluneAdmin.cfg"; }

  void WriteSettingsFile(const std::string& text) const {
    // The parent folders are made first, since ofstream does not create them. Binary mode keeps
    // the line endings byte for byte.
    std::filesystem::create_directories(SettingsFile().parent_path());
    std::ofstream(SettingsFile(), std::ios::binary) << text;
  }
  // A missing file yields an empty string, since nothing is copied from the unopened buffer.
  std::string ReadSettingsFile() const {
    std::ifstream in(SettingsFile(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  testing::TempFolder data_;
};

}  // namespace harlune::test

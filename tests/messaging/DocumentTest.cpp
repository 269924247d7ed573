#include <gtest/gtest.h>

#include "platform/messaging/Document.h"

using harlune::messaging::Document;

TEST(Document, ReadsWithDefaultForAbsentAndWrongTypedKeys) {
  Document doc;
  doc.SetInt("Parameter", "Attempts", 2);
  doc.SetString("Parameter", "Folder", "/tmp");
  doc.SetBool("Result", "AgentLogEnabled", true);

  EXPECT_EQ(doc.ReadInt("Parameter", "Attempts", 4), 2);
  EXPECT_EQ(doc.ReadInt("Parameter", "Missing", 4), 4);
  EXPECT_EQ(doc.ReadInt("Nogroup", "Attempts", 4), 4);
  EXPECT_EQ(doc.ReadInt("Parameter", "Folder", -1), -1);         // a string read as integer
  EXPECT_EQ(doc.ReadString("Parameter", "Attempts", "x"), "x");  // an integer read as string
  EXPECT_FALSE(doc.ReadBool("Parameter", "Attempts", false));    // an integer read as Boolean
  EXPECT_TRUE(doc.ReadBool("Result", "AgentLogEnabled", false));
  EXPECT_EQ(doc.ReadString("Parameter", "Folder", ""), "/tmp");
}

TEST(Document, SettingAKeyAgainReplacesItsValueAndType) {
  Document doc;
  doc.SetInt("Result", "FileExists", 1);
  doc.SetString("Result", "FileExists", "yes");
  EXPECT_EQ(doc.GetGroup("Result").size(), 1u);
  EXPECT_EQ(doc.ReadInt("Result", "FileExists", 2), 2);
  EXPECT_TRUE(doc.GetGroup("Absent").empty());
  doc.RemoveGroup("Result");
  EXPECT_FALSE(doc.HasKey("Result", "FileExists"));

  doc.SetInt("Parameter", "JobId", 5);
  const harlune::messaging::Group taken = doc.TakeGroup("Parameter");
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_FALSE(doc.Groups().contains("Parameter"));
  EXPECT_TRUE(doc.TakeGroup("Absent").empty());
}

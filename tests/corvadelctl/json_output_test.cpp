// --json of list and info, read back with a JSON parser (not compared as
// text): the members scripts rely on, strings with quotes and control
// characters, and image paths that are not UTF-8 (U+FFFD in the string, the
// exact bytes in the "_bytes" hex member).
#include <gtest/gtest.h>
#include <stdio.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/corvadelctl/ctl_fixture.h"

namespace corv::cli::testing {
namespace {

using nlohmann::json;

std::string hex_of(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kHex[uint8_t(c) >> 4];
    out += kHex[uint8_t(c) & 0xF];
  }
  return out;
}

// Parses `text`, failing the test (and answering null) when it is not JSON.
json parsed(const std::string& text) {
  json value = json::parse(text, nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << "not JSON: " << text;
  return value;
}

class JsonOutputTest : public CtlTest {};

TEST_F(JsonOutputTest, ListGivesOneObjectPerDrive) {
  start_daemon();
  ASSERT_EQ(ctl({"count", "3"}).exit_code, 0);
  ASSERT_TRUE(list_becomes({"1\tD:\tNo Media", "2\tE:\tNo Media", "3\tF:\tNo Media"}));
  // A quote, a backslash, a newline and another control character in one
  // name; Latin-1 bytes in another.
  const std::string odd = dir_.file("say \"hi\"\\\n\x01.iso");
  ASSERT_EQ(::rename(iso_image("odd.iso").c_str(), odd.c_str()), 0);
  const std::string latin1 = dir_.file("d\xE9j\xE0.iso");
  ASSERT_EQ(::rename(iso_image("latin1.iso").c_str(), latin1.c_str()), 0);
  ASSERT_EQ(ctl({"mount", "1", odd}).exit_code, 0);
  ASSERT_EQ(ctl({"mount", "3", latin1}).exit_code, 0);
  ASSERT_EQ(ctl({"letter", "2", "none"}).exit_code, 0);

  const RunResult result = ctl({"list", "--json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const json drives = parsed(result.out);
  ASSERT_TRUE(drives.is_array()) << result.out;
  ASSERT_EQ(drives.size(), 3u) << result.out;

  EXPECT_EQ(drives[0]["id"], 1);
  EXPECT_EQ(drives[0]["letter"], "D");
  EXPECT_EQ(drives[0]["image"], odd);
  EXPECT_FALSE(drives[0].contains("image_bytes")) << "a UTF-8 path needs no bytes member";
  EXPECT_EQ(drives[0]["target"], "iqn.2026-12.org.corvadel:drive1");

  EXPECT_EQ(drives[1]["id"], 2);
  EXPECT_TRUE(drives[1]["letter"].is_null());
  EXPECT_TRUE(drives[1]["image"].is_null());

  EXPECT_EQ(drives[2]["letter"], "F");
  EXPECT_EQ(drives[2]["image"], dir_.path() + "/d\xEF\xBF\xBDj\xEF\xBF\xBD.iso");
  EXPECT_EQ(drives[2]["image_bytes"], hex_of(latin1));
  for (const json& drive : drives) EXPECT_TRUE(drive.contains("portal"));
}

TEST_F(JsonOutputTest, ListOfNoDrivesIsAnEmptyArray) {
  start_daemon();
  ASSERT_EQ(ctl({"count", "0"}).exit_code, 0);
  ASSERT_TRUE(list_becomes({}));
  const RunResult result = ctl({"list", "--json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(parsed(result.out), json::array());
}

TEST_F(JsonOutputTest, InfoDescribesAnImageAsOneObject) {
  // A CUE sheet with two tracks gives its track table.
  ASSERT_TRUE(corv::testing::write_file(dir_.file("disc.bin"), std::vector<uint8_t>(60 * 2352, 0)));
  const std::string sheet =
      "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    INDEX 01 00:00:30\r\n";
  ASSERT_TRUE(corv::testing::write_file(dir_.file("disc.cue"), std::vector<uint8_t>(sheet.begin(), sheet.end())));
  RunResult result = ctl({"info", "--json", dir_.file("disc.cue")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  json info = parsed(result.out);
  EXPECT_EQ(info["path"], dir_.file("disc.cue"));
  EXPECT_TRUE(info["class"].is_string());
  const json& table = info["track_table"];
  EXPECT_EQ(table["data_file"], dir_.file("disc.bin"));
  ASSERT_TRUE(table["entries"].is_array());
  EXPECT_EQ(table["entries"].size(), table["entry_count"].get<std::size_t>());
  std::vector<int> points;
  for (const json& entry : table["entries"]) points.push_back(entry["point"].get<int>());
  for (const int wanted : {1, 2, 0xA0, 0xA1, 0xA2}) {
    EXPECT_NE(std::find(points.begin(), points.end(), wanted), points.end()) << "point " << wanted;
  }
  for (const json& entry : table["entries"]) {
    if (entry["point"] == 2) {
      EXPECT_EQ(entry["file_offset"], 30 * 2352);
      EXPECT_EQ(entry["stride"], 2352);
      EXPECT_EQ(entry["address"], "00:02:30");
    }
  }

  // A plain ISO with a Latin-1 name: class and exact path bytes.
  const std::string latin1 = dir_.file("\xE9t\xE9.iso");
  ASSERT_EQ(::rename(iso_image("x.iso").c_str(), latin1.c_str()), 0);
  result = ctl({"info", "--json", latin1});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  info = parsed(result.out);
  EXPECT_EQ(info["path_bytes"], hex_of(latin1));
  EXPECT_FALSE(info.contains("track_table"));

  // No image: nothing on standard output, the reason on standard error.
  result = ctl({"info", "--json", dir_.file("disc.bin") + ".missing"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err, "");
}

}  // namespace
}  // namespace corv::cli::testing

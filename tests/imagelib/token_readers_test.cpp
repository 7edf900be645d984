// Token readers and line splitting of the description formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tray/imagelib/text/line_splitter.h"
#include "tray/imagelib/text/token_readers.h"

namespace corv {
namespace {

TEST(TokenReadersTest, WordStopsAtOtherCharacters) {
  std::size_t pos = 2;
  // The word stops at '/'. Read again at '/', it yields an empty word and the position stays put.
  EXPECT_EQ(ReadWord("  MODE1/2352", pos), "MODE1");
  EXPECT_EQ(pos, 7u);
  EXPECT_EQ(ReadWord("  MODE1/2352", pos), "");
  EXPECT_EQ(pos, 7u);
  pos = 0;
  // Both space and tab are skipped; pos stops at 'x'.
  SkipBlanks(" \t x", pos);
  EXPECT_EQ(pos, 3u);
}

TEST(TokenReadersTest, QuotedText) {
  struct Case {
    std::string line;
    bool ok;
    std::string text;
    std::size_t end;  // position after the read (unchanged on a missing quote)
  };
  // Both quote kinds work, and a backslash drops itself. An unterminated string fails but still
  // gives its text, with pos at the end of the line.
  const std::vector<Case> cases = {
      {"\"a b.bin\" BINARY", true, "a b.bin", 9},
      {"'x'", true, "x", 3},
      {"\"C:\\x\\a.bin\"", true, "C:xa.bin", 12},  // a backslash makes the next character literal
      {"\"say \\\"hi\\\"\"", true, "say \"hi\"", 12},
      {"\"it's\"", true, "it's", 6},
      {"a.bin", false, "", 0},
      {"\"unterminated", false, "unterminated", 13},
      {"\"ends in escape\\", false, "ends in escape", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::size_t pos = 0;
    std::string out;
    EXPECT_EQ(ReadQuoted(c.line, pos, &out), c.ok);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(pos, c.end);
  }
}

TEST(TokenReadersTest, DecimalAndHexadecimalNumbers) {
  struct Case {
    std::string text;
    bool hex;
    bool ok;
    int64_t value;
  };
  // Blanks may follow the minus sign, but trailing blanks fail. INT64_MAX parses and one more
  // overflows. Hex needs a 0x or 0X prefix, any letter case works, and 17 hex digits overflow.
  const std::vector<Case> cases = {
      {"0", false, true, 0},          {"0042", false, true, 42},       {"-7", false, true, -7},
      {"- \t9", false, true, -9},     {"", false, false, 0},           {"-", false, false, 0},
      {"1a", false, false, 0},        {"12 ", false, false, 0},        {"9223372036854775807", false, true, INT64_MAX},
      {"9223372036854775808", false, false, 0},
      {"0x1F", true, true, 31},       {"-0XfF", true, true, -255},     {"- 0x10", true, true, -16},
      {"1F", true, false, 0},         {"0x", true, false, 0},          {"0x1G", true, false, 0},
      {"0x10000000000000000", true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The preset value is checked only on success; on failure v is not examined.
    int64_t v = 12345;
    EXPECT_EQ(c.hex ? ParseHexadecimal(c.text, &v) : ParseDecimal(c.text, &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(TokenReadersTest, Time) {
  struct Case {
    std::string text;
    bool ok;
    int64_t frames;
  };
  // Frames are (minutes*60 + seconds)*75 + frames: " 10:02:00" gives 602*75 = 45150. Minutes may
  // exceed 99, seconds must be below 60 and frames below 75, and blanks around the colons are
  // allowed.
  const std::vector<Case> cases = {
      {"00:02:00", true, 150},   {" 10:02:00", true, 45150}, {"1 : 2 : 3", true, 4653},
      {"120:00:74", true, 540074}, {"00:59:74", true, 4499},   {"00:60:00", false, 0},
      {"00:00:75", false, 0},    {"00:00", false, 0},        {"00-00-00", false, 0},
      {":00:00", false, 0},      {"aa:00:00", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t pos = 0;
    CueTime t;
    EXPECT_EQ(ReadTime(c.text, pos, &t), c.ok);
    if (c.ok) {
      EXPECT_EQ(t.total_frames(), c.frames);
    }
  }
}

// Collects every line and then reports whether splitting stopped on an overlong line.
std::vector<std::string> SplitAll(const std::string& text, bool* too_long = nullptr) {
  LineSplitter s(text);
  std::vector<std::string> lines;
  std::string_view line;
  while (s.Next(&line)) lines.emplace_back(line);
  if (too_long) *too_long = s.TooLong();
  return lines;
}

TEST(LineSplitterTest, TerminatorsAndLimits) {
  const std::vector<std::string> want = {"A", "", "B"};
  // CRLF, CR and LF each end a line, and a final terminator adds no empty line.
  EXPECT_EQ(SplitAll("A\r\n\r\nB\r\n"), want);
  EXPECT_EQ(SplitAll("A\r\rB"), want);
  EXPECT_EQ(SplitAll("A\n\nB\n"), want);
  // Line feed-only lines inside carriage-return text are joined to their line.
  EXPECT_EQ(SplitAll("A\nX\rB"), (std::vector<std::string>{"A\nX", "B"}));

  bool too_long = false;
  // A line of exactly kMaxLineLength is accepted. One more character stops the split after "A" and
  // sets TooLong.
  EXPECT_EQ(SplitAll(std::string(kMaxLineLength, 'x') + "\nB", &too_long).size(), 2u);
  EXPECT_FALSE(too_long);
  EXPECT_EQ(SplitAll("A\n" + std::string(kMaxLineLength + 1, 'x') + "\nB", &too_long).size(), 1u);
  EXPECT_TRUE(too_long);
}

}  // namespace
}  // namespace corv

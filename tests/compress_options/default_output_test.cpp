// Files written without the codec options stay byte for byte what this
// program wrote before they existed: the digests below were taken from the
// writer as it stood then, for the sample image plain and protected by a
// password, and with method 1 at the writer's own LZMA settings. The options
// spelled out at their defaults must write the same bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shared/codec/md5.h"
#include "tests/compress_options/sample_image.h"
#include "tests/corvadelctl/processes.h"
#include "tests/support/disc_fixtures.h"

namespace corv::cli::testing {
namespace {

using corv::testing::read_file;
using corv::testing::write_file;

std::string hex_md5_of_file(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  const Md5Digest digest = md5_of(bytes.data(), bytes.size());
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

struct DefaultCase {
  const char* name;
  std::vector<std::string> options;  // after source and target
  bool protect;
  const char* md5;  // of the whole UIF file
};

TEST(DefaultOutput, MatchesTheStoredDigests) {
  corv::testing::TempDir dir;
  const std::string scratch = dir.file("scratch");
  ASSERT_EQ(::mkdir(scratch.c_str(), 0700), 0);
  const std::string source = dir.file("sample.iso");
  ASSERT_TRUE(write_file(source, corv::compress_testing::sample_image_bytes()));
  const std::string password = dir.file("password.txt");
  ASSERT_TRUE(write_file(password, {'s', 'e', 'c', 'r', 'e', 't', '\n'}));

  constexpr char kPlain[] = "78b028867f8fb9841308ec2a7a9b8aa2";
  constexpr char kProtected[] = "b3ae42a57c171314001704636c718f00";
  constexpr char kLzma[] = "cbe914c7bb706d3c69fb9c01ad051781";
  const DefaultCase cases[] = {
      {"no options", {}, false, kPlain},
      {"no options, password", {}, true, kProtected},
      {"zlib in 256K blocks", {"--method", "zlib", "--block-size", "256K"}, false, kPlain},
      {"zlib 6 in 262144-byte blocks", {"--method", "zlib", "--level", "6", "--block-size", "262144"}, false, kPlain},
      {"zlib, password", {"--method", "zlib"}, true, kProtected},
      {"lzma", {"--method", "lzma"}, false, kLzma},
      {"lzma 5 in 256KiB blocks", {"--method", "lzma", "--level", "5", "--block-size", "256KiB"}, false, kLzma},
  };
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = dir.file("sample.uif");
    std::vector<std::string> args = {"compress", source, target};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (c.protect) args.insert(args.end(), {"--password-file", password});
    ::unlink(target.c_str());
    const RunResult result = run_program(kCtlPath, args, scratch);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(hex_md5_of_file(target), c.md5);
  }
}

}  // namespace
}  // namespace corv::cli::testing

/*
 * Support code for tests that touch the file system and outside tools. It provides a temporary
 * folder removed with its contents when destroyed, whole-file reads and writes, and runs of
 * fixture tools through posix_spawnp that keep their error output. It also makes ISO 9660 and UDF
 * images with xorriso and mkudffs, raw CD sector images encoded from user data in several layouts,
 * and sparse files. The image makers return the image's path, or an empty string when any step
 * fails.
 */
#include "tests/support/disc_fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "shared/cdsector/raw_sector.h"

// The process environment handed to every spawned tool.
extern char** environ;

namespace corv::testing {

namespace cds = corv::cdsector;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // Uses TMPDIR when it is set and non-empty, else /tmp; mkdtemp replaces the six X's in place.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/corvtest.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // When mkdtemp fails, path_ stays empty: the destructor removes nothing, and file() yields paths
  // under "/".
  if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

namespace {

// One run of `path` with standard output discarded and standard error into
// the file `error_path`: its exit status, or -1 when it did not start or did
// not end by exiting.
int run_once(const std::string& path, char* const* argv, const std::string& error_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 goes to /dev/null, and descriptor 2 to a file created or truncated with mode
  // 0600.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal reports -1, like one that failed to start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool run_tool(const std::string& program, const std::vector<std::string>& args) {
  std::string resolved = program;
  for (const char* folder : {"/usr/sbin/", "/sbin/"}) {
    // posix_spawnp searches PATH; sbin folders are often missing from it.
    const std::string candidate = folder + program;
    // Both folders are checked in turn, so when the tool is in both, /sbin/ wins; when it is in
    // neither, the bare name is left to the PATH search.
    if (access(candidate.c_str(), X_OK) == 0) resolved = candidate;
  }
  std::vector<char*> argv;
  // argv[0] stays the bare program name, even when a full path is run.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const TempDir scratch;
  const std::string error_path = scratch.file("stderr");
  // A fixture tool that fails once is given a second run, and a second
  // failure prints what the tool said: the test then fails for want of its
  // fixture, which it cannot explain by itself.
  int status = -1;
  // Each run truncates the error file, so only the last run's output is printed.
  for (int attempt = 0; attempt < 2 && status != 0; ++attempt) status = run_once(resolved, argv.data(), error_path);
  if (status != 0) {
    const std::vector<uint8_t> said = read_file(error_path);
    // The bytes read are not NUL-terminated, so the precision bounds how many printf reads.
    std::fprintf(stderr, "%s failed (exit status %d): %.*s\n", program.c_str(), status, int(said.size()),
                 reinterpret_cast<const char*>(said.data()));
  }
  return status == 0;
}

std::string make_iso9660_image(const TempDir& dir, const std::string& name, int file_count,
                               std::size_t file_bytes) {
  const std::string src = dir.file(name + ".src");
  std::error_code ec;
  std::filesystem::create_directories(src, ec);
  if (ec) return {};
  for (int f = 0; f < file_count; ++f) {
    std::vector<uint8_t> data(file_bytes);
    // Each file gets its own byte pattern, which also shifts with each 2048-byte block: in file 1,
    // byte 2049 holds (14343 + 31 + 1) & 0xFF = 39.
    for (std::size_t i = 0; i < file_bytes; ++i) data[i] = uint8_t((i * 7 + std::size_t(f) * 31 + i / 2048) & 0xFF);
    if (!write_file(src + "/file" + std::to_string(f) + ".bin", data)) return {};
  }
  const std::string out = dir.file(name);
  if (!run_tool("xorriso", {"-as", "mkisofs", "-quiet", "-V", "CORVTEST", "-o", out, src})) return {};
  return out;
}

std::string make_udf_image(const TempDir& dir, const std::string& name, uint32_t sectors) {
  const std::string out = dir.file(name);
  // The image starts as a sparse file of sectors × 2048 bytes, which mkudffs then formats in
  // place.
  if (!make_sparse_file(out, int64_t(sectors) * 2048)) return {};
  if (!run_tool("mkudffs", {"--media-type=hd", "--blocksize=2048", "--udfrev=0x0201", "--label=CORVUDF", out})) {
    return {};
  }
  return out;
}

// Bytes per raw sector; 2448 is a 2352-byte sector followed by subchannel data. Returns 0 for a
// value that no case names.
uint32_t raw_stride(RawLayout layout) {
  switch (layout) {
    case RawLayout::kMode1_2352:
    case RawLayout::kMode2Form1_2352: return 2352;
    case RawLayout::kMode2_2336: return 2336;
    case RawLayout::kMode1_2448: return 2448;
  }
  return 0;
}

// Where user data begins: after 12 sync and 4 header bytes in Mode 1, after those plus the 8-byte
// subheader in Mode 2 Form 1, and after only the subheader in the 2336-byte form.
uint32_t raw_user_offset(RawLayout layout) {
  switch (layout) {
    case RawLayout::kMode1_2352:
    case RawLayout::kMode1_2448: return 16;
    case RawLayout::kMode2Form1_2352: return 24;
    case RawLayout::kMode2_2336: return 8;
  }
  return 0;
}

std::vector<uint8_t> make_raw_image(const std::vector<uint8_t>& image, RawLayout layout, int32_t first_lba) {
  // Only whole user-data sectors are encoded; trailing bytes short of one sector are dropped.
  const std::size_t sectors = image.size() / cds::kUserDataSize;
  const uint32_t stride = raw_stride(layout);
  std::vector<uint8_t> out(sectors * stride);
  uint8_t sector[cds::kRawSectorSize];
  for (std::size_t s = 0; s < sectors; ++s) {
    const uint8_t* user = image.data() + s * cds::kUserDataSize;
    const int32_t lba = first_lba + int32_t(s);
    uint8_t* dst = out.data() + s * stride;
    switch (layout) {
      case RawLayout::kMode1_2352:
        cds::encode_mode1(dst, lba, user);
        break;
      case RawLayout::kMode2Form1_2352:
        cds::encode_mode2_form1(dst, lba, nullptr, user);
        break;
      case RawLayout::kMode2_2336:
        // The 2336-byte form is a Mode 2 Form 1 sector encoded into a scratch buffer and copied
        // from its subheader on, which leaves out the sync and header.
        cds::encode_mode2_form1(sector, lba, nullptr, user);
        std::memcpy(dst, sector + cds::kSubheaderOffset, cds::kMode2FormlessSize);
        break;
      case RawLayout::kMode1_2448:
        cds::encode_mode1(dst, lba, user);
        // The subchannel bytes are a repeating pattern, 0x40 + (sector + byte) % 64, not encoded
        // subchannel data.
        for (std::size_t i = 0; i < cds::kSubchannelSize; ++i) dst[cds::kRawSectorSize + i] = uint8_t(0x40 + (s + i) % 64);
        break;
    }
  }
  return out;
}

bool make_sparse_file(const std::string& path, int64_t size, const std::vector<uint8_t>& head) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // ftruncate sets the full size without writing data; head, when given, then overwrites the start
  // of the file.
  bool ok = ::ftruncate(fd, size) == 0;
  if (ok && !head.empty()) ok = ::pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size());
  ::close(fd);
  return ok;
}

}  // namespace corv::testing

// What each compress choice costs and gives, on one disc image of real files:
// for zlib 6, zlib 9 and two LZMA presets, each in 256 KiB and 1 MiB blocks,
// the size of the UIF file and the time `corvadelctl compress` takes; beside
// them `chdman createcd` with its default codecs and `xz -T0 -6` in 256 KiB
// blocks. Then every UIF file (and the ISO itself) is mounted in a running
// ondrel and read at random with READ (10) of 4 KiB through the control
// socket: median and 99th percentile latency. The daemon is the ondrel of
// this build folder ($ONDREL_BINARY overrides it).
//
//   bench_compress_methods [--iso PATH] [--size MiB] [--reads N] [--lzma A,B]
//
// Without --iso the image is made by xorriso from folders of /usr/share, up
// to --size MiB (default 700) of files. chdman reads it through a one-track
// CUE sheet (MODE1/2048). The image and every output live in a private
// folder under $TMPDIR (else /var/tmp), removed at the end. The load average
// is printed beside each figure: the machine is shared, so the times are
// wall-clock times under that load.
//
// Target: some LZMA setting smaller than chdman's output in at most half of
// chdman's time, with a 99th percentile read under 20 ms.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/pass_through_reads.h"
#include "bench/support/private_daemon.h"
#include "shared/control_client/control_client.h"
#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "shared/records/endian.h"

namespace {

namespace fs = std::filesystem;
using corv::host::AnswerFrame;
using corv::host::ControlClient;
using corv::host::RequestFrame;
using namespace std::chrono_literals;

constexpr uint32_t kSector = 2048;
constexpr uint32_t kReadBytes = 4096;  // one random read: 2 sectors

std::string folder_of_this_program() {
  char self[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  const std::string path(self, std::size_t(n));
  return path.substr(0, path.rfind('/'));  // <build>/bench
}

std::string load_average() {
  FILE* f = std::fopen("/proc/loadavg", "r");
  if (f == nullptr) return "?";
  char text[128] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  std::string s(text, n);
  // "1 min 5 min 15 min" only.
  std::size_t end = 0;
  for (int field = 0; field < 3 && end != std::string::npos; ++field) end = s.find(' ', end + 1);
  return s.substr(0, end);
}

// Runs `args` (args[0] searched in PATH), output to `log`, standard output
// to `stdout_path` when given. The exit code, or -1.
int run(const std::vector<std::string>& args, const std::string& log, const std::string& stdout_path = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    const int out = stdout_path.empty() ? err : ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) ::dup2(out, STDOUT_FILENO);
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) ::dup2(in, STDIN_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

uint64_t size_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

uint64_t tree_bytes(const fs::path& root) {
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       it != end; it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) total += it->file_size(ec);
  }
  return total;
}

// An ISO image of whole folders of /usr/share (in name order) up to `limit`
// bytes of files.
bool make_iso(const std::string& iso, uint64_t limit, const std::string& log) {
  std::vector<fs::path> folders;
  for (const fs::directory_entry& e : fs::directory_iterator("/usr/share")) {
    if (e.is_directory() && !e.is_symlink()) folders.push_back(e.path());
  }
  std::sort(folders.begin(), folders.end());
  std::vector<std::string> args = {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-joliet-long",
                                   "-V",      "BENCH", "-o",    iso,       "-graft-points"};
  uint64_t total = 0;
  for (const fs::path& folder : folders) {
    const uint64_t bytes = tree_bytes(folder);
    if (bytes == 0 || total + bytes > limit) continue;
    total += bytes;
    args.push_back(folder.filename().string() + "=" + folder.string());
  }
  std::printf("ISO of %zu folders of /usr/share, %.1f MiB of files\n", args.size() - 12, double(total) / 1048576);
  return run(args, log) == 0 && size_of(iso) > 0;
}

struct Latency {
  double median_ms = 0;
  double p99_ms = 0;
};

// `reads` READ (10) of 4 KiB at random sectors of a `sectors`-sector disc,
// one at a time, through the bus socket (buffered pass-through).
std::optional<Latency> random_reads(ControlClient& client, uint32_t sectors, int reads) {
  const uint32_t record = uint32_t(corv::pass_through_size(false));
  RequestFrame frame = corv::bench::read10_pass_through_frame(kReadBytes);
  std::mt19937 random(15);
  std::uniform_int_distribution<uint32_t> lba(0, sectors - kReadBytes / kSector);
  std::vector<double> ms;
  AnswerFrame answer;
  for (int i = 0; i < reads; ++i) {
    corv::bench::set_read10(frame, lba(random), kReadBytes / kSector);
    const auto start = std::chrono::steady_clock::now();
    if (!client.call(frame, &answer, 30s) || answer.status != corv::STATUS_SUCCESS ||
        answer.output.size() < record ||
        corv::decode_pass_through(answer.output.data(), false).data_transfer_length != kReadBytes) {
      return std::nullopt;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return Latency{ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

struct Row {
  std::string name;
  std::string file;  // removed once measured, when it is an output
  uint64_t bytes = 0;
  double seconds = 0;
  std::string load;  // during the compression (at its end)
  bool mountable = false;
  std::optional<Latency> reads;
};

double time_of(const std::vector<std::string>& args, const std::string& log, const std::string& stdout_path,
               bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = run(args, log, stdout_path) == 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs one compressor (`args`, its standard output to `stdout_path`) into
// `file`, prints its row as it ends and returns it; *ok says whether it
// succeeded. The row is not mountable: the caller says so.
Row compressor_row(const std::string& name, const std::string& file, const std::vector<std::string>& args,
                   const std::string& log, const std::string& stdout_path, bool* ok) {
  Row row;
  row.name = name;
  row.file = file;
  row.seconds = time_of(args, log, stdout_path, ok);
  row.load = load_average();
  row.bytes = *ok ? size_of(row.file) : 0;
  std::printf("%-22s %8.1f MiB %8.1f s  load %s%s\n", row.name.c_str(), double(row.bytes) / 1048576, row.seconds,
              row.load.c_str(), *ok ? "" : "  FAILED");
  std::fflush(stdout);
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  std::string iso;
  uint64_t size_mib = 700;
  int reads = 2000;
  int lzma_a = 1, lzma_b = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--iso") iso = argv[i + 1];
    else if (option == "--size") size_mib = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--reads") reads = std::atoi(argv[i + 1]);
    else if (option == "--lzma") std::sscanf(argv[i + 1], "%d,%d", &lzma_a, &lzma_b);
  }
  const char* tmp = std::getenv("TMPDIR");
  // The folder holds the image, every output and the daemon's folders.
  corv::bench::PrivateDaemon daemon(std::string(tmp != nullptr ? tmp : "/var/tmp") +
                                    "/corvadel_compress_bench_XXXXXX");
  if (!daemon.ok()) return 1;
  const std::string folder = daemon.folder();
  const std::string log = folder + "/tools.log";
  std::printf("load average at start: %s (1, 5, 15 min) on %u cores\n", load_average().c_str(),
              std::thread::hardware_concurrency());
  if (iso.empty()) {
    iso = folder + "/disc.iso";
    if (!make_iso(iso, size_mib << 20, log)) {
      std::fprintf(stderr, "xorriso failed; see %s\n", log.c_str());
      daemon.keep_folder();
      return 1;
    }
  }
  const uint64_t iso_bytes = size_of(iso);
  std::printf("image: %s, %.1f MiB\n\n", iso.c_str(), double(iso_bytes) / 1048576);
  std::fflush(stdout);

  const std::string ctl = folder_of_this_program() + "/../tray/cli/corvadelctl";
  std::vector<Row> rows;
  rows.push_back({"ISO itself", iso, iso_bytes, 0, load_average(), true, std::nullopt});
  struct Uif {
    const char* method;
    int level;
    const char* block;
  };
  const Uif settings[] = {{"zlib", 6, "256K"},     {"zlib", 6, "1M"},     {"zlib", 9, "256K"},
                          {"zlib", 9, "1M"},       {"lzma", lzma_a, "256K"}, {"lzma", lzma_a, "1M"},
                          {"lzma", lzma_b, "256K"}, {"lzma", lzma_b, "1M"}};
  for (const Uif& u : settings) {
    const std::string file = folder + "/" + u.method + std::to_string(u.level) + "-" + u.block + ".uif";
    bool ok = false;
    Row row = compressor_row(std::string("UIF ") + u.method + " " + std::to_string(u.level) + ", " + u.block, file,
                             {ctl, "compress", "--method", u.method, "--level", std::to_string(u.level),
                              "--block-size", u.block, iso, file},
                             log, "/dev/null", &ok);
    row.mountable = ok;
    rows.push_back(row);
  }

  // chdman through a one-track CUE sheet beside a link to the image (it
  // takes the FILE name relative to the sheet's folder).
  {
    const std::string cue = folder + "/chd_input.cue";
    const std::string link = folder + "/chd_input.iso";
    if (::symlink(fs::absolute(iso).c_str(), link.c_str()) != 0) std::perror("symlink");
    FILE* f = std::fopen(cue.c_str(), "w");
    if (f != nullptr) {
      std::fprintf(f, "FILE \"chd_input.iso\" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n");
      std::fclose(f);
    }
    const std::string chd = folder + "/disc.chd";
    bool ok = false;
    rows.push_back(compressor_row("chdman createcd", chd, {"chdman", "createcd", "-i", cue, "-o", chd, "-f"}, log,
                                  "/dev/null", &ok));
    ::unlink(chd.c_str());
  }
  {
    const std::string xz = folder + "/disc.iso.xz";
    bool ok = false;
    rows.push_back(compressor_row("xz -T0 -6, 256K blocks", xz, {"xz", "-T0", "-6", "--block-size=262144", "-c", iso},
                                  log, xz, &ok));
    ::unlink(xz.c_str());
  }

  // Random reads of every mountable file.
  if (!daemon.start()) {
    std::fprintf(stderr, "ondrel did not start\n");
  } else if (auto client = ControlClient::connect(daemon.socket())) {
    const uint32_t sectors = uint32_t(iso_bytes / kSector);
    for (Row& row : rows) {
      if (!row.mountable) continue;
      if (!daemon.mount_first_drive(row.file, 60s)) {
        std::fprintf(stderr, "mounting %s failed\n", row.file.c_str());
        continue;
      }
      row.reads = random_reads(*client, sectors, reads);
      std::printf("reads of %-22s median %.3f ms, p99 %.3f ms  load %s\n", row.name.c_str(),
                  row.reads ? row.reads->median_ms : -1.0, row.reads ? row.reads->p99_ms : -1.0,
                  load_average().c_str());
      std::fflush(stdout);
    }
  }
  daemon.stop();

  double chd_seconds = 0;
  uint64_t chd_bytes = 0;
  for (const Row& row : rows) {
    if (row.name == "chdman createcd") {
      chd_seconds = row.seconds;
      chd_bytes = row.bytes;
    }
  }
  std::printf("\n| %-22s | %10s | %6s | %9s | %8s | %8s | %9s | %-15s |\n", "file", "MiB", "% ISO", "time s",
              "vs chd t", "vs chd B", "med ms", "load 1/5/15");
  for (const Row& row : rows) {
    const double share = iso_bytes ? 100.0 * double(row.bytes) / double(iso_bytes) : 0;
    const double time_ratio = chd_seconds > 0 ? row.seconds / chd_seconds : 0;
    const double size_ratio = chd_bytes > 0 ? double(row.bytes) / double(chd_bytes) : 0;
    char reads_text[64] = "n/a";
    if (row.reads) std::snprintf(reads_text, sizeof reads_text, "%.2f / %.2f", row.reads->median_ms, row.reads->p99_ms);
    std::printf("| %-22s | %10.1f | %6.1f | %9.1f | %8.2f | %8.3f | %9s | %-15s |\n", row.name.c_str(),
                double(row.bytes) / 1048576, share, row.seconds, time_ratio, size_ratio, reads_text, row.load.c_str());
  }
  std::printf("(\"med ms\": median / 99th percentile of a random 4 KiB READ (10) as mounted in ondrel)\n");
  bool met = false;
  for (const Row& row : rows) {
    if (row.name.rfind("UIF lzma", 0) == 0 && row.bytes > 0 && chd_bytes > 0 && row.bytes < chd_bytes &&
        row.seconds <= chd_seconds / 2 && row.reads && row.reads->p99_ms < 20.0) {
      std::printf("target met by %s\n", row.name.c_str());
      met = true;
    }
  }
  if (!met) std::printf("target not met by any LZMA setting\n");
  std::printf("load average at end: %s\n", load_average().c_str());
  return 0;
}

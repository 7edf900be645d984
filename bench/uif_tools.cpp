// The tray program's UIF tools on a 700 MiB disc image, each against the
// standard tool doing the same job on the same file in the same run:
//   compress   WriteUifImage, method 0, default settings   vs  gzip -6
//   decompress the decompress run's copy (ZellUIFFile read in 256 KiB pieces,
//              written out) and the whole run (verify + copy)  vs  gzip -d
//   verify     VerifyUifImage (MD5 of all but the trailer)   vs  md5sum
// The image is an ISO 9660 image of /usr/share made with xorriso, cut (or
// zero-padded) to 700 MiB, made once in /tmp and reused. Prints the times and
// the ratios (the standard tool's time over ours: above 1 means faster).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tray/app/workers/decompress_worker.h"
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/uif/uif_file_checks.h"
#include "tray/imagelib/uif/write_uif_image.h"
#include "tray/imagelib/uif/zell_uif_file.h"

namespace {

const char* const kImage = "/tmp/corv-bench-usr-share-700m.iso";
const char* const kUif = "/tmp/corv-bench-tools.uif";
const char* const kGzip = "/tmp/corv-bench-tools.gz";
const char* const kCopy = "/tmp/corv-bench-tools-copy";
constexpr uint64_t kSize = uint64_t{700} << 20;

uint64_t file_size(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 ? uint64_t(st.st_size) : 0;
}

bool ensure_image() {
  if (file_size(kImage) == kSize) return true;
  const std::string make = std::string("xorriso -as mkisofs -quiet -R -J -o ") + kImage + " /usr/share >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0 && file_size(kImage) == 0) return false;
  return truncate(kImage, off_t(kSize)) == 0;
}

double seconds_of(const std::function<bool()>& work, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool compress() {
  corv::ZellFile source, target;
  if (!source.Open(kImage, "rb") || !target.Create(kUif)) return false;
  corv::UifWriteOptions options;
  corv::InitUifWriteOptions(&options);
  return corv::WriteUifImage(&source, &target, &options);
}

// The decompress run's copy loop on its own.
bool copy_out() {
  corv::ZellUIFFile reader;
  corv::ZellFile out;
  if (!reader.Open(kUif, "rb") || !out.Create(kCopy)) return false;
  std::vector<uint8_t> buffer(corv::app::kDecompressChunk);
  for (;;) {
    const std::size_t got = reader.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    if (out.Write(buffer.data(), got) != got) return false;
  }
  return true;
}

class SilentUi final : public corv::app::DecompressUi {
 public:
  corv::app::DecompressInputs read_inputs() override { return {kUif, kCopy}; }
  bool confirm_overwrite(const std::string&) override { return true; }
  std::optional<std::string> ask_password() override { return std::nullopt; }
  void show_progress(const corv::app::ProgressDisplay&) override {}
};

bool whole_decompress_run() {
  SilentUi ui;
  corv::app::RunFields fields;
  corv::app::DecompressWorker(ui, fields).run();
  std::remove((std::string(kCopy) + ".iso").c_str());
  return fields.result.load() == 0;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one;
}

void line(const char* what, double ours, double theirs, const char* tool) {
  std::printf("%-11s ours %7.2f s   %-8s %7.2f s   ratio %s/ours %.2f\n", what, ours, tool, theirs, tool,
              ours > 0 ? theirs / ours : 0.0);
}

}  // namespace

int main() {
  if (!ensure_image()) {
    std::fprintf(stderr, "cannot make %s (needs xorriso)\n", kImage);
    return 1;
  }
  shell(std::string("cat ") + kImage + " > /dev/null");  // both sides start from a warm page cache
  std::printf("image %s, %.0f MiB; %u cores; load average at start %s\n", kImage, kSize / 1048576.0,
              unsigned(sysconf(_SC_NPROCESSORS_ONLN)), load_average().c_str());
  bool ok[7];
  const double uif_write = seconds_of(compress, &ok[0]);
  const double gzip_write = seconds_of([] { return shell(std::string("gzip -6 -c ") + kImage + " > " + kGzip); }, &ok[1]);
  const double uif_copy = seconds_of(copy_out, &ok[2]);
  const double uif_run = seconds_of(whole_decompress_run, &ok[3]);
  const double gzip_read = seconds_of([] { return shell(std::string("gzip -d -c ") + kGzip + " > " + kCopy); }, &ok[4]);
  const double uif_verify = seconds_of([] { return corv::VerifyUifImage(kUif, nullptr, nullptr); }, &ok[5]);
  const double md5 = seconds_of([] { return shell(std::string("md5sum ") + kUif + " > /dev/null"); }, &ok[6]);
  for (bool b : ok) {
    if (!b) {
      std::fprintf(stderr, "a step failed\n");
      return 1;
    }
  }
  std::printf("sizes: UIF %.1f MB, gzip %.1f MB\n", file_size(kUif) / 1e6, file_size(kGzip) / 1e6);
  line("compress", uif_write, gzip_write, "gzip -6");
  line("decompress", uif_copy, gzip_read, "gzip -d");
  line("(whole run)", uif_run, gzip_read, "gzip -d");
  line("verify", uif_verify, md5, "md5sum");
  std::remove(kUif);
  std::remove(kGzip);
  std::remove(kCopy);
  return 0;
}

// UIF compression (method 0, default settings) of a 700 MiB disc image
// against `gzip -6` on one core, side by side in one run. The image is an
// ISO 9660 image of /usr/share made with xorriso, cut (or zero-padded) to
// 700 MiB: text, man pages, pictures, already-compressed files. It is made
// once in /tmp and reused. Prints both times, the speed ratio and the sizes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tray/containers/uif/file_write_target.h"
#include "tray/containers/uif/uif_format_writer.h"

namespace {

// Same image path as bench/uif_tools.cpp, so either bench reuses the image the other made.
const char* const kImage = "/tmp/corv-bench-usr-share-700m.iso";
const char* const kUifOut = "/tmp/corv-bench-out.uif";
const char* const kGzipOut = "/tmp/corv-bench-out.gz";
constexpr uint64_t kSize = uint64_t{700} << 20;

// Set by the benchmark bodies and printed by main after the runs; each holds the result of the
// single iteration a benchmark is limited to.
double g_uif = 0, g_gzip = 0;          // wall time [s]
double g_uif_cpu = 0, g_gzip_cpu = 0;  // processor time, all threads [s]
uint64_t g_uif_size = 0, g_gzip_size = 0;
std::string g_load_at_start;

// User plus system time of this process (who = RUSAGE_SELF) or of its
// waited-for children (RUSAGE_CHILDREN) [s].
double cpu_seconds(int who) {
  struct rusage usage {};
  getrusage(who, &usage);
  // Seconds and microseconds are summed separately: 3 s + 250000 µs user plus 1 s + 500000 µs
  // system gives 4.75 s.
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  // The first field of /proc/loadavg, the one-minute average; empty when the file cannot be read.
  std::string one;
  in >> one;
  return one;
}

uint64_t file_size(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

bool ensure_image() {
  if (file_size(kImage) == kSize) return true;
  const std::string make = std::string("xorriso -as mkisofs -quiet -R -J -o ") + kImage + " /usr/share >/dev/null 2>&1";
  // xorriso may fail part way yet leave a file, so only a missing or empty image ends the bench;
  // truncate then brings any other image to exactly 700 MiB.
  if (std::system(make.c_str()) != 0 && file_size(kImage) == 0) return false;
  return truncate(kImage, static_cast<off_t>(kSize)) == 0;  // cut, or pad with zeros
}

// Reads the image front to back.
class FileSource final : public corv::UifWriteSource {
 public:
  // A failed open leaves fd_ at -1, which total_size reports as a failure.
  explicit FileSource(const char* path) : fd_(open(path, O_RDONLY)) {}
  ~FileSource() override {
    if (fd_ >= 0) close(fd_);
  }
  bool total_size(uint64_t* out) override {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
    *out = static_cast<uint64_t>(st.st_size);
    return true;
  }
  // Loops over short reads and retries interrupted ones; false on a read error or when the file
  // ends before `length` bytes are in.
  bool read_next(uint8_t* out, size_t length) override {
    size_t done = 0;
    while (done < length) {
      const ssize_t n = read(fd_, out + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }

 private:
  int fd_;
};

void BM_UifWriteMethod0(benchmark::State& state) {
  for (auto _ : state) {
    const double cpu_start = cpu_seconds(RUSAGE_SELF);
    // The clock covers opening both files and closing the output, as gzip's clock covers its whole
    // command.
    const auto start = std::chrono::steady_clock::now();
    FileSource source(kImage);
    auto target = corv::FileWriteTarget::create(kUifOut);
    if (!target) {
      state.SkipWithError("cannot create the output");
      return;
    }
    const corv::UifWriteResult result = corv::write_uif_container(source, *target, {});
    // The size is read before reset destroys the target, and reset comes before the clock stops,
    // so finishing the file is timed.
    g_uif_size = target->size();
    target.reset();
    g_uif = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // RUSAGE_SELF counts every thread of this process, so this is the writer's processor time over
    // all its threads.
    g_uif_cpu = cpu_seconds(RUSAGE_SELF) - cpu_start;
    if (result != corv::UifWriteResult::kOk) {
      state.SkipWithError("the writer failed");
      return;
    }
    state.SetIterationTime(g_uif);
  }
  // With the image size as bytes processed, the report also shows throughput.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Gzip6(benchmark::State& state) {
  for (auto _ : state) {
    // RUSAGE_CHILDREN grows only once a child has been waited for; std::system waits for the
    // shell, so gzip's time is counted by the second reading.
    const double cpu_start = cpu_seconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system((std::string("gzip -6 -c ") + kImage + " > " + kGzipOut).c_str());
    g_gzip = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_gzip_cpu = cpu_seconds(RUSAGE_CHILDREN) - cpu_start;
    if (status != 0) {
      state.SkipWithError("gzip failed");
      return;
    }
    g_gzip_size = file_size(kGzipOut);
    state.SetIterationTime(g_gzip);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// One iteration each, timed by hand, since each run takes seconds and the globals keep only one
// result.
BENCHMARK(BM_Gzip6)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UifWriteMethod0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!ensure_image()) {
    std::fprintf(stderr, "cannot make %s (needs xorriso)\n", kImage);
    return 1;
  }
  // Reads the whole image once, so both benchmarks start from the page cache.
  if (std::system((std::string("cat ") + kImage + " > /dev/null").c_str()) != 0) return 1;
  g_load_at_start = load_average();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n700 MiB image: UIF method 0 %.2f s -> %.1f MB; gzip -6 %.2f s -> %.1f MB\n", g_uif,
              g_uif_size / 1e6, g_gzip, g_gzip_size / 1e6);
  // Above 1 means UIF was faster: gzip 20 s and UIF 10 s give 2.00; the ratio is 0 when UIF did
  // not run.
  std::printf("speed ratio gzip time / UIF time: %.2f (target > 1)\n", g_uif > 0 ? g_gzip / g_uif : 0.0);
  std::printf("processor time: UIF %.2f s on %u threads, gzip %.2f s; load average at start %s\n", g_uif_cpu,
              std::thread::hardware_concurrency(), g_gzip_cpu, g_load_at_start.c_str());
  // Only the outputs are removed; the image stays for the next run.
  std::remove(kUifOut);
  std::remove(kGzipOut);
  return 0;
}

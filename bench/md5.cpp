// MD5 throughput against coreutils md5sum on the same 1 GiB file, in one run.
// Prints both times and the speed ratio (md5sum time / our time; the target
// is at least 0.9). The file is made once in /tmp and reused.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/codec/md5.h"

namespace {

const char* const kPath = "/tmp/corv-bench-md5-1g.bin";
constexpr uint64_t kSize = uint64_t{1} << 30;

double g_ours = 1e9;     // best time [s]
double g_md5sum = 1e9;   // best time [s]
double g_ours_cpu = 1e9;    // best processor time [s]
double g_md5sum_cpu = 1e9;  // best processor time [s]
std::string g_our_hex, g_their_hex;

// User plus system time of this process (RUSAGE_SELF) or of its waited-for
// children (RUSAGE_CHILDREN) [s].
double cpu_seconds(int who) {
  struct rusage usage {};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool ensure_file() {
  struct stat st {};
  if (stat(kPath, &st) == 0 && static_cast<uint64_t>(st.st_size) == kSize) return true;
  FILE* f = std::fopen(kPath, "wb");
  if (f == nullptr) return false;
  std::vector<uint64_t> block(1 << 17);  // 1 MiB
  uint64_t x = 0x243F6A8885A308D3ull;
  for (uint64_t written = 0; written < kSize; written += block.size() * 8) {
    for (auto& w : block) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      w = x;
    }
    if (std::fwrite(block.data(), 8, block.size(), f) != block.size()) {
      std::fclose(f);
      return false;
    }
  }
  return std::fclose(f) == 0;
}

std::string hex(const corv::Md5Digest& d) {
  std::string s;
  char b[3];
  for (uint8_t v : d) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

// Our digest of the whole file, read in 1 MiB pieces; returns the wall time [s].
double time_ours(double* cpu, std::string* hex_digest) {
  static std::vector<uint8_t> buffer(1 << 20);
  const double cpu_start = cpu_seconds(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  const int fd = open(kPath, O_RDONLY);
  if (fd < 0) return -1;
  corv::Md5Context ctx;
  corv::md5_init(&ctx);
  ssize_t n = 0;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) corv::md5_update(&ctx, buffer.data(), size_t(n));
  close(fd);
  corv::Md5Digest digest{};
  corv::md5_final(&ctx, digest.data());
  *cpu = cpu_seconds(RUSAGE_SELF) - cpu_start;
  *hex_digest = hex(digest);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// md5sum over the same file; returns the wall time [s], or -1 on failure.
double time_md5sum(double* cpu, std::string* hex_digest) {
  const double cpu_start = cpu_seconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen((std::string("md5sum ") + kPath).c_str(), "r");
  char line[128] = {};
  const bool got = pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pipe != nullptr ? pclose(pipe) : -1;
  if (!got || status != 0) return -1;
  *cpu = cpu_seconds(RUSAGE_CHILDREN) - cpu_start;
  *hex_digest = std::string(line, 32);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs md5sum and then ours, so that both see the same load;
// the iteration time is ours, md5sum's is kept for the ratio.
void BM_Md5AgainstMd5sum(benchmark::State& state) {
  for (auto _ : state) {
    double their_cpu = 0, our_cpu = 0;
    const double theirs = time_md5sum(&their_cpu, &g_their_hex);
    const double ours = time_ours(&our_cpu, &g_our_hex);
    if (theirs < 0 || ours < 0) {
      state.SkipWithError("md5sum or the test file failed");
      return;
    }
    state.SetIterationTime(ours);
    g_md5sum = std::min(g_md5sum, theirs);
    g_ours = std::min(g_ours, ours);
    g_md5sum_cpu = std::min(g_md5sum_cpu, their_cpu);
    g_ours_cpu = std::min(g_ours_cpu, our_cpu);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
  state.counters["md5sum_best_s"] = g_md5sum;
}

BENCHMARK(BM_Md5AgainstMd5sum)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!ensure_file()) {
    std::fprintf(stderr, "cannot make %s\n", kPath);
    return 1;
  }
  // Bring the file into the page cache so both sides read from memory.
  if (std::system((std::string("cat ") + kPath + " > /dev/null").c_str()) != 0) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nMD5 of 1 GiB: ours %.3f s (%.0f MB/s), md5sum %.3f s (%.0f MB/s)\n", g_ours, kSize / g_ours / 1e6,
              g_md5sum, kSize / g_md5sum / 1e6);
  std::printf("speed ratio ours/md5sum: %.2f (target >= 0.90)\n", g_md5sum / g_ours);
  std::printf("processor time: ours %.3f s, md5sum %.3f s (ratio %.2f)\n", g_ours_cpu, g_md5sum_cpu,
              g_md5sum_cpu / g_ours_cpu);
  std::printf("digests %s: %s\n", g_our_hex == g_their_hex ? "agree" : "DIFFER", g_our_hex.c_str());
  return g_our_hex == g_their_hex ? 0 : 1;
}

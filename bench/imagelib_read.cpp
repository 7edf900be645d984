// Read throughput of the image library against plain pread of the same file:
//  - a 700 MB BIN/CUE data track read as the 2048-byte stream of ZellCUEFile;
//  - a 2048-byte image read as the 2352-byte raw stream of ZellRAWImage (every
//    sector's sync, header, EDC and P/Q parity synthesised).
// The files are made in a fresh folder under /tmp and removed at the end. The
// ratios (stream bytes per second / pread bytes per second) are printed last.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shared/cdsector/raw_sector.h"
#include "tray/imagelib/cue/zell_cue_file.h"
#include "tray/imagelib/layout/disc_layout.h"
#include "tray/imagelib/raw/zell_raw_image.h"

namespace {

constexpr uint64_t kBinSectors = 297619;  // x 2352 bytes = 700 MB
constexpr uint64_t kIsoSectors = 131072;  // x 2048 bytes = 256 MiB
constexpr std::size_t kPiece = 64 * 1024;  // bytes per Read call of the readers

std::string g_dir, g_bin, g_cue, g_iso;

bool WriteAll(int fd, const uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= std::size_t(w);
  }
  return true;
}

// Writes `sectors` sectors of `size` bytes; fill(sector index, buffer).
template <typename Fill>
bool MakeFile(const std::string& path, uint64_t sectors, std::size_t size, Fill fill) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<uint8_t> batch(1024 * size);
  bool ok = true;
  for (uint64_t first = 0; ok && first < sectors; first += 1024) {
    const uint64_t n = std::min<uint64_t>(1024, sectors - first);
    for (uint64_t i = 0; i < n; ++i) fill(first + i, batch.data() + i * size);
    ok = WriteAll(fd, batch.data(), n * size);
  }
  return ::close(fd) == 0 && ok;
}

void FillUser(uint64_t sector, uint8_t* user) {
  for (std::size_t i = 0; i < 2048; i += 8) std::memcpy(user + i, &sector, 8);
  if (sector == 16) {  // a primary volume descriptor, as a real image has
    user[0] = 1;
    std::memcpy(user + 1, "CD001", 5);
    user[6] = 1;
  }
}

bool MakeFiles() {
  char dir[] = "/tmp/imagelib_bench_XXXXXX";
  if (::mkdtemp(dir) == nullptr) return false;
  g_dir = dir;
  g_bin = g_dir + "/track.bin";
  g_cue = g_dir + "/track.cue";
  g_iso = g_dir + "/image.iso";
  const bool bin_ok = MakeFile(g_bin, kBinSectors, 2352, [](uint64_t s, uint8_t* out) {
    uint8_t user[2048];
    FillUser(s, user);
    corv::cdsector::write_sync(out);
    corv::cdsector::write_header(out + 12, int32_t(s), 1);
    std::memcpy(out + 16, user, 2048);
    std::memset(out + 2064, 0, 288);  // EDC/ECC are not looked at by the stream
  });
  const bool iso_ok = MakeFile(g_iso, kIsoSectors, 2048, FillUser);
  FILE* cue = std::fopen(g_cue.c_str(), "wb");
  if (cue == nullptr) return false;
  std::fputs("FILE \"track.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n", cue);
  return std::fclose(cue) == 0 && bin_ok && iso_ok;
}

void RemoveFiles() {
  for (const std::string& f : {g_bin, g_cue, g_iso}) std::remove(f.c_str());
  ::rmdir(g_dir.c_str());
}

void PreadWholeFile(benchmark::State& state, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<uint8_t> buf(1 << 20);
  int64_t bytes = 0;
  for (auto _ : state) {
    off_t at = 0;
    ssize_t n;
    while ((n = ::pread(fd, buf.data(), buf.size(), at)) > 0) at += n;
    bytes += at;
    benchmark::DoNotOptimize(buf.data());
  }
  ::close(fd);
  state.SetBytesProcessed(bytes);
}

void BM_PreadBin(benchmark::State& state) { PreadWholeFile(state, g_bin); }
void BM_PreadIso(benchmark::State& state) { PreadWholeFile(state, g_iso); }

void BM_CueStream(benchmark::State& state) {
  corv::ZellCUEFile cue;
  if (!cue.Open(g_cue.c_str(), "rb")) {
    state.SkipWithError("the CUE sheet did not open");
    return;
  }
  std::vector<uint8_t> buf(kPiece);
  int64_t bytes = 0;
  for (auto _ : state) {
    cue.Seek(0, corv::kSeekStart);
    std::size_t n;
    while ((n = cue.Read(buf.data(), buf.size())) > 0) bytes += int64_t(n);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(bytes);
}

void BM_RawImageStream(benchmark::State& state) {
  std::vector<corv::ZELL_TRACK_STRUCTURE> e(4);
  for (int i = 0; i < 4; ++i) {
    e[i].session = 1;
    e[i].adr_control = 0x14;
    e[i].track_mode = 1;
  }
  e[0].point = 0xA0;
  e[1].point = 0xA1;
  e[2].point = 0xA2;
  e[2].set_address_frames(uint32_t(150 + kIsoSectors));
  e[3].point = 1;
  e[3].set_address_frames(150);
  e[3].length = uint32_t(kIsoSectors);
  e[3].stride = 2048;
  e[3].user_data_stored = 1;
  e[3].header_template = {0, 0, 0, 1};
  const corv::DISC_LAYOUT layout = corv::BuildDiscLayout(g_iso, "", e);
  corv::ZellRAWImage raw;
  if (raw.AttachLayout(&layout) != corv::kAttachOk) {
    state.SkipWithError("the layout was refused");
    return;
  }
  std::vector<uint8_t> buf(kPiece);
  int64_t bytes = 0;
  for (auto _ : state) {
    raw.Seek(0, corv::kSeekStart);
    std::size_t n;
    while ((n = raw.Read(buf.data(), 1, buf.size())) > 0) bytes += int64_t(n);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_PreadBin)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CueStream)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreadIso)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawImageStream)->Unit(benchmark::kMillisecond)->Iterations(2);

// Console output plus the bytes per second of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rate[r.run_name.function_name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rate;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!MakeFiles()) {
    std::fprintf(stderr, "could not make the benchmark files under /tmp\n");
    RemoveFiles();
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b) {
    if (reporter.rate.count(a) && reporter.rate.count(b) && reporter.rate[b] > 0)
      std::printf("%-18s / %-12s = %.3f\n", a, b, reporter.rate[a] / reporter.rate[b]);
  };
  ratio("BM_CueStream", "BM_PreadBin");
  ratio("BM_RawImageStream", "BM_PreadIso");
  RemoveFiles();
  return 0;
}

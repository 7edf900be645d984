// Sequential reads of a DAA image mounted in place, against the floor of
// decoding the same chunks in a loop.
//
//   BM_Read10Daa/<type>: READ (10) of 64 KiB at a time through execute_srb on
//   a drive whose image is the daemon's mount-in-place source over a DAA file,
//   one whole pass over the disc per iteration.
//
//   BM_DecodeSameChunks/<type>: the same file's chunks decoded one after the
//   other by the shared DAA decoder from memory into one fixed buffer, one
//   whole pass per iteration.
//
// Type 0 is LZMA chunks (with the x86 converter), type 1 raw deflate chunks
// through qrvn_lib. At the end the program prints, per type, the throughput
// ratio READ (10) / plain decode from the best of the repetitions, by
// wall-clock and by CPU time. The DAA files (32 MiB images, 64 KiB chunks)
// are written to /tmp/corvadel_daa_bench on first use and kept.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/best_throughput.h"
#include "bench/support/drive_reads.h"
#include "driver/image/decoded/decoded_single_track_source.h"
#include "shared/daa/daa_image.h"
#include "shared/daa/qrvn_plugin.h"
#include "tests/support/daa_fixture.h"

namespace {

constexpr uint32_t kRead = 64 * 1024;
constexpr uint32_t kChunk = 64 * 1024;
constexpr std::size_t kImageBytes = 32u << 20;

std::string daa_path(int type) { return "/tmp/corvadel_daa_bench/type" + std::to_string(type) + ".daa"; }

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool make_daa(int type) {
  mkdir("/tmp/corvadel_daa_bench", 0700);
  const std::vector<uint8_t> image = corv::testing::MakeDaaImage(kImageBytes, 11);
  const std::vector<std::vector<uint8_t>> volumes = corv::testing::BuildDaa(image, {0x110, kChunk, {type}});
  std::ofstream out(daa_path(type), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(volumes[0].data()), std::streamsize(volumes[0].size()));
  return bool(out);
}

void BM_Read10Daa(benchmark::State& state) {
  corv::bench::MountedDrive m(ondrel::create_decoded_source(ondrel::DecodedImageKind::kDaa),
                              daa_path(int(state.range(0))));
  if (!m.ok) return state.SkipWithError("the DAA image did not mount");
  corv::bench::read10_whole_passes(state, m, kRead);
}

// The DAA file in memory, opened by the shared decoder.
struct LoadedImage {
  std::vector<uint8_t> bytes;
  std::unique_ptr<corv::MemoryByteSource> source;
  corv::DaaImage image;
  bool ok = false;
  explicit LoadedImage(int type) {
    std::ifstream in(daa_path(type), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    source = std::make_unique<corv::MemoryByteSource>(bytes);
    ok = image.Open(source.get(), corv::QrvnDecoder()) == corv::DaaStatus::kOk;
  }
};

void BM_DecodeSameChunks(benchmark::State& state) {
  static std::map<int, std::unique_ptr<LoadedImage>> loaded;
  const int type = int(state.range(0));
  if (!loaded[type]) loaded[type] = std::make_unique<LoadedImage>(type);
  LoadedImage& l = *loaded[type];
  if (!l.ok) return state.SkipWithError("the DAA image could not be opened");
  std::vector<uint8_t> out(kChunk);
  const uint64_t count = l.image.Chunks().size();
  for (auto _ : state) {
    for (uint64_t i = 0; i < count; ++i) {
      if (l.image.DecodeChunks(i, 1, out.data()) == 0) return state.SkipWithError("a chunk did not decode");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(l.image.Size()));
  state.counters["bytes_per_pass"] = double(l.image.Size());
}

BENCHMARK(BM_Read10Daa)->Apply(corv::bench::whole_passes_of_kinds_0_and_1);
BENCHMARK(BM_DecodeSameChunks)->Apply(corv::bench::whole_passes_of_kinds_0_and_1);

}  // namespace

int main(int argc, char** argv) {
  if (!corv::bench::initialise_interleaved(argc, argv)) return 1;
  for (int type : {0, 1}) {
    if (!exists(daa_path(type)) && !make_daa(type)) {
      std::fprintf(stderr, "could not write %s\n", daa_path(type).c_str());
      return 1;
    }
  }
  corv::bench::BestThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int type : {0, 1}) {
    const std::string t = "/" + std::to_string(type);
    const auto read = reporter.best["BM_Read10Daa" + t];
    const auto decode = reporter.best["BM_DecodeSameChunks" + t];
    if (read.real <= 0 || decode.real <= 0) continue;
    std::printf("type %d: READ (10) %.1f MB/s, decode %.1f MB/s; ratio %.2f (wall-clock), %.2f (CPU)\n", type,
                read.real / 1e6, decode.real / 1e6, read.real / decode.real,
                decode.cpu > 0 ? read.cpu / decode.cpu : 0.0);
  }
  return 0;
}

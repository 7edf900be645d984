// Reads through the drive's command executor.
//
//   BM_Read10ThroughExecutor / BM_PreadSameBytes: READ (10) of 64 KiB at a
//   time, walking a page-cached plain image, against plain pread of the same
//   bytes. The program prints the throughput ratio (executor / pread) at the
//   end; the target is at least 0.9.
//
//   BM_SourceReadSectorsDirect: the same reads straight from the image
//   source, to tell the executor's cost from the source's.
//
//   BM_ReadCdRawSectors: READ CD with flags 0xF8 (sync, header, subheader, user
//   data, EDC/ECC) over the same 2048-byte image, so every sector's EDC and
//   ECC is generated; reports sectors per second on one core (target at least
//   150,000).
//
// The image is the file named by $CORVADEL_BENCH_IMAGE (a plain ISO image,
// kept), or else a 256 MiB image made in /tmp for the run and removed after.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/plain_image.h"
#include "bench/support/real_time_reporter.h"
#include "bench/support/drive_reads.h"
#include "bench/support/page_cache.h"

namespace {

constexpr uint32_t kSector = 2048;
constexpr uint32_t kChunk = 64 * 1024;
constexpr uint32_t kChunkSectors = kChunk / kSector;
// Sectors 0..15 read as zeros whatever the file holds; the walk starts after
// the volume descriptors.
constexpr uint32_t kFirstDataSector = 32;

struct BenchImage {
  std::string path;
  bool remove_at_exit = false;
  uint32_t sectors = 0;
  int fd = -1;
};

BenchImage& image() {
  static BenchImage img;
  return img;
}

bool prepare_image() {
  BenchImage& img = image();
  if (const char* given = std::getenv("CORVADEL_BENCH_IMAGE")) {
    img.path = given;
  } else {
    char name[] = "/tmp/corvadel_drive_read_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return false;
    ::close(fd);
    img.path = name;
    img.remove_at_exit = true;
    if (!corv::bench::make_plain_image(img.path, 256ull << 20)) return false;
  }
  const int64_t size = corv::bench::warm_page_cache(img.path);
  img.fd = ::open(img.path.c_str(), O_RDONLY);
  if (size < 0 || img.fd < 0) return false;
  img.sectors = uint32_t(size / kSector);
  return img.sectors > kFirstDataSector + kChunkSectors;
}

// A drive with the bench image mounted as the mount request does it.
corv::bench::MountedDrive mount_bench_image() {
  return corv::bench::MountedDrive(ondrel::image_source_create(image().path.c_str()), image().path);
}

// The walk in 64 KiB chunks over the data sectors.
corv::bench::ChunkWalk chunk_walk() { return {kFirstDataSector, kChunkSectors, image().sectors}; }

void BM_Read10ThroughExecutor(benchmark::State& state) {
  corv::bench::MountedDrive m = mount_bench_image();
  if (!m.ok) return state.SkipWithError("the image did not mount");
  corv::bench::read10_chunks(state, m, chunk_walk());
}

// The same reads straight from the image source, without the executor: tells
// the executor's own cost apart from the source's.
void BM_SourceReadSectorsDirect(benchmark::State& state) {
  corv::bench::MountedDrive m = mount_bench_image();
  if (!m.ok) return state.SkipWithError("the image did not mount");
  std::vector<uint8_t> data(kChunk);
  corv::bench::ChunkWalk walk = chunk_walk();
  for (auto _ : state) {
    uint32_t done = 0, bytes = 0;
    if (m.drive.image->read_sectors(0, 0x10, walk.next(), kChunkSectors, data.data(), kChunk, &done, &bytes) != 0 ||
        bytes != kChunk) {
      return state.SkipWithError("read_sectors failed");
    }
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}

void BM_PreadSameBytes(benchmark::State& state) {
  std::vector<uint8_t> data(kChunk);
  corv::bench::ChunkWalk walk = chunk_walk();
  for (auto _ : state) {
    if (::pread(image().fd, data.data(), kChunk, off_t(walk.next()) * kSector) != ssize_t(kChunk)) {
      return state.SkipWithError("pread failed");
    }
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}

void BM_ReadCdRawSectors(benchmark::State& state) {
  corv::bench::MountedDrive m = mount_bench_image();
  if (!m.ok) return state.SkipWithError("the image did not mount");
  constexpr uint32_t kRaw = 2352;
  constexpr uint32_t kPerCall = kChunk / kRaw;  // 27 whole sectors fit in 64 KiB
  std::vector<uint8_t> data(kPerCall * kRaw), sense(18);
  uint32_t lba = kFirstDataSector;
  for (auto _ : state) {
    ondrel::ScsiRequestBlock srb;
    srb.cdb[0] = ondrel::opcode::kReadCd;
    corv::store_be32(srb.cdb + 2, lba);
    srb.cdb[8] = uint8_t(kPerCall);
    srb.cdb[9] = 0xF8;
    srb.data_buffer = data.data();
    srb.data_transfer_length = uint32_t(data.size());
    srb.sense_info_buffer = sense.data();
    srb.sense_info_buffer_length = uint8_t(sense.size());
    ondrel::execute_srb(m.drive, srb);
    if (srb.srb_status != ondrel::srb_status::kSuccess || srb.data_transfer_length != data.size()) {
      return state.SkipWithError("READ CD failed");
    }
    benchmark::DoNotOptimize(data.data());
    lba += kPerCall;
    if (lba + kPerCall > image().sectors) lba = kFirstDataSector;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPerCall);
  state.SetLabel("items = sectors");
}

BENCHMARK(BM_Read10ThroughExecutor)->UseRealTime();
BENCHMARK(BM_SourceReadSectorsDirect)->UseRealTime();
BENCHMARK(BM_PreadSameBytes)->UseRealTime();
BENCHMARK(BM_ReadCdRawSectors)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!prepare_image()) {
    std::fprintf(stderr, "could not prepare the bench image %s\n", image().path.c_str());
    if (image().remove_at_exit) ::unlink(image().path.c_str());
    return 1;
  }
  std::printf("image: %s (%u sectors)\n", image().path.c_str(), image().sectors);
  corv::bench::RealTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double executor_ns = reporter.real_time("BM_Read10ThroughExecutor");
  const double pread_ns = reporter.real_time("BM_PreadSameBytes");
  if (executor_ns > 0 && pread_ns > 0) {
    std::printf("READ (10) 64 KiB throughput / pread throughput: %.3f (target >= 0.9)\n", pread_ns / executor_ns);
  }
  ::close(image().fd);
  if (image().remove_at_exit) ::unlink(image().path.c_str());
  return 0;
}

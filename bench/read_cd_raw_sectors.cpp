// READ CD of full 2352-byte sectors (sync, header, user data, EDC/ECC built)
// on a plain 2048-byte image through the layout-detecting source, as the
// executor issues it: 27 sectors (64 KiB) per call. Target: at least 150,000
// sectors per second on one core. Also the bare sector builder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/image/layout_detecting/layout_detecting_source.h"
#include "shared/cdsector/raw_sector.h"

namespace {

constexpr uint32_t kSectors = 4096;  // 8 MiB image, stays in the page cache

// A plain image with a primary volume descriptor at sector 16 and a
// terminator at 17, in a fresh temporary folder removed at the end.
struct BenchImage {
  std::string dir, path;
  BenchImage() {
    char pattern[] = "/tmp/corvbench.XXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/bench.iso";
    std::vector<uint8_t> image(std::size_t(kSectors) * 2048);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 31 + (i >> 11));
    for (int s : {16, 17}) {
      uint8_t* d = image.data() + s * 2048;
      std::memset(d, 0, 2048);
      d[0] = s == 16 ? 1 : 0xFF;
      std::memcpy(d + 1, "CD001", 5);
      d[6] = 1;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, image.data(), image.size()) != ssize_t(image.size())) std::abort();
    ::close(fd);
  }
  ~BenchImage() { std::filesystem::remove_all(dir); }
};

void BM_ReadCdRawMode1(benchmark::State& state) {
  BenchImage image;
  auto* source = new ondrel::LayoutDetectingSource();
  if (source->open(image.path.c_str()) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<uint8_t> buffer(65536);
  uint32_t lba = 0;
  int64_t sectors = 0;
  for (auto _ : state) {
    uint32_t done = 0, bytes = 0;
    if (lba + 27 > kSectors) lba = 0;
    const uint32_t type = uint32_t(state.range(0));
    if (source->read_sectors(type, 0xF8, lba, 27, buffer.data(), 65536, &done, &bytes) != 0) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
    sectors += done;
    lba += done;
  }
  state.SetItemsProcessed(sectors);
  source->release();
}
BENCHMARK(BM_ReadCdRawMode1)->Arg(0)->Arg(4)->ArgName("type");

void BM_EncodeMode1Sector(benchmark::State& state) {
  std::vector<uint8_t> user(2048);
  for (std::size_t i = 0; i < user.size(); ++i) user[i] = uint8_t(i * 7);
  uint8_t sector[2352];
  int32_t lba = 0;
  for (auto _ : state) {
    corv::cdsector::encode_mode1(sector, lba++, user.data());
    benchmark::DoNotOptimize(sector);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeMode1Sector);

}  // namespace

BENCHMARK_MAIN();

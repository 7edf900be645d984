// Imaging a disc from a virtual drive, against plain pass-through reads of
// the same sectors in the same run.
//
//   plain READ (10)  : every sector read through the device layer, 32 sectors
//                      (64 KiB) a command, nothing written
//   ISO writer       : the same sectors through the ISO writer into a file
//   plain READ CD    : every sector read raw, 27 sectors a command
//   BIN writer       : the same through the BIN/CUE writer into a file
//
// Printed: the time and throughput of each, and the ratios writer / plain
// reads (throughput; the target is at least 0.9). The passes run in
// $CORVADEL_BENCH_ROUNDS rounds (default 5) and each figure is the median
// of its rounds.
//
// The disc is a plain image of $CORVADEL_BENCH_MB MiB (default 700) made for
// the run, mounted in ondrel from this build folder ($ONDREL_BINARY overrides
// it), started on private folders under /tmp and stopped at the end; the
// outputs go to the same folder and are removed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/plain_image.h"
#include "bench/support/private_daemon.h"
#include "shared/records/endian.h"
#include "tray/app/device/cdc_commands.h"
#include "tray/app/device/device_layer.h"
#include "tray/app/imaging/image_run.h"

namespace {

using namespace std::chrono_literals;

double seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main() {
  const uint64_t mib = std::getenv("CORVADEL_BENCH_MB") ? std::strtoull(std::getenv("CORVADEL_BENCH_MB"), nullptr, 10) : 700;
  const int rounds = std::max(1, std::getenv("CORVADEL_BENCH_ROUNDS") ? std::atoi(std::getenv("CORVADEL_BENCH_ROUNDS")) : 5);
  corv::bench::PrivateDaemon daemon("/tmp/corvadel_make_image_bench_XXXXXX");
  if (!daemon.ok()) return 1;
  const std::string folder = daemon.folder();
  const std::string image = folder + "/disc.iso";
  int status = 1;
  do {
    if (!corv::bench::make_plain_image(image, mib << 20)) break;
    {
      // The volume space size, so that the ISO writer copies the whole disc.
      const int fd = ::open(image.c_str(), O_WRONLY);
      uint8_t size[8];
      corv::store_le32(size, uint32_t((mib << 20) / 2048));
      corv::store_be32(size + 4, uint32_t((mib << 20) / 2048));
      const bool written = fd >= 0 && ::pwrite(fd, size, 8, 16 * 2048 + 80) == 8;
      if (fd >= 0) ::close(fd);
      if (!written) break;
    }
    if (!daemon.start() || !daemon.mount_first_drive(image)) break;
    // A new medium is announced before its letter is assigned; wait for it.
    corv::app::DeviceLayer layer;
    std::optional<corv::app::CDC_CDROM_INFO> drive;
    for (int i = 0; i < 300 && !drive; ++i) {
      layer.shutdown();
      layer.initialise(corv::app::DeviceDiscovery{folder + "/none", folder + "/none", folder + "/run"});
      drive = corv::app::find_drive(layer.drive_list(), "1");
      if (!drive || !drive->accessible) {
        drive.reset();
        std::this_thread::sleep_for(100ms);
      }
    }
    if (!drive) break;
    corv::app::CdcCommands commands(layer, drive->handle);
    uint32_t last = 0;
    if (!commands.read_capacity(&last, nullptr)) break;
    const uint32_t sectors = last + 1;
    std::vector<uint8_t> buffer(65536);

    auto plain_user = [&] {
      for (uint32_t at = 0; at < sectors; at += 32)
        commands.read_sectors(at, std::min(32u, sectors - at), buffer.data(), buffer.size());
    };
    auto plain_raw = [&] {
      for (uint32_t at = 0; at < sectors; at += 27)
        commands.read_raw_sectors(at, std::min(27u, sectors - at), buffer.data(), buffer.size());
    };
    // The writer's time ends when its file is closed; removing the output
    // afterwards is not counted.
    auto writer = [&](corv::app::ImageFormat format, const std::string& out) {
      corv::app::ImageRun run(layer, drive->handle, nullptr);
      run.format = format;
      run.output_path = out;
      const double t = seconds([&] { corv::app::make_image(run); });
      if (run.read_result() != 0) std::fprintf(stderr, "writer failed: %u\n", run.read_result());
      ::unlink(out.c_str());
      return t;
    };
    plain_user();  // warm the daemon's page cache
    // Rounds of the four passes; each figure is the median of its rounds, so
    // that one pass disturbed by the rest of the machine does not decide it.
    std::vector<double> user_times, iso_times, raw_times, bin_times;
    for (int round = 0; round < rounds; ++round) {
      user_times.push_back(seconds(plain_user));
      iso_times.push_back(writer(corv::app::ImageFormat::kIso, folder + "/out.iso"));
      raw_times.push_back(seconds(plain_raw));
      bin_times.push_back(writer(corv::app::ImageFormat::kBinCue, folder + "/out.bin"));
      ::unlink((folder + "/out.cue").c_str());
    }
    const double t_user = median(user_times), t_iso = median(iso_times);
    const double t_raw = median(raw_times), t_bin = median(bin_times);
    const double mb_user = double(sectors) * 2048 / 1e6, mb_raw = double(sectors) * 2352 / 1e6;
    std::printf("disc: %u sectors (%.0f MB of user data), median of %d rounds\n", sectors, mb_user, rounds);
    std::printf("plain READ (10): %7.2f s %8.1f MB/s\n", t_user, mb_user / t_user);
    std::printf("ISO writer     : %7.2f s %8.1f MB/s\n", t_iso, mb_user / t_iso);
    std::printf("plain READ CD  : %7.2f s %8.1f MB/s\n", t_raw, mb_raw / t_raw);
    std::printf("BIN writer     : %7.2f s %8.1f MB/s\n", t_bin, mb_raw / t_bin);
    std::printf("ratio ISO / plain reads: %.2f (target >= 0.9)\n", t_user / t_iso);
    std::printf("ratio BIN / plain reads: %.2f (target >= 0.9)\n", t_raw / t_bin);
    status = 0;
  } while (false);
  if (status != 0) std::fprintf(stderr, "make_image bench: setup failed\n");
  return status;
}

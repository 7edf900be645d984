// Soak run of the daemon (run by hand): 15 drives and several clients that
// mount, unmount, query and read at random for a set time, every answer
// checked, the daemon's resident memory sampled as it goes.
//
//   bench_soak [--seconds N] [--clients K] [--sample-seconds S] [--warmup-seconds W]
//
// Defaults: 600 s, 6 clients, a sample every 10 s, 60 s of warm-up (at most a
// fifth of the run). The daemon is the ondrel program of this build folder
// ($ONDREL_BINARY overrides it) on private runtime and state folders under
// /tmp; it inherits this program's priority (run it under `nice`).
//
// Images: three plain images of 16 MiB with different contents, and a UIF
// file (zlib) of the first, all kept in memory for the checks. Each client
// owns every K-th drive: it alone mounts and unmounts them, so it knows what
// a read of its own drive must return (the image's bytes, or "no medium"
// right after an unmount) and what a query must say. Reads of the other
// clients' drives must return the bytes of some image at that address, or an
// error status.
//
// Output: a line per sample (time, operations, errors, resident memory of the
// daemon), then the growth of resident memory after the warm-up; the exit
// status is 1 when an answer was wrong, the daemon did not stop cleanly, or
// the growth reached 1 MiB.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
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
#include "shared/records/mount_request.h"
#include "tray/containers/uif/file_write_target.h"
#include "tray/containers/uif/uif_format_writer.h"

namespace {

using corv::host::AnswerFrame;
using corv::host::ControlClient;
using corv::host::RequestFrame;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kDrives = 15;
constexpr uint32_t kSector = 2048;
constexpr uint32_t kImageSectors = 8192;  // 16 MiB
constexpr uint32_t kFirstData = 18;       // after the volume descriptors
constexpr uint64_t kGrowthLimit = 1u << 20;

struct Options {
  int seconds = 600;
  int clients = 6;
  int sample_seconds = 10;
  int warmup_seconds = 60;
};

struct Image {
  std::string path;
  const std::vector<uint8_t>* bytes = nullptr;  // the logical bytes a drive presents
};

struct Run {
  explicit Run(std::string folder_template) : daemon(std::move(folder_template)) {}
  corv::bench::PrivateDaemon daemon;  // its folder also holds the images
  std::string socket;
  std::vector<std::vector<uint8_t>> contents;
  std::vector<Image> images;
  std::atomic<uint64_t> operations{0};
  std::atomic<uint64_t> reads{0};
  std::atomic<uint64_t> errors{0};
  std::atomic<bool> stop{false};
  std::mutex report_lock;
};

void error(Run& run, const char* what, uint32_t drive) {
  const uint64_t n = ++run.errors;
  if (n <= 20) {
    std::lock_guard<std::mutex> guard(run.report_lock);
    std::fprintf(stderr, "error: %s (drive slot %u)\n", what, drive);
  }
}

std::vector<uint8_t> make_contents(uint64_t seed) {
  std::vector<uint8_t> bytes(std::size_t(kImageSectors) * kSector);
  uint64_t x = 0x9E3779B97F4A7C15ull ^ (seed * 0xBF58476D1CE4E5B9ull);
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::memcpy(&bytes[i], &x, 8);
  }
  std::memset(&bytes[0], 0, 18 * kSector);
  std::memcpy(&bytes[16 * kSector], "\x01" "CD001" "\x01", 7);
  std::memcpy(&bytes[17 * kSector], "\xFF" "CD001" "\x01", 7);
  return bytes;
}

bool write_whole(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  return ::close(fd) == 0 && ok;
}

class VectorSource final : public corv::UifWriteSource {
 public:
  explicit VectorSource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool total_size(uint64_t* out) override {
    *out = bytes_.size();
    return true;
  }
  bool read_next(uint8_t* out, size_t length) override {
    if (length > bytes_.size() - at_) return false;
    std::memcpy(out, bytes_.data() + at_, length);
    at_ += length;
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  std::size_t at_ = 0;
};

bool write_uif(const std::string& path, const std::vector<uint8_t>& bytes) {
  auto target = corv::FileWriteTarget::create(path);
  if (!target) return false;
  VectorSource source(bytes);
  corv::UifFormatWriteParams params;
  params.threads = 1;
  return corv::write_uif_container(source, *target, params) == corv::UifWriteResult::kOk;
}

RequestFrame frame(uint32_t code, std::vector<uint8_t> input, uint32_t output) {
  RequestFrame f;
  f.control_code = code;
  f.input = std::move(input);
  f.output_capacity = output;
  return f;
}

std::vector<uint8_t> u32(uint32_t v) {
  std::vector<uint8_t> b(4);
  corv::store_le32(b.data(), v);
  return b;
}

// Resident memory of the daemon [bytes], from /proc.
uint64_t daemon_rss(const Run& run) {
  const std::string path = "/proc/" + std::to_string(run.daemon.pid()) + "/status";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  char line[256];
  uint64_t kib = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmRSS: %lu kB", &kib) == 1) break;
  }
  std::fclose(f);
  return kib * 1024;
}

// A READ (10) through the bus with the record's TargetId = slot, data in the
// system buffer after the record and the sense.
RequestFrame read_frame(uint32_t slot, uint32_t lba, uint32_t count) {
  RequestFrame f = corv::bench::read10_pass_through_frame(count * kSector, false, 0, uint8_t(slot));
  corv::bench::set_read10(f, lba, uint16_t(count));
  return f;
}

// What a drive holds as far as its owner knows: an image index, or -1.
struct OwnedDrive {
  uint32_t slot = 0;
  uint32_t id = 0;
  int image = -1;
};

void client_loop(Run& run, std::vector<OwnedDrive> own, const std::vector<uint32_t>& ids, uint64_t seed) {
  auto c = ControlClient::connect(run.socket);
  if (!c) return error(run, "no connection", 0);
  std::mt19937_64 random(seed);
  auto pick = [&](uint64_t n) { return uint64_t(random() % n); };
  while (!run.stop.load()) {
    AnswerFrame a;
    const uint64_t op = pick(100);
    if (op < 10 && !own.empty()) {  // mount one of its own drives
      OwnedDrive& d = own[pick(own.size())];
      const int image = int(pick(run.images.size()));
      if (!c->call(frame(corv::IOCTL_VDRIVE_MOUNT, corv::build_path_mount_request(d.id, run.images[image].path), 0),
                   &a, 60s) ||
          a.status != corv::STATUS_SUCCESS) {
        error(run, "mount failed", d.slot);
        d.image = -1;
      } else {
        d.image = image;
      }
    } else if (op < 16 && !own.empty()) {  // unmount
      OwnedDrive& d = own[pick(own.size())];
      if (!c->call(frame(corv::IOCTL_VDRIVE_UNMOUNT, u32(d.id), 0), &a, 60s) || a.status != corv::STATUS_SUCCESS) {
        error(run, "unmount failed", d.slot);
      }
      d.image = -1;
    } else if (op < 22 && !own.empty()) {  // query: the path the owner mounted
      const OwnedDrive& d = own[pick(own.size())];
      if (!c->call(frame(corv::IOCTL_VDRIVE_QUERY, u32(d.id), 1040), &a, 60s) || a.status != corv::STATUS_SUCCESS) {
        error(run, "query failed", d.slot);
      } else {
        const auto info = corv::decode_drive_info(a.output.data(), a.output.size());
        const bool right = info && info->drive_id == d.id &&
                           (d.image < 0 ? !info->path.has_value()
                                        : info->path.has_value() && *info->path == run.images[d.image].path);
        if (!right) error(run, "query answer wrong", d.slot);
      }
    } else if (op < 24) {  // list
      if (corv::bench::list_drive_ids(*c, 30s).size() != kDrives) error(run, "list answer wrong", 0);
    } else {  // read, mostly from its own drives
      const bool mine = !own.empty() && pick(4) != 0;
      const uint32_t slot = mine ? own[pick(own.size())].slot : uint32_t(pick(kDrives));
      int expected = -2;  // unknown: another client's drive
      for (const OwnedDrive& d : own) {
        if (d.slot == slot) expected = d.image;
      }
      const uint32_t count = 1 + uint32_t(pick(32));
      const uint32_t lba = kFirstData + uint32_t(pick(kImageSectors - kFirstData - count));
      if (!c->call(read_frame(slot, lba, count), &a, 60s)) {
        error(run, "no answer to a read", slot);
        ++run.operations;
        continue;
      }
      ++run.reads;
      const std::size_t header = corv::pass_through_size(false) + corv::bench::kPassThroughSense;
      const bool succeeded = a.status == corv::STATUS_SUCCESS && a.output.size() >= header &&
                             corv::decode_pass_through(a.output.data(), false).scsi_status == 0;
      const auto holds = [&](int image) {
        const auto& bytes = *run.images[image].bytes;
        return a.output.size() == header + std::size_t(count) * kSector &&
               std::memcmp(a.output.data() + header, bytes.data() + std::size_t(lba) * kSector,
                           std::size_t(count) * kSector) == 0;
      };
      if (expected == -1) {
        if (succeeded) error(run, "an empty drive answered a read", slot);
      } else if (expected >= 0) {
        if (!succeeded || !holds(expected)) error(run, "read of an own drive wrong", slot);
      } else if (succeeded) {
        bool any = false;
        for (std::size_t i = 0; i < run.images.size() && !any; ++i) any = holds(int(i));
        if (!any) error(run, "read answered bytes of no image", slot);
      }
    }
    ++run.operations;
  }
  (void)ids;
}

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](int* out) {
      if (i + 1 >= argc) return false;
      *out = std::atoi(argv[++i]);
      return *out > 0;
    };
    bool ok = false;
    if (arg == "--seconds") ok = value(&o->seconds);
    if (arg == "--clients") ok = value(&o->clients);
    if (arg == "--sample-seconds") ok = value(&o->sample_seconds);
    if (arg == "--warmup-seconds") ok = value(&o->warmup_seconds);
    if (!ok) return false;
  }
  o->warmup_seconds = std::min(o->warmup_seconds, o->seconds / 5);
  return o->clients >= 1 && o->clients <= int(kDrives);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    std::fprintf(stderr, "usage: %s [--seconds N] [--clients K] [--sample-seconds S] [--warmup-seconds W]\n", argv[0]);
    return 2;
  }
  Run run("/tmp/corvadel_soak_XXXXXX");
  if (!run.daemon.ok()) return 1;
  const std::string folder = run.daemon.folder();
  run.contents.reserve(3);
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    run.contents.push_back(make_contents(seed));
    const std::string path = folder + "/image" + std::to_string(seed) + ".iso";
    if (!write_whole(path, run.contents.back())) return 1;
    run.images.push_back({path, &run.contents.back()});
  }
  const std::string uif = folder + "/image1.uif";
  if (!write_uif(uif, run.contents[0])) return 1;
  run.images.push_back({uif, &run.contents[0]});

  if (!run.daemon.start()) return 1;
  run.socket = run.daemon.socket();
  std::vector<uint32_t> ids;
  {
    auto c = ControlClient::connect(run.socket);
    AnswerFrame a;
    if (!c || !c->call(frame(corv::IOCTL_VDRIVE_SET_COUNT, u32(kDrives), 4), &a, 60s) ||
        a.status != corv::STATUS_SUCCESS || (ids = corv::bench::list_drive_ids(*c, 30s)).size() != kDrives) {
      std::fprintf(stderr, "the daemon did not make %u drives\n", kDrives);
      return 1;
    }
  }
  std::printf("soak: %d s, %d clients, %u drives, %zu images, daemon pid %d\n", options.seconds, options.clients,
              kDrives, run.images.size(), int(run.daemon.pid()));
  std::printf("%8s %12s %10s %8s %12s\n", "time_s", "operations", "reads", "errors", "rss_kib");

  std::vector<std::thread> clients;
  for (int k = 0; k < options.clients; ++k) {
    std::vector<OwnedDrive> own;
    for (uint32_t slot = uint32_t(k); slot < kDrives; slot += uint32_t(options.clients)) own.push_back({slot, ids[slot], -1});
    clients.emplace_back(client_loop, std::ref(run), own, std::cref(ids), uint64_t(k + 1) * 7919);
  }

  const auto start = Clock::now();
  uint64_t rss_at_warmup = 0, rss_max_after = 0, rss_min_after = UINT64_MAX, rss_last = 0;
  for (int t = options.sample_seconds;; t += options.sample_seconds) {
    const int now = std::min(t, options.seconds);
    std::this_thread::sleep_until(start + std::chrono::seconds(now));
    rss_last = daemon_rss(run);
    if (rss_at_warmup == 0 && now >= options.warmup_seconds) rss_at_warmup = rss_last;
    if (rss_at_warmup != 0) {
      rss_max_after = std::max(rss_max_after, rss_last);
      rss_min_after = std::min(rss_min_after, rss_last);
    }
    std::printf("%8d %12lu %10lu %8lu %12lu\n", now, (unsigned long)run.operations.load(),
                (unsigned long)run.reads.load(), (unsigned long)run.errors.load(), (unsigned long)(rss_last / 1024));
    std::fflush(stdout);
    if (now >= options.seconds) break;
  }
  run.stop = true;
  for (auto& t : clients) t.join();
  const int status = run.daemon.stop();

  const int64_t growth = int64_t(rss_last) - int64_t(rss_at_warmup);
  std::printf("operations %lu, reads %lu, errors %lu\n", (unsigned long)run.operations.load(),
              (unsigned long)run.reads.load(), (unsigned long)run.errors.load());
  std::printf("resident memory after warm-up (%d s): %lu KiB, at the end %lu KiB, growth %ld KiB "
              "(range after warm-up %lu..%lu KiB; limit %lu KiB)\n",
              options.warmup_seconds, (unsigned long)(rss_at_warmup / 1024), (unsigned long)(rss_last / 1024),
              (long)(growth / 1024), (unsigned long)(rss_min_after / 1024), (unsigned long)(rss_max_after / 1024),
              (unsigned long)(kGrowthLimit / 1024));
  std::printf("daemon exit status %d\n", status);
  const bool ok = run.errors.load() == 0 && status == 0 && growth < int64_t(kGrowthLimit);
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}

// Sequential reads of a UIF image through the drive's command executor.
//
//   BM_Read10Uif/<method>: READ (10) of 64 KiB at a time through execute_srb
//   on a drive whose image is a kind 4 source over a UIF of a real ISO image,
//   one whole pass over the disc per iteration.
//
//   BM_DecodeSameBlocks/<method>: the same file's blocks decoded one after the
//   other straight by the codec (zlib's uncompress for method 0, the LZMA86
//   decoder for method 1) from memory into one fixed buffer; raw blocks are
//   copied and zero runs cleared. One whole pass per iteration: the floor any
//   reader of the file pays.
//
// Method 0 is zlib, method 1 LZMA86. At the end the program prints, per
// method, the throughput ratio READ (10) / plain decode from the best of the
// repetitions, by wall-clock and by CPU time (the target is at least 0.8 for
// method 0). Repetitions are interleaved at random.
//
// The ISO image is $CORVADEL_BENCH_ISO, or else
// /tmp/corvadel_uif_bench/disc.iso, made by xorriso from /usr/share/fpcsrc
// and /usr/share/man when it is missing (about 300 MB). The UIF files are
// written next to the image on first use and kept for later runs (method 1
// takes some minutes to write).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/best_throughput.h"
#include "bench/support/drive_reads.h"
#include "bench/support/page_cache.h"
#include "driver/image/uif/uif_sources.h"
#include "shared/codec/lzma86.h"
#include "shared/uif/file_byte_source.h"
#include "shared/uif/uif_image.h"
#include "tray/containers/uif/file_write_target.h"
#include "tray/containers/uif/uif_format_writer.h"

extern char** environ;

namespace {

constexpr uint32_t kChunk = 64 * 1024;
constexpr int kMethods[] = {0, 1};

std::string iso_path() {
  if (const char* given = std::getenv("CORVADEL_BENCH_ISO")) return given;
  return "/tmp/corvadel_uif_bench/disc.iso";
}

std::string uif_path(int method) {
  std::string base = iso_path();
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && base.find('/', dot) == std::string::npos) base.resize(dot);
  return base + "-m" + std::to_string(method) + ".uif";
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool make_iso(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) ::mkdir(path.substr(0, slash).c_str(), 0700);
  std::printf("making %s with xorriso ...\n", path.c_str());
  std::fflush(stdout);
  return run({"xorriso", "-as", "mkisofs", "-quiet", "-V", "UIFBENCH", "-o", path, "-graft-points",
              "fpcsrc=/usr/share/fpcsrc", "man=/usr/share/man"});
}

// The ISO image read front to back for the writer.
class IsoSource final : public corv::UifWriteSource {
 public:
  explicit IsoSource(int fd) : fd_(fd) {}
  bool total_size(uint64_t* out) override {
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    if (size <= 0) return false;
    *out = uint64_t(size);
    return true;
  }
  bool read_next(uint8_t* out, size_t length) override {
    size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(fd_, out + done, length - done, position_);
      if (n <= 0) return false;
      done += size_t(n);
      position_ += n;
    }
    return true;
  }

 private:
  int fd_;
  off_t position_ = 0;
};

bool make_uif(int method) {
  const std::string path = uif_path(method);
  std::printf("writing %s ...\n", path.c_str());
  std::fflush(stdout);
  const int fd = ::open(iso_path().c_str(), O_RDONLY);
  if (fd < 0) return false;
  IsoSource source(fd);
  std::unique_ptr<corv::FileWriteTarget> target = corv::FileWriteTarget::create(path + ".part");
  bool ok = target != nullptr;
  if (ok) {
    corv::UifFormatWriteParams params;
    params.method = uint8_t(method);
    ok = corv::write_uif_container(source, *target, params) == corv::UifWriteResult::kOk && target->sync();
    target.reset();
  }
  ::close(fd);
  return ok && ::rename((path + ".part").c_str(), path.c_str()) == 0;
}

void BM_Read10Uif(benchmark::State& state) {
  const int method = int(state.range(0));
  corv::bench::MountedDrive m(ondrel::create_uif_single_track_source(), uif_path(method));
  if (!m.ok) return state.SkipWithError("the UIF image did not mount");
  corv::bench::read10_whole_passes(state, m, kChunk);
}

// The stored blocks of a UIF file, loaded into memory in stream order.
struct LoadedBlocks {
  struct Block {
    uint32_t flags = 0;
    uint64_t length = 0;  // decoded bytes: unit count x unit size
    std::vector<uint8_t> stored;
  };
  std::vector<Block> blocks;
  uint64_t covered_bytes = 0;
  size_t largest = 0;
  bool ok = false;

  explicit LoadedBlocks(int method) {
    std::unique_ptr<corv::FileByteSource> file = corv::FileByteSource::open(uif_path(method));
    if (!file) return;
    std::unique_ptr<corv::UifImage> image;
    if (corv::UifImage::open(*file, corv::UifOpenOptions{}, &image) != corv::UifStatus::kOk) return;
    const uint64_t unit = image->header().trailer.unit_size;
    for (const corv::UifBlockRecord& r : image->blocks().records()) {
      Block b;
      b.flags = r.flags;
      b.length = uint64_t(r.unit_count) * unit;
      if ((r.flags & corv::uif_block::kFlagZeroRun) == 0) {
        b.stored.resize(r.stored_size);
        if (!file->read_at(r.offset, b.stored.data(), b.stored.size())) return;
      }
      covered_bytes += b.length;
      largest = std::max<size_t>(largest, b.length + unit);
      blocks.push_back(std::move(b));
    }
    ok = true;
  }
};

void BM_DecodeSameBlocks(benchmark::State& state) {
  const int method = int(state.range(0));
  static std::map<int, std::unique_ptr<LoadedBlocks>> loaded;
  if (!loaded[method]) loaded[method] = std::make_unique<LoadedBlocks>(method);
  const LoadedBlocks& l = *loaded[method];
  if (!l.ok) return state.SkipWithError("the UIF blocks could not be loaded");
  std::vector<uint8_t> out(l.largest);
  for (auto _ : state) {
    for (const LoadedBlocks::Block& b : l.blocks) {
      if ((b.flags & corv::uif_block::kFlagZeroRun) != 0) {
        std::memset(out.data(), 0, b.length);
      } else if ((b.flags & corv::uif_block::kFlagCompressed) == 0) {
        std::memcpy(out.data(), b.stored.data(), std::min<size_t>(b.stored.size(), b.length));
      } else if (method == 0) {
        uLongf n = uLongf(out.size());
        if (::uncompress(out.data(), &n, b.stored.data(), uLong(b.stored.size())) != Z_OK) {
          return state.SkipWithError("uncompress failed");
        }
      } else {
        size_t n = out.size(), in = b.stored.size();
        if (corv::lzma86_decode(out.data(), &n, b.stored.data(), &in) != corv::CodecStatus::kOk) {
          return state.SkipWithError("LZMA86 decode failed");
        }
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(l.covered_bytes));
  state.counters["bytes_per_pass"] = double(l.covered_bytes);
}

BENCHMARK(BM_Read10Uif)->Apply(corv::bench::whole_passes_of_kinds_0_and_1);
BENCHMARK(BM_DecodeSameBlocks)->Apply(corv::bench::whole_passes_of_kinds_0_and_1);

}  // namespace

int main(int argc, char** argv) {
  if (!corv::bench::initialise_interleaved(argc, argv)) return 1;
  if (!exists(iso_path()) && !make_iso(iso_path())) {
    std::fprintf(stderr, "could not make the ISO image %s\n", iso_path().c_str());
    return 1;
  }
  for (int method : kMethods) {
    if (!exists(uif_path(method)) && !make_uif(method)) {
      std::fprintf(stderr, "could not write %s\n", uif_path(method).c_str());
      return 1;
    }
    corv::bench::warm_page_cache(uif_path(method));
  }
  std::printf("image: %s\n", iso_path().c_str());
  corv::bench::BestThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int method : kMethods) {
    const std::string m = "/" + std::to_string(method);
    const corv::bench::BestThroughputReporter::Best read10 = reporter.best["BM_Read10Uif" + m];
    const corv::bench::BestThroughputReporter::Best decode = reporter.best["BM_DecodeSameBlocks" + m];
    if (read10.real > 0 && decode.real > 0 && read10.cpu > 0 && decode.cpu > 0) {
      std::printf("method %d: READ (10) / plain decode: wall clock %.1f / %.1f MB/s = %.3f; "
                  "CPU %.1f / %.1f MB/s = %.3f%s\n",
                  method, read10.real / 1e6, decode.real / 1e6, read10.real / decode.real, read10.cpu / 1e6,
                  decode.cpu / 1e6, read10.cpu / decode.cpu, method == 0 ? " (target >= 0.8)" : "");
    }
  }
  return 0;
}

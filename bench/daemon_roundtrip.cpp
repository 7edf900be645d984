// Round trips through the daemon's control socket.
//
//   BM_ListRoundTrip: IOCTL_VDRIVE_LIST over the socket, one request at a
//   time; reports the median latency of a round trip (counter median_us).
//
//   BM_PassThroughRead10Socket / BM_DirectPassThroughRead10Socket: READ (10)
//   of 64 KiB at a time through the socket, walking a page-cached plain image:
//   the buffered form on the bus (data inside the system buffer) and the
//   direct form on the drive's own device (data in the frame's direct segment),
//   with 1 or 2 requests in flight on the connection.
//
//   BM_Read10InProcess: the same reads through execute_srb in this process.
//
// The socket benchmarks also report the daemon's CPU time per read
// (daemon_cpu_us): on a loaded machine the real time is mostly waiting for the
// daemon's thread to be scheduled, and the CPU times tell the costs apart.
//
//   BM_SocketPairFloor: a bare 64 KiB round trip between two processes, the
//   part of every socket figure that no daemon design removes.
//
// At the end the program prints the throughput ratio socket / in-process for
// both forms (the target is at least 0.5), and the best ratio the bare socket
// round trip leaves possible on this machine.
//
// The daemon is the ondrel program of this build folder ($ONDREL_BINARY
// overrides it), started on private runtime and state folders under /tmp and
// stopped at the end. The image is the file named by $CORVADEL_BENCH_IMAGE (a
// plain ISO image, kept), or else a 128 MiB image made for the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/drive_reads.h"
#include "bench/support/page_cache.h"
#include "bench/support/pass_through_reads.h"
#include "bench/support/plain_image.h"
#include "bench/support/real_time_reporter.h"
#include "bench/support/private_daemon.h"
#include "driver/core/scsi/scsi_opcodes.h"
#include "shared/control_client/control_client.h"
#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "shared/records/endian.h"

namespace {

using corv::host::AnswerFrame;
using corv::host::ControlClient;
using corv::host::RequestFrame;
using namespace std::chrono_literals;

constexpr uint32_t kSector = 2048;
constexpr uint32_t kChunk = 64 * 1024;
constexpr uint32_t kChunkSectors = kChunk / kSector;
constexpr uint32_t kFirstDataSector = 32;
constexpr uint32_t kTargetCdrom0 = 0x10000;

struct Setup {
  // The daemon on the run's private folder, which also holds a made image;
  // reset at the end, which stops it and removes the folder.
  std::unique_ptr<corv::bench::PrivateDaemon> daemon;
  std::string image;
  uint32_t sectors = 0;
  std::string socket;
};

Setup& setup() {
  static Setup s;
  return s;
}

RequestFrame list_frame() {
  RequestFrame f;
  f.control_code = corv::IOCTL_VDRIVE_LIST;
  f.output_capacity = 8 + 4 * 16;
  return f;
}

bool prepare() {
  Setup& s = setup();
  s.daemon = std::make_unique<corv::bench::PrivateDaemon>("/tmp/corvadel_daemon_bench_XXXXXX");
  if (!s.daemon->ok()) return false;
  s.socket = s.daemon->socket();
  if (const char* given = std::getenv("CORVADEL_BENCH_IMAGE")) {
    s.image = given;
  } else {
    s.image = s.daemon->folder() + "/bench.iso";
    if (!corv::bench::make_plain_image(s.image, 128ull << 20)) return false;
  }
  const int64_t size = corv::bench::warm_page_cache(s.image);
  if (size < 0) return false;
  s.sectors = uint32_t(size / kSector);
  return s.sectors > kFirstDataSector + kChunkSectors && s.daemon->start() && s.daemon->mount_first_drive(s.image);
}

// CPU time the daemon has used so far [s] (user + system, from /proc).
double daemon_cpu_seconds() {
  const std::string path = "/proc/" + std::to_string(setup().daemon->pid()) + "/stat";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  char text[1024] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  // Fields after the command name (which ends at the last ')'): state is
  // field 3; utime and stime are fields 14 and 15.
  const char* at = std::strrchr(text, ')');
  if (n == 0 || at == nullptr) return 0;
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
  return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// The walk in 64 KiB chunks over the data sectors.
corv::bench::ChunkWalk chunk_walk() { return {kFirstDataSector, kChunkSectors, setup().sectors}; }

void BM_ListRoundTrip(benchmark::State& state) {
  auto client = ControlClient::connect(setup().socket);
  if (!client) return state.SkipWithError("no connection");
  const RequestFrame frame = list_frame();
  std::vector<double> micros;
  micros.reserve(1 << 16);
  AnswerFrame answer;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!client->call(frame, &answer, 10s) || answer.status != corv::STATUS_SUCCESS) {
      return state.SkipWithError("LIST failed");
    }
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
}

// Reads through the socket with `depth` requests in flight on one connection
// (answers come back in order): depth 1 is one round trip per read; a deeper
// pipeline keeps the daemon's connection thread busy while the answer travels
// back, so the figure is the throughput the socket path can carry.
void socket_reads(benchmark::State& state, bool direct) {
  auto client = ControlClient::connect(setup().socket);
  if (!client) return state.SkipWithError("no connection");
  const int depth = int(state.range(0));
  RequestFrame frame = corv::bench::read10_pass_through_frame(kChunk, direct, direct ? kTargetCdrom0 : 0);
  const std::size_t record = corv::pass_through_size(false);
  corv::bench::ChunkWalk walk = chunk_walk();
  auto send_next = [&] {
    corv::bench::set_read10(frame, walk.next(), kChunkSectors);
    return client->send(frame);
  };
  for (int i = 1; i < depth; ++i) {
    if (!send_next()) return state.SkipWithError("send failed");
  }
  AnswerFrame answer;
  const double cpu_before = daemon_cpu_seconds();
  for (auto _ : state) {
    if (!send_next() || !client->receive(&answer, 10s) || answer.status != corv::STATUS_SUCCESS ||
        answer.output.size() < record ||
        corv::decode_pass_through(answer.output.data(), false).data_transfer_length != kChunk) {
      return state.SkipWithError("pass-through READ (10) failed");
    }
    benchmark::DoNotOptimize(answer.output.data());
  }
  for (int i = 1; i < depth; ++i) client->receive(&answer, 10s);
  state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
  // The daemon's side of each read, which the CPU column (this process only)
  // leaves out.
  state.counters["daemon_cpu_us"] = (daemon_cpu_seconds() - cpu_before) * 1e6 / double(state.iterations());
}

void BM_PassThroughRead10Socket(benchmark::State& state) { socket_reads(state, false); }
void BM_DirectPassThroughRead10Socket(benchmark::State& state) { socket_reads(state, true); }

void BM_Read10InProcess(benchmark::State& state) {
  const std::string& path = setup().image;
  corv::bench::MountedDrive m(ondrel::image_source_create(path.c_str()), path);
  if (!m.ok) return state.SkipWithError("the image did not open");
  corv::bench::read10_chunks(state, m, chunk_walk());
}

// The floor any socket design pays on this machine: a bare round trip of a
// 64-byte request and a 64 KiB answer between two processes over a Unix
// socket pair, no daemon, no image. On virtual machines a round trip across
// two processors can cost several times one on the same processor; running
// the program under `taskset -c 0` shows the other case.
void BM_SocketPairFloor(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return state.SkipWithError("socketpair");
  auto move_all = [](int fd, uint8_t* data, std::size_t size, bool write) {
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = write ? ::write(fd, data + done, size - done) : ::read(fd, data + done, size - done);
      if (n <= 0) return false;
      done += std::size_t(n);
    }
    return true;
  };
  const pid_t echo = ::fork();
  if (echo == 0) {
    ::close(fds[0]);
    std::vector<uint8_t> answer(kChunk, 0x5A);
    uint8_t request[64];
    while (move_all(fds[1], request, sizeof request, false) && move_all(fds[1], answer.data(), kChunk, true)) {
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  if (echo < 0) {
    ::close(fds[0]);
    return state.SkipWithError("fork");
  }
  std::vector<uint8_t> answer(kChunk);
  uint8_t request[64] = {};
  for (auto _ : state) {
    if (!move_all(fds[0], request, sizeof request, true) || !move_all(fds[0], answer.data(), kChunk, false)) {
      state.SkipWithError("echo failed");
      break;
    }
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(echo, &status, 0);
  state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}

BENCHMARK(BM_ListRoundTrip)->UseRealTime();
BENCHMARK(BM_SocketPairFloor)->UseRealTime();
BENCHMARK(BM_PassThroughRead10Socket)->ArgName("depth")->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(BM_DirectPassThroughRead10Socket)->ArgName("depth")->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(BM_Read10InProcess)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!prepare()) {
    std::fprintf(stderr, "could not start the daemon with the bench image (folder %s)\n",
                 setup().daemon ? setup().daemon->folder().c_str() : "");
    setup().daemon.reset();
    return 1;
  }
  std::printf("image: %s (%u sectors)\n", setup().image.c_str(), setup().sectors);
  corv::bench::RealTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double in_process_ns = reporter.real_time("BM_Read10InProcess");
  const double floor_ns = reporter.real_time("BM_SocketPairFloor");
  if (in_process_ns > 0) {
    std::printf("READ (10) 64 KiB throughput over the socket / in-process execute_srb (target >= 0.5):\n");
    for (const corv::bench::RealTimeReporter::Entry& e : reporter.entries) {
      if (e.name.find("Socket") == std::string::npos || e.name.rfind("BM_SocketPairFloor", 0) == 0) continue;
      std::printf("  %-40s %.2f\n", e.name.c_str(), in_process_ns / e.real);
    }
    if (floor_ns > 0) {
      // What no socket design can beat here: the bare 64 KiB round trip plus
      // the in-process read it carries.
      std::printf("  %-40s %.2f\n", "best possible (bare socket pair + read)",
                  in_process_ns / (floor_ns + in_process_ns));
    }
  }
  benchmark::Shutdown();
  setup().daemon.reset();
  return 0;
}

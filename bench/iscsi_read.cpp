// Reads one ISO image over iSCSI on loopback from ondrel's target and from
// Debian's tgt serving the same file as a CD LUN, with the same libiscsi
// client, and prints the figures and their ratios:
//   - sequential read of the whole image, 32 READ (10) of 64 KiB outstanding;
//   - 4 KiB READ (10) round trip with one command outstanding.
//
//   bench_iscsi_read [MIB]    image size (default 700)
//
// ondrel is the one of this build folder ($ONDREL_BINARY overrides it).
// Needs xorriso, tgtd and tgtadm (scripts/install-deps.sh), and root for tgtd.
// Without tgtd the ondrel figures are printed alone.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/private_daemon.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kBlock = 2048;
constexpr uint32_t kChunkBlocks = 32;  // 64 KiB
constexpr int kQueueDepth = 32;
constexpr int kRoundTrips = 3000;

pid_t spawn(std::vector<std::string> args, const std::string& log) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int run(const std::string& command) { return std::system(command.c_str()); }

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

iscsi_context* login(const std::string& portal, const std::string& target) {
  iscsi_context* iscsi = iscsi_create_context("iqn.2026-12.org.example:bench");
  iscsi_set_targetname(iscsi, target.c_str());
  iscsi_set_session_type(iscsi, ISCSI_SESSION_NORMAL);
  iscsi_set_header_digest(iscsi, ISCSI_HEADER_DIGEST_NONE);
  if (iscsi_full_connect_sync(iscsi, portal.c_str(), -1) != 0) {
    std::fprintf(stderr, "login to %s %s failed: %s\n", target.c_str(), portal.c_str(), iscsi_get_error(iscsi));
    iscsi_destroy_context(iscsi);
    return nullptr;
  }
  return iscsi;
}

struct Stream {
  iscsi_context* iscsi;
  int lun;
  uint32_t next = 0;
  uint32_t blocks = 0;
  int in_flight = 0;
  bool failed = false;
};

void read_done(iscsi_context*, int status, void* command_data, void* private_data) {
  auto* stream = static_cast<Stream*>(private_data);
  --stream->in_flight;
  if (status != SCSI_STATUS_GOOD) stream->failed = true;
  scsi_free_scsi_task(static_cast<scsi_task*>(command_data));
}

bool issue(Stream& s) {
  const uint32_t count = std::min(kChunkBlocks, s.blocks - s.next);
  if (iscsi_read10_task(s.iscsi, s.lun, s.next, count * kBlock, kBlock, 0, 0, 0, 0, 0, read_done, &s) == nullptr) {
    return false;
  }
  s.next += count;
  ++s.in_flight;
  return true;
}

// Seconds for the whole image, or a negative number on failure.
double sequential(iscsi_context* iscsi, int lun, uint32_t blocks) {
  Stream s{iscsi, lun, 0, blocks};
  auto service = [&] {
    pollfd fd{iscsi_get_fd(iscsi), short(iscsi_which_events(iscsi)), 0};
    return ::poll(&fd, 1, 1000) >= 0 && iscsi_service(iscsi, fd.revents) >= 0;
  };
  const auto start = Clock::now();
  bool broken = false;
  while ((s.next < s.blocks || s.in_flight > 0) && !s.failed && !broken) {
    while (s.in_flight < kQueueDepth && s.next < s.blocks && !broken) broken = !issue(s);
    if (!broken) broken = !service();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // After a failed command the others still in flight would call read_done
  // on `s` once it is gone (from the next commands' servicing): wait for
  // their answers first, 30 s at the most.
  for (int i = 0; i < 30 && s.in_flight > 0 && !broken; ++i) broken = !service();
  return s.failed || broken ? -1 : seconds;
}

// Microseconds per 4 KiB READ (10) at one command outstanding.
double round_trip(iscsi_context* iscsi, int lun, uint32_t blocks) {
  const auto start = Clock::now();
  for (int i = 0; i < kRoundTrips; ++i) {
    const uint32_t lba = uint32_t((uint64_t(i) * 7919 * 2) % (blocks - 2));
    scsi_task* task = iscsi_read10_sync(iscsi, lun, lba, 2 * kBlock, kBlock, 0, 0, 0, 0, 0);
    if (task == nullptr || task->status != SCSI_STATUS_GOOD) return -1;
    scsi_free_scsi_task(task);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRoundTrips;
}

struct Figures {
  double seconds = -1;
  double round_trip_us = -1;
};

Figures measure(const std::string& portal, const std::string& target, int lun, uint32_t blocks) {
  Figures f;
  iscsi_context* iscsi = login(portal, target);
  if (iscsi == nullptr) return f;
  sequential(iscsi, lun, std::min<uint32_t>(blocks, 4096));  // warm the page cache and both sides
  f.seconds = sequential(iscsi, lun, blocks);
  f.round_trip_us = round_trip(iscsi, lun, blocks);
  iscsi_logout_sync(iscsi);
  iscsi_destroy_context(iscsi);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t mib = argc > 1 ? uint32_t(std::atoi(argv[1])) : 700;
  // The image, ondrel's folders and tgtd's log live in the daemon's private
  // folder, removed at the end.
  corv::bench::PrivateDaemon daemon("/tmp/bench_iscsi_XXXXXX");
  if (!daemon.ok()) return 1;
  const std::string folder = daemon.folder();
  ::signal(SIGPIPE, SIG_IGN);

  // The image: an ISO 9660 file system holding one file of incompressible bytes.
  const std::string source = folder + "/content";
  if (run("mkdir -p " + source + " && head -c " + std::to_string(mib) + "M /dev/urandom > " + source +
          "/payload && xorriso -as mkisofs -quiet -o " + folder + "/disc.iso " + source + " 2>/dev/null") != 0) {
    std::fprintf(stderr, "cannot make the image\n");
    return 1;
  }
  const std::string iso = folder + "/disc.iso";
  std::ifstream size_probe(iso, std::ios::ate | std::ios::binary);
  const uint32_t blocks = uint32_t(uint64_t(size_probe.tellg()) / kBlock);

  // ondrel on private folders, its target on a port the system picks.
  std::string portal;
  if (daemon.start({"--iscsi", "127.0.0.1:0"})) {
    for (int i = 0; i < 300 && portal.empty(); ++i) {
      std::smatch match;
      const std::string text = slurp(daemon.log_path());
      if (std::regex_search(text, match, std::regex("iSCSI target on (127\\.0\\.0\\.1:[0-9]+)"))) portal = match[1];
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (portal.empty() || !daemon.mount_first_drive(iso)) {
    std::fprintf(stderr, "ondrel did not come up: %s\n", slurp(daemon.log_path()).c_str());
    return 1;
  }
  const Figures ours = measure(portal, "iqn.2026-12.org.corvadel:drive1", 0, blocks);

  // tgt serving the same file as a CD LUN (LUN 1; LUN 0 is its controller).
  const std::string tgt_portal = "127.0.0.1:3269";
  const std::string control = "-C 27";
  const pid_t tgtd = spawn({"tgtd", "-f", "-C", "27", "--iscsi", "portal=" + tgt_portal}, folder + "/tgtd.log");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string adm = "tgtadm " + control + " --lld iscsi ";
  const bool tgt_up =
      run(adm + "--op new --mode target --tid 1 -T iqn.2026-12.org.example:tgt-cd") == 0 &&
      run(adm + "--op new --mode logicalunit --tid 1 --lun 1 --device-type cd -b " + iso) == 0 &&
      run(adm + "--op bind --mode target --tid 1 -I ALL") == 0;
  Figures theirs;
  if (tgt_up) theirs = measure(tgt_portal, "iqn.2026-12.org.example:tgt-cd", 1, blocks);

  ::kill(tgtd, SIGKILL);  // tgtd does not end on SIGTERM while it serves a target
  daemon.stop();
  ::waitpid(tgtd, nullptr, 0);

  const double megabytes = double(blocks) * kBlock / 1e6;
  std::printf("image: %u MiB, %u sectors\n", mib, blocks);
  std::printf("sequential read, %d x 64 KiB outstanding:\n", kQueueDepth);
  std::printf("  ondrel  %8.1f MB/s\n", ours.seconds > 0 ? megabytes / ours.seconds : 0.0);
  if (tgt_up) {
    std::printf("  tgt     %8.1f MB/s\n", theirs.seconds > 0 ? megabytes / theirs.seconds : 0.0);
    if (ours.seconds > 0 && theirs.seconds > 0) {
      std::printf("  ratio ondrel/tgt %.2f\n", theirs.seconds / ours.seconds);
    }
  } else {
    std::printf("  tgt     not available (tgtd/tgtadm failed; root needed)\n");
  }
  std::printf("4 KiB READ (10) round trip, 1 outstanding:\n");
  std::printf("  ondrel  %8.1f us\n", ours.round_trip_us);
  if (tgt_up) {
    std::printf("  tgt     %8.1f us\n", theirs.round_trip_us);
    if (ours.round_trip_us > 0 && theirs.round_trip_us > 0) {
      std::printf("  ratio tgt/ondrel %.2f (above 1: ondrel answers sooner)\n", theirs.round_trip_us / ours.round_trip_us);
    }
  }
  return ours.seconds > 0 ? 0 : 1;
}

#include "tests/corvadelctl/piped_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/corvadelctl/processes.h"

namespace corv::cli::testing {
namespace {

constexpr std::size_t kPage = 4096;  // [bytes] the pipe's unit of room
constexpr auto kPollInterval = std::chrono::milliseconds(5);

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Child {
  pid_t pid = -1;
  std::string out_path;
};

// Forks and execs corvadelctl with standard error on `err_fd`; standard
// input /dev/null, standard output to a file, no controlling terminal.
Child spawn(const std::vector<std::string>& args, int err_fd, const std::string& scratch) {
  static int serial = 0;
  Child child;
  child.out_path = scratch + "/piped" + std::to_string(++serial) + ".out";
  std::vector<std::string> texts = {kCtlPath};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const std::string out_path = child.out_path;
  child.pid = ::fork();
  if (child.pid != 0) return child;
  // Child: only async-signal-safe calls from here.
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0) ::_exit(126);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err_fd, 2);
  ::setsid();
  ::execv(kCtlPath, argv.data());
  ::_exit(127);
}

// Appends what the pipe holds now to `into`; false at end of file.
bool read_available(int fd, std::string* into) {
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into->append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  return got < 0 && (errno == EINTR || errno == EAGAIN);
}

// Reads the pipe until the program has closed it or `deadline` passes (the
// program is then killed), and collects the exit code and standard output.
void finish(const Child& child, int read_fd, std::chrono::steady_clock::time_point deadline, std::string* err,
            PipedRun* run) {
  for (;;) {
    pollfd fd{read_fd, POLLIN, 0};
    const int ready = ::poll(&fd, 1, 50);
    if (ready > 0 && !read_available(read_fd, err)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child.pid, SIGKILL);
      break;
    }
  }
  run->exit_code = wait_or_kill(child.pid, deadline + std::chrono::seconds(5));
  run->out = slurp(child.out_path);
  ::unlink(child.out_path.c_str());
}

// The size of a file, or of all files in a folder together (outputs are
// written under temporary names the test cannot know in advance).
uint64_t file_size(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  if (!S_ISDIR(st.st_mode)) return uint64_t(st.st_size);
  uint64_t total = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += uint64_t(st.st_size);
  }
  return total;
}

}  // namespace

PipedRun run_with_stderr_on_pipe(const std::vector<std::string>& args, const std::string& scratch,
                                 std::chrono::seconds timeout) {
  PipedRun run;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return run;
  const Child child = spawn(args, fds[1], scratch);
  ::close(fds[1]);
  if (child.pid > 0) finish(child, fds[0], std::chrono::steady_clock::now() + timeout, &run.err, &run);
  ::close(fds[0]);
  return run;
}

PipedRun run_interrupted(const std::vector<std::string>& args, const std::string& scratch, std::size_t room,
                         const InterruptPoint& point, std::chrono::seconds timeout) {
  PipedRun run;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return run;
  // The smallest pipe that holds the room and a page of filler (the kernel
  // rounds up to a power of two pages).
  ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(room + kPage));
  const int capacity = ::fcntl(fds[1], F_GETPIPE_SZ);
  if (capacity < 0 || std::size_t(capacity) <= room) {
    ::close(fds[0]);
    ::close(fds[1]);
    return run;
  }
  const std::size_t filler = std::size_t(capacity) - room;
  const std::string filler_bytes(filler, '.');
  for (std::size_t written = 0; written < filler;) {
    const ssize_t n = ::write(fds[1], filler_bytes.data() + written, filler - written);
    if (n <= 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return run;
    }
    written += std::size_t(n);
  }

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const Child child = spawn(args, fds[1], scratch);
  ::close(fds[1]);
  if (child.pid < 0) {
    ::close(fds[0]);
    return run;
  }
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(child.pid, &status, WNOHANG) == child.pid) {  // ended before the point
      run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::string err;
      while (read_available(fds[0], &err)) {
      }
      run.err = err.size() > filler ? err.substr(filler) : std::string();
      run.out = slurp(child.out_path);
      ::unlink(child.out_path.c_str());
      ::close(fds[0]);
      return run;
    }
    bool reached;
    if (point.watched_file.empty()) {
      int queued = 0;
      reached = ::ioctl(fds[0], FIONREAD, &queued) == 0 && std::size_t(queued) > filler;
    } else {
      run.watched_bytes_at_interrupt = file_size(point.watched_file);
      reached = run.watched_bytes_at_interrupt >= point.watched_bytes;
    }
    if (reached) {
      ::kill(child.pid, SIGINT);
      run.interrupted = true;
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  std::string err;
  finish(child, fds[0], deadline, &err, &run);
  run.err = err.size() > filler ? err.substr(filler) : std::string();
  ::close(fds[0]);
  return run;
}

}  // namespace corv::cli::testing

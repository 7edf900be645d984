/*
 * File and process helpers for the codec tests: they write or read a whole file, and run shell
 * commands either for their exit status or for their standard output.
 */
#include "tests/codec/sample_data.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace corv::codec_test {

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int run_command(const std::string& command) {
  const int status = std::system(command.c_str());
  // -1 covers both a failed system call and a child that did not exit normally, such as one killed
  // by a signal.
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // The command's exit status is dropped; only its standard output is returned.
  pclose(pipe);
  return out;
}

}  // namespace corv::codec_test

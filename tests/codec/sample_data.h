#pragma once
// Deterministic test inputs for the codec tests, and a temporary folder that
// removes itself.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace corv::codec_test {

// A small fast generator so that inputs are the same on every run.
class Xorshift {
 public:
  explicit Xorshift(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }

 private:
  uint64_t state_;
};

inline std::vector<uint8_t> random_bytes(size_t n, uint64_t seed) {
  Xorshift rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng.next() >> 24);
  return out;
}

// Text-like runs, zero stretches and random bytes mixed, like a disc image.
inline std::vector<uint8_t> mixed_bytes(size_t n, uint64_t seed) {
  static const char kWords[] = "the quick brown fox jumps over the lazy dog; lorem ipsum dolor sit amet ";
  Xorshift rng(seed);
  std::vector<uint8_t> out;
  out.reserve(n);
  while (out.size() < n) {
    const size_t run = 1 + rng.next() % 3000;
    switch (rng.next() % 3) {
      case 0:
        for (size_t i = 0; i < run; ++i) out.push_back(static_cast<uint8_t>(kWords[(i + run) % (sizeof kWords - 1)]));
        break;
      case 1: out.insert(out.end(), run, 0); break;
      default:
        for (size_t i = 0; i < run; ++i) out.push_back(static_cast<uint8_t>(rng.next() >> 32));
    }
  }
  out.resize(n);
  return out;
}

// Machine-code-like bytes: many E8/E9 opcodes followed by small displacements.
inline std::vector<uint8_t> branchy_bytes(size_t n, uint64_t seed) {
  Xorshift rng(seed);
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t r = rng.next();
    switch (r % 8) {
      case 0: out[i] = 0xE8; break;
      case 1: out[i] = 0xE9; break;
      case 2:
      case 3: out[i] = (r >> 8) & 1 ? 0x00 : 0xFF; break;
      default: out[i] = static_cast<uint8_t>(r >> 16);
    }
  }
  return out;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corv-codec-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  bool ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::filesystem::path& path);
// Runs a shell command; returns its exit status (-1 when it could not start).
int run_command(const std::string& command);
// Standard output of a shell command.
std::string command_output(const std::string& command);

}  // namespace corv::codec_test

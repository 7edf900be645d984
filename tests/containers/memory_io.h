/*
 * MemorySource hands out its stream front to back through read_next, and it can be made to fail
 * the size query or a chosen read. It offers a track table or descriptor only when one is set.
 * MemoryTarget collects appended bytes, refuses an append that would pass its limit, and serves
 * read_at from what it holds, with a switch to fail reads. image_bytes builds deterministic mixed
 * content from a xorshift generator.
 */
#pragma once
// In-memory source and target for the UIF writer tests.
#include <cstring>
#include <vector>

#include "tray/containers/uif/uif_write_io.h"

namespace corv::containers_test {

using Bytes = std::vector<uint8_t>;

class MemorySource : public UifWriteSource {
 public:
  explicit MemorySource(Bytes stream) : stream_(std::move(stream)) {}
  bool total_size(uint64_t* out) override {
    if (fail_size) return false;
    *out = stream_.size();
    return true;
  }
  bool read_next(uint8_t* out, size_t length) override {
    // With 0, every read fails. A positive count lets that many reads succeed before they start
    // failing; for example, 2 means the third read fails. With -1 the count is never decremented.
    if (reads_before_failure == 0) return false;
    if (reads_before_failure > 0) --reads_before_failure;
    // A read past the end fails and leaves the position unchanged. It is written as a subtraction
    // so the comparison cannot overflow.
    if (length > stream_.size() - position_) return false;
    std::memcpy(out, stream_.data() + position_, length);
    position_ += length;
    return true;
  }
  bool track_table(std::vector<uint8_t>* out) override {
    // An empty table means there is no track table, and descriptor_kind 0 means there is no
    // descriptor.
    if (table.empty()) return false;
    *out = table;
    return true;
  }
  bool descriptor(uint32_t* kind, std::vector<uint8_t>* out) override {
    if (descriptor_kind == 0) return false;
    *kind = descriptor_kind;
    *out = descriptor_bytes;
    return true;
  }

  bool fail_size = false;
  int reads_before_failure = -1;  // -1: never fail
  Bytes table;
  uint32_t descriptor_kind = 0;
  Bytes descriptor_bytes;

 private:
  Bytes stream_;
  size_t position_ = 0;
};

class MemoryTarget : public UifWriteTarget {
 public:
  bool append(const uint8_t* data, size_t length) override {
    // The limit defaults to the largest size_t, so appends are refused only once a test lowers it.
    if (bytes.size() + length > limit) return false;
    bytes.insert(bytes.end(), data, data + length);
    return true;
  }
  uint64_t size() const override { return bytes.size(); }
  bool read_at(uint64_t offset, uint8_t* out, size_t length) override {
    // The offset is checked first so that the subtraction cannot wrap. A read ending exactly at
    // the last byte is allowed.
    if (fail_reads || offset > bytes.size() || length > bytes.size() - offset) return false;
    std::memcpy(out, bytes.data() + offset, length);
    return true;
  }

  Bytes bytes;
  size_t limit = static_cast<size_t>(-1);
  bool fail_reads = false;
};

// Deterministic image-like content: text, zero stretches and noise.
inline Bytes image_bytes(size_t n, uint64_t seed) {
  // Seed 0 still starts the state at 1.
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  Bytes out;
  out.reserve(n);
  while (out.size() < n) {
    // Each run is 500 to 9499 bytes of repeating text, zeros or noise. The last run is cut back to
    // n by the resize.
    const size_t run = 500 + next() % 9000;
    switch (next() % 3) {
      case 0:
        // The phrase is 23 characters without its terminator, so the index cycles through the text
        // only.
        for (size_t i = 0; i < run; ++i) out.push_back(static_cast<uint8_t>("disc image sector data "[i % 23]));
        break;
      case 1: out.insert(out.end(), run, 0); break;
      default:
        for (size_t i = 0; i < run; ++i) out.push_back(static_cast<uint8_t>(next() >> 40));
    }
  }
  out.resize(n);
  return out;
}

}  // namespace corv::containers_test

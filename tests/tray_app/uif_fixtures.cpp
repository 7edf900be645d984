/*
 * Writes small UIF images for tests by feeding an in-memory byte stream through the UIF format
 * writer into a file target, and patches written files in place. Each patch reads the whole file,
 * changes it and writes it back: one rewrites the trailer's version field, another inverts a
 * single byte.
 */
#include "tests/tray_app/uif_fixtures.h"

#include <algorithm>
#include <cstring>

#include "shared/records/endian.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/trailer.h"
#include "tests/support/disc_fixtures.h"
#include "tray/containers/uif/file_write_target.h"
#include "tray/containers/uif/uif_format_writer.h"

namespace corv::app::testing {
namespace {

// Gives the writer the vector's bytes in order. It holds a reference, so the vector must outlive
// the source.
class StreamSource final : public UifWriteSource {
 public:
  explicit StreamSource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool total_size(uint64_t* out) override {
    *out = bytes_.size();
    return true;
  }
  bool read_next(uint8_t* out, size_t length) override {
    // at_ never passes size(), so the subtraction cannot wrap. A request past the end copies
    // nothing and leaves the position unchanged.
    if (length > bytes_.size() - at_) return false;
    std::memcpy(out, bytes_.data() + at_, length);
    at_ += length;
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

}  // namespace

// The size is computed in size_t so that sectors * 2048 cannot overflow 32 bits. Each byte is the
// low byte of the xorshift state after one step, so equal sector counts always give equal bytes.
std::vector<uint8_t> pattern_stream(uint32_t sectors) {
  std::vector<uint8_t> bytes(size_t(sectors) * 2048);
  uint32_t state = 0x9E3779B9u;  // xorshift: barely compressible, so the file keeps its size
  for (uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = uint8_t(state);
  }
  return bytes;
}

bool write_uif_image(const std::string& path, const std::vector<uint8_t>& stream,
                     const std::optional<std::string>& password) {
  std::unique_ptr<FileWriteTarget> target = FileWriteTarget::create(path);
  if (!target) return false;
  StreamSource source(stream);
  UifFormatWriteParams params;
  params.threads = 1;
  // With a password, the password flag is set and DES key schedules are derived from the phrase;
  // without one, the parameters keep their defaults.
  if (password) {
    params.flags = kUifFlagPassword;
    params.password_key = des_schedules_for_phrase(*password);
  }
  // Success needs both kOk from the writer and a successful sync. Because of short-circuiting,
  // sync is never attempted after the writer fails.
  return write_uif_container(source, *target, params) == UifWriteResult::kOk && target->sync();
}

bool set_uif_version(const std::string& path, uint16_t version) {
  std::vector<uint8_t> bytes = corv::testing::read_file(path);
  // A file shorter than the trailer is refused before the offset into the trailer, which starts
  // kSize bytes from the end, is computed.
  if (bytes.size() < uif_trailer::kSize) return false;
  store_le16(bytes.data() + bytes.size() - uif_trailer::kSize + uif_trailer::kVersion.offset, version);
  return corv::testing::write_file(path, bytes);
}

bool flip_byte(const std::string& path, uint64_t offset) {
  std::vector<uint8_t> bytes = corv::testing::read_file(path);
  // An offset past the end returns false and leaves the file as it was. XOR with 0xFF inverts all
  // eight bits, so flipping the same byte twice restores it.
  if (offset >= bytes.size()) return false;
  bytes[offset] ^= 0xFF;
  return corv::testing::write_file(path, bytes);
}

}  // namespace corv::app::testing

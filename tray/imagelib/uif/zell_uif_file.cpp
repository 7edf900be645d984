/*
 * Opens a UIF container by sizing a raw file, wrapping it as a ZellRawByteSource and passing it to
 * UifImage::open. The object is handed a password callback that asks the hook. Only after a
 * successful open are the raw file, byte source and image moved into the object, so a failure
 * keeps nothing. Afterwards the object keeps its own position in the decoded stream. Read,
 * sections, block decoding and facts are forwarded to the image. The DES schedules live in the
 * object and are wiped on Close, on a refused password and on retries.
 */
#include "tray/imagelib/uif/zell_uif_file.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "shared/crypto/secure_clear.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/tag.h"
#include "tray/imagelib/uif/zell_raw_byte_source.h"

namespace corv {
namespace {

void put_le32(std::vector<uint8_t>* out, uint32_t value) {
  // Least significant byte first: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

ZellUIFFile::ZellUIFFile() = default;

// Qualified, so this class's Close runs, which also wipes the password.
ZellUIFFile::~ZellUIFFile() { ZellUIFFile::Close(); }

void ZellUIFFile::ForgetPassword() {
  password_set_ = false;
  secure_clear(&schedules_, sizeof schedules_);
}

void ZellUIFFile::SetPassword(std::string_view text) {
  schedules_ = des_schedules_for_phrase(text);
  password_set_ = true;
}

bool ZellUIFFile::Open(const char* path, const char* mode) {
  if (IsOpen()) Close();
  // Cleared so both reflect only this attempt.
  cancelled_ = 0;
  error_code_ = 0;
  std::unique_ptr<ZellRAWFile> raw(OpenRawFile(path, mode));
  if (!raw) return false;
  // The byte source keeps a reference to *raw. Moving the unique_ptr into AttachSource later
  // leaves that object in place, while a failing return destroys both.
  const uint64_t size = StreamSizeOf(*raw);
  auto bytes = std::make_unique<ZellRawByteSource>(*raw, size);

  UifOpenOptions options;
  options.password_attempts = kUifOpenPasswordAttempts;
  // The first call gets 0. A later call means the last candidate was refused, so it is wiped and
  // the hook is asked again. The hook gets the failure count passed as its pointer argument.
  options.password = [this](unsigned failed_attempts) -> std::optional<DesSchedules> {
    // Called again only after the previous candidate was refused.
    if (failed_attempts > 0) ForgetPassword();
    if (!password_set_) {
      const int answer = CallHook(kHookPassword, reinterpret_cast<void*>(uintptr_t{failed_attempts}), nullptr);
      if (answer != 0) cancelled_ = 1;
      // A hook that answers 0 but never calls SetPassword also ends the attempts.
      if (answer != 0 || !password_set_) return std::nullopt;
    }
    return schedules_;
  };
  std::unique_ptr<UifImage> image;
  const UifStatus status = UifImage::open(*bytes, options, &image);
  if (status != UifStatus::kOk) {
    // Only an unsupported version sets an error code; other failures leave it 0.
    if (status == UifStatus::kUnsupportedVersion) error_code_ = kErrorUnsupportedUifVersion;
    // Wiped so the next Open asks for a password instead of retrying the refused one.
    if (status == UifStatus::kWrongPassword) ForgetPassword();
    raw->Close();
    return false;
  }
  AttachSource(std::move(raw));
  size_ = size;
  bytes_ = std::move(bytes);
  image_ = std::move(image);
  position_ = 0;
  return true;
}

bool ZellUIFFile::IsOpen() const { return image_ != nullptr; }

void ZellUIFFile::Close() {
  // Released in the reverse of the order Open built them.
  image_.reset();
  bytes_.reset();
  ZellFile::Close();
  position_ = 0;
  ForgetPassword();
}

std::size_t ZellUIFFile::Read(void* buffer, std::size_t count) {
  if (!image_ || count == 0) return 0;
  size_t done = 0;
  // A block that cannot be read ends the copy; the caller sees a short count.
  (void)image_->read(uint64_t(position_), static_cast<uint8_t*>(buffer), count, &done);
  position_ += int64_t(done);
  return done;
}

std::size_t ZellUIFFile::Write(const void*, std::size_t) { return 0; }

int ZellUIFFile::Seek(int64_t offset, int origin) {
  const int64_t end = int64_t(StreamSize());
  int64_t target;
  switch (origin) {
    case kSeekStart: target = offset; break;
    case kSeekCurrent:
      // On overflow the target goes to the side the offset points to: position 10 with offset
      // INT64_MAX lands at the end.
      if (__builtin_add_overflow(position_, offset, &target)) target = offset < 0 ? 0 : end;
      break;
    case kSeekEnd: target = end; break;
    // An unknown origin leaves the position as it was.
    default: return 0;
  }
  // Clamping means a seek past the end stops at the end, and a negative seek stops at 0.
  if (target < 0) target = 0;
  if (target > end) target = end;
  position_ = target;
  return 0;
}

int64_t ZellUIFFile::Tell() { return position_; }

bool ZellUIFFile::ReadSection(std::string_view name, std::vector<uint8_t>* out) {
  out->clear();
  if (!image_) return false;
  if (name == kUifTagTrackTable) return image_->read_track_table(out) == UifStatus::kOk;
  if (name == kUifTagDescriptor) {
    uint32_t kind = 0;
    std::vector<uint8_t> descriptor;
    if (image_->read_descriptor(&kind, &descriptor) != UifStatus::kOk) return false;
    out->reserve(4 + descriptor.size());
    // A kind of 2 with a 10-byte descriptor gives 14 bytes: 02 00 00 00, then the descriptor.
    put_le32(out, kind);
    out->insert(out->end(), descriptor.begin(), descriptor.end());
    return true;
  }
  return false;
}

bool ZellUIFFile::DecodeBlock(size_t index, UifDecodedBlock* out) {
  return image_ && image_->decode_block(index, out) == UifStatus::kOk;
}

int64_t ZellUIFFile::FindRecord(uint64_t unit) const {
  if (!image_) return -1;
  const size_t index = image_->find_record(unit);
  // The image's kUifNoRecord sentinel becomes -1.
  return index == kUifNoRecord ? -1 : int64_t(index);
}

uint64_t ZellUIFFile::StreamSize() const { return image_ ? image_->size() : 0; }
uint16_t ZellUIFFile::ImageType() const { return image_ ? image_->header().trailer.image_type : 0; }
uint32_t ZellUIFFile::UnitSize() const { return image_ ? image_->header().trailer.unit_size : 0; }
std::size_t ZellUIFFile::RecordCount() const { return image_ ? image_->blocks().size() : 0; }
uint64_t ZellUIFFile::BlocksDecoded() const { return image_ ? image_->blocks_decoded() : 0; }

}  // namespace corv

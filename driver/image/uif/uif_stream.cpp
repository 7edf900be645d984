#include "driver/image/uif/uif_stream.h"

#include <limits>
#include <new>
#include <optional>

#include "driver/image/uif/kernel_file_byte_source.h"
#include "shared/crypto/secure_clear.h"
#include "shared/uif/key_derivation.h"

namespace ondrel {

UifStream::UifStream() = default;

UifStream::~UifStream() { close(); }

void UifStream::set_password(const char* password) {
  if (password == nullptr) return;
  password_ = corv::des_schedules_for_phrase(password);
  has_password_ = true;
}

corv::UifStatus UifStream::open(KernelFile* file, uint16_t image_type, std::vector<uint8_t>* track_table) {
  release_container();
  file_bytes_.reset(new (std::nothrow) KernelFileByteSource(file));
  if (!file_bytes_) return corv::UifStatus::kOutOfMemory;

  corv::UifOpenOptions options;
  options.image_type = image_type;
  // One candidate: the password given before open, if any. The key index
  // and the built-in keys are not consulted for a protected file.
  options.password_attempts = 1;
  options.password = [this](unsigned) -> std::optional<corv::DesSchedules> {
    if (!has_password_) return std::nullopt;
    return password_;
  };
  std::unique_ptr<corv::UifImage> image;
  corv::UifStatus status = corv::UifImage::open(*file_bytes_, options, &image);
  if (status == corv::UifStatus::kOk && image_type == corv::kUifImageTypeTrackTable) {
    status = image->read_track_table(track_table);
    if (status == corv::UifStatus::kNoSection) status = corv::UifStatus::kNoTrackTable;
  }
  if (status != corv::UifStatus::kOk) {
    image.reset();
    file_bytes_.reset();
    return status;
  }
  image_ = std::move(image);
  return corv::UifStatus::kOk;
}

void UifStream::release_container() {
  image_.reset();
  file_bytes_.reset();
}

void UifStream::close() {
  release_container();
  corv::secure_clear(&password_, sizeof password_);
  has_password_ = false;
}

int64_t UifStream::size() const {
  if (!image_) return 0;
  constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());
  return int64_t(image_->size() < kMax ? image_->size() : kMax);
}

uint32_t UifStream::read(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) {
  *bytes = 0;
  if (!image_ || offset < 0) return 1;
  size_t done = 0;
  // Why a read stopped does not matter here: the short count is the answer,
  // and the sector layer above reports it as a read error.
  const corv::UifStatus status = image_->read(uint64_t(offset), buffer, length, &done);
  static_cast<void>(status);
  *bytes = uint32_t(done);
  return 0;
}

}  // namespace ondrel

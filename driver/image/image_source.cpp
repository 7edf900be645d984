#include "driver/image/image_source.h"

#include "driver/image/file/kernel_file.h"

namespace ondrel {

ImageSource::~ImageSource() {
  // Normally shutdown has closed the file already; a source destroyed by other
  // means must not leak its descriptor.
  kfile_close(file_);
  file_ = nullptr;
}

void ImageSource::shutdown() {
  if (is_open()) close();
}

uint32_t ImageSource::open(const char* path) {
  if (path == nullptr) return 1;
  // Only the file part is closed here: the kinds that keep more state (a
  // track table, a layout) close themselves before they call this.
  if (file_ != nullptr) ImageSource::close();
  file_ = kfile_open(path, "rb");
  if (file_ == nullptr) return 1;
  path_ = path;
  kfile_seek(file_, 0, kSeekEnd);
  size_ = kfile_tell(file_);
  kfile_seek(file_, 0, kSeekSet);
  return 0;
}

void ImageSource::close() {
  kfile_close(file_);
  file_ = nullptr;
  path_.clear();
  path_.shrink_to_fit();
  size_ = 0;
}

bool ImageSource::is_open() const { return file_ != nullptr; }

uint32_t ImageSource::read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) {
  *bytes = 0;
  if (!is_open() || file_ == nullptr) return 1;
  if (kfile_seek(file_, offset, kSeekSet) != 0) return 1;
  *bytes = static_cast<uint32_t>(kfile_read(buffer, 1, length, file_));
  return 0;
}

uint32_t ImageSource::read_sectors(uint32_t, uint8_t, uint32_t, uint32_t, uint8_t*, uint32_t, uint32_t* sectors_done,
                                   uint32_t* bytes) {
  if (sectors_done != nullptr) *sectors_done = 0;
  if (bytes != nullptr) *bytes = 0;
  return 1;
}

uint32_t ImageSource::read_toc(bool, uint8_t, uint8_t, uint8_t*, uint32_t, uint32_t* out_length) {
  if (out_length != nullptr) *out_length = 0;
  return 1;
}

uint32_t ImageSource::read_capacity(uint8_t*, uint32_t) { return 1; }

uint32_t ImageSource::read_disc_info(uint8_t*, uint32_t, uint32_t* out_length) {
  if (out_length != nullptr) *out_length = 0;
  return 1;
}

uint32_t ImageSource::read_track_info(uint8_t, uint32_t, uint8_t*, uint32_t, uint32_t* out_length) {
  if (out_length != nullptr) *out_length = 0;
  return 1;
}

uint32_t ImageSource::open_table(const corv::TrackTableView&) { return 1; }

uint32_t ImageSource::set_uif_password(const char*) { return 0; }

void ImageSource::add_ref() { refs_.fetch_add(1, std::memory_order_relaxed); }

void ImageSource::release() {
  // acq_rel: the thread that frees must see every write made by the threads
  // that released before it.
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    shutdown();
    delete this;
  }
}

}  // namespace ondrel

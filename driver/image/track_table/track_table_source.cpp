/*
 * Serves an image described by a track table: adopt validates and copies the table and derives the
 * large-image flag, and open_table then opens either the one data file at the table's data path
 * (through ImageSource::open) or every file of its file list. With a file list, the files form one
 * byte space in which each file starts at its entry's base. read_bytes maps an offset onto the
 * file whose base is the last at or before it. close undoes both steps in reverse: files first,
 * then the table, then the base class.
 */
#include "driver/image/track_table/track_table_source.h"

#include <algorithm>

#include "driver/image/file/kernel_file.h"
#include "driver/image/mmc/answer_bytes.h"

namespace ondrel {

uint32_t TrackTableSource::open(const char*) { return 1; }

void TrackTableSource::close() {
  close_data_files();
  table_.reset();
  large_image_ = false;
  ImageSource::close();
}

bool TrackTableSource::is_open() const { return table_ != nullptr; }

uint32_t TrackTableSource::adopt(const corv::TrackTableView& table) {
  if (table.bytes == nullptr || table.table_length < corv::track_table::kHeaderSize) return adopt_code::kNoTable;
  // Any earlier table or file is dropped first, so a failed adoption leaves nothing half open.
  if (is_open() || file_ != nullptr) close();
  std::unique_ptr<AdoptedTrackTable> adopted;
  const uint32_t code = adopt_track_table(table, &adopted);
  if (code != adopt_code::kOk) {
    close();
    return code;
  }
  table_ = std::move(adopted);
  // Large when the lead-out LBA exceeds mmc::kMaxCdSectors.
  large_image_ = table_->lead_out_lba() > int64_t(mmc::kMaxCdSectors);
  return adopt_code::kOk;
}

uint32_t TrackTableSource::open_table(const corv::TrackTableView& table) {
  const uint32_t code = adopt(table);
  if (code != adopt_code::kOk) return code;
  // The flag adopt derived is saved here and written back after the file open, so it holds on
  // return.
  const bool large = large_image_;
  if (table_->has_file_list()) {
    const uint32_t files_code = open_data_files();
    if (files_code != 0) {
      close();
      return files_code;
    }
    large_image_ = large;
    return 0;
  }
  const std::string data_path = table_->data_path();
  const uint32_t open_code = ImageSource::open(data_path.c_str());
  if (open_code != 0) {
    close();
    return open_code;
  }
  large_image_ = large;
  return 0;
}

uint32_t TrackTableSource::open_data_files() {
  for (const AdoptedDataFile& f : table_->files) {
    KernelFile* file = kfile_open(f.path.c_str(), "rb");
    // The files opened so far stay in data_files_; the caller's close() closes them.
    if (file == nullptr) return 1;
    data_files_.push_back(file);
  }
  // The first file stands for the image (its path and descriptor); the size
  // is that of the joined byte space.
  file_ = data_files_.front();
  path_ = table_->files.front().path;
  // For example, bases 0 and 1000 with a last file of 600 bytes give a size of 1600.
  size_ = int64_t(table_->files.back().base) + data_files_.back()->size();
  return 0;
}

void TrackTableSource::close_data_files() {
  if (data_files_.empty()) return;
  // file_ is the first of them: closed here, not by the base class.
  for (KernelFile* f : data_files_) kfile_close(f);
  data_files_.clear();
  file_ = nullptr;
}

uint32_t TrackTableSource::read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) {
  if (data_files_.empty()) return ImageSource::read_bytes(offset, buffer, length, bytes);
  *bytes = 0;
  if (offset < 0) return 1;
  const std::vector<AdoptedDataFile>& files = table_->files;
  uint64_t at = uint64_t(offset);
  uint32_t done = 0;
  while (done < length) {
    // The last file whose base is at or before `at`.
    std::size_t i = files.size();
    while (i > 0 && files[i - 1].base > at) --i;
    // An offset before the first file's base yields no bytes.
    if (i == 0) break;
    --i;
    // A file reads only up to the next file's base, whatever its size now.
    uint64_t room = length - done;
    // For example, at = 500 in a file followed by one at base 1000 reads at most 500 bytes before
    // moving on.
    if (i + 1 < files.size()) room = std::min<uint64_t>(room, files[i + 1].base - at);
    if (room == 0) break;
    KernelFile* file = data_files_[i];
    kfile_seek(file, int64_t(at - files[i].base), kSeekSet);
    const std::size_t got = kfile_read(buffer + done, 1, std::size_t(room), file);
    if (got == 0) break;
    done += uint32_t(got);
    at += got;
    // A short read means the file ended before its span did, so nothing follows it.
    if (got < room) break;
  }
  *bytes = done;
  return 0;
}

}  // namespace ondrel

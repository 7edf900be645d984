#include "driver/image/uif/uif_track_table_source.h"

#include <vector>

#include "driver/image/mmc/answer_bytes.h"
#include "shared/records/endian.h"
#include "shared/uif/trailer.h"

namespace ondrel {

namespace {

// The TRACK_TABLE decoded from "blms". Its first header word is its length,
// which must lie within the decoded bytes; the entries are checked by
// adoption. Returns an adopt_code.
uint32_t view_embedded_table(const std::vector<uint8_t>& bytes, corv::TrackTableView* out) {
  if (bytes.size() < corv::track_table::kHeaderSize) return adopt_code::kNoTable;
  const uint32_t length = corv::load_le32(bytes.data() + corv::track_table::kTableLength.offset);
  if (length > bytes.size()) return adopt_code::kOutside;
  out->bytes = bytes.data();
  out->table_length = length;
  return adopt_code::kOk;
}

}  // namespace

uint32_t UifTrackTableSource::open(const char* path) {
  open_failure_ = corv::UifStatus::kOk;
  // A reopen starts from nothing but the password given for it.
  stream_.release_container();
  if (is_open() || file_ != nullptr) TrackTableSource::close();
  if (ImageSource::open(path) != 0) return fail_open(corv::UifStatus::kReadFailed);

  std::vector<uint8_t> embedded;
  const corv::UifStatus status = stream_.open(file_, corv::kUifImageTypeTrackTable, &embedded);
  if (status != corv::UifStatus::kOk) return fail_open(status);

  corv::TrackTableView view;
  uint32_t code = view_embedded_table(embedded, &view);
  if (code == adopt_code::kOk) code = open_table(view);
  if (code != adopt_code::kOk) {
    return fail_open(code == adopt_code::kNoMemory ? corv::UifStatus::kOutOfMemory
                                                   : corv::UifStatus::kSectionCorrupt);
  }
  size_ = stream_.size();
  return 0;
}

uint32_t UifTrackTableSource::fail_open(corv::UifStatus why) {
  open_failure_ = why;
  close();
  return 1;
}

uint32_t UifTrackTableSource::open_table(const corv::TrackTableView& table) {
  // Not TrackTableSource::adopt: that closes the source first, and here the
  // file and the container stay open under the table.
  if (table.bytes == nullptr || table.table_length < corv::track_table::kHeaderSize) return adopt_code::kNoTable;
  std::unique_ptr<AdoptedTrackTable> adopted;
  const uint32_t code = adopt_track_table(table, &adopted);
  if (code != adopt_code::kOk) return code;
  table_ = std::move(adopted);
  large_image_ = table_->lead_out_lba() > int64_t(mmc::kMaxCdSectors);
  return adopt_code::kOk;
}

void UifTrackTableSource::close() {
  stream_.close();
  TrackTableSource::close();
}

void UifTrackTableSource::shutdown() {
  stream_.close();
  TrackTableSource::shutdown();
}

uint32_t UifTrackTableSource::read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) {
  *bytes = 0;
  if (!is_open()) return 1;
  return stream_.read(offset, buffer, length, bytes);
}

uint32_t UifTrackTableSource::set_uif_password(const char* password) {
  stream_.set_password(password);
  return 0;
}

}  // namespace ondrel

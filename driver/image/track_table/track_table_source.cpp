#include "driver/image/track_table/track_table_source.h"

#include "driver/image/mmc/answer_bytes.h"

namespace ondrel {

uint32_t TrackTableSource::open(const char*) { return 1; }

void TrackTableSource::close() {
  table_.reset();
  large_image_ = false;
  ImageSource::close();
}

bool TrackTableSource::is_open() const { return table_ != nullptr; }

uint32_t TrackTableSource::adopt(const corv::TrackTableView& table) {
  if (table.bytes == nullptr || table.table_length < corv::track_table::kHeaderSize) return adopt_code::kNoTable;
  if (is_open() || file_ != nullptr) close();
  std::unique_ptr<AdoptedTrackTable> adopted;
  const uint32_t code = adopt_track_table(table, &adopted);
  if (code != adopt_code::kOk) {
    close();
    return code;
  }
  table_ = std::move(adopted);
  large_image_ = table_->lead_out_lba() > int64_t(mmc::kMaxCdSectors);
  return adopt_code::kOk;
}

uint32_t TrackTableSource::open_table(const corv::TrackTableView& table) {
  const uint32_t code = adopt(table);
  if (code != adopt_code::kOk) return code;
  const std::string data_path = table_->data_path();
  const bool large = large_image_;
  const uint32_t open_code = ImageSource::open(data_path.c_str());
  if (open_code != 0) {
    close();
    return open_code;
  }
  large_image_ = large;
  return 0;
}

}  // namespace ondrel

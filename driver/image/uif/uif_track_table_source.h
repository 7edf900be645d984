#pragma once
// Kind 5: a UIF container of image type 9, mounted without unpacking it. The
// disc is the track table embedded in the container ("blms"), served by the
// track-table model of kind 2; the file offsets of its entries are offsets in
// the container's decoded stream, which read_bytes delivers block by block
// with one decoded block cached. No separate data file is opened.
#include "driver/image/track_table/track_table_source.h"
#include "driver/image/uif/uif_stream.h"

namespace ondrel {

class UifTrackTableSource : public TrackTableSource {
 public:
  UifTrackTableSource() : TrackTableSource(ImageKind::kUifTrackTable) {}

  // Opens the file, the container in it and its embedded track table; size =
  // the decoded stream, large-image flag from the table. Any failure closes
  // the source and gives 1; open_failure() then says why (an embedded table
  // that cannot be adopted is kSectionCorrupt, or kOutOfMemory).
  uint32_t open(const char* path) override;
  // Frees the container state, forgets the password, drops the table and
  // closes the file.
  void close() override;
  void shutdown() override;
  uint32_t read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) override;
  // Copies and validates `table` as kind 2 does (codes of adopt_code) and
  // makes it the disc, but opens no file. On failure nothing changes.
  uint32_t open_table(const corv::TrackTableView& table) override;
  // Keeps the password's DES schedules for the next open. Always 0.
  uint32_t set_uif_password(const char* password) override;

  // Why the last open failed; kOk after a successful one.
  corv::UifStatus open_failure() const { return open_failure_; }
  bool has_password() const { return stream_.has_password(); }

 private:
  uint32_t fail_open(corv::UifStatus why);

  UifStream stream_;
  corv::UifStatus open_failure_ = corv::UifStatus::kOk;
};

}  // namespace ondrel

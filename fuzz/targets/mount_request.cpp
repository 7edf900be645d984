// A MOUNT_REQUEST as the control device receives it: the record checks, then
// for the table form the driver's adoption of the TRACK_TABLE and every
// lookup the MMC answers make in the adopted table.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "driver/image/track_table/adopted_track_table.h"
#include "shared/records/mount_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  corv::MountRequestView view;
  if (corv::parse_mount_request(data, size, &view) != corv::STATUS_SUCCESS) return 0;
  if (!view.is_table_form()) return 0;
  const uint32_t inside = view.table.entries_inside();
  for (uint32_t i = 0; i < inside && i < 64; ++i) (void)view.table.entry(i);

  std::unique_ptr<ondrel::AdoptedTrackTable> table;
  if (ondrel::adopt_track_table(view.table, &table) != ondrel::adopt_code::kOk) return 0;
  (void)table->data_path();
  (void)table->string_at_header_word(16);
  // Lookups at the edges of the disc and of every track.
  const int64_t lead_out = table->lead_out_lba();
  for (const auto& e : table->entries) {
    const int64_t start = table->lba_of(e);
    for (int64_t lba : {start - 1, start, start + int64_t(e.length) - 1, start + int64_t(e.length)}) {
      (void)table->find_track_for_read(uint32_t(lba));
      (void)table->find_track_info_by_lba(uint32_t(lba));
    }
    (void)table->find_track_info_by_number(e.point);
    (void)table->find_track_info_by_session(e.session);
  }
  (void)table->find_track_for_read(uint32_t(lead_out));
  (void)table->find_track_info_by_lba(uint32_t(lead_out - 1));
  return 0;
}

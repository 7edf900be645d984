#pragma once
// Track tables for tests: entry builders and a received table (the bytes of
// a table-form mount request and the view of its TRACK_TABLE).
#include <cstdint>
#include <string>
#include <vector>

#include "shared/records/mount_request.h"
#include "shared/records/zvx_track.h"

namespace ondrel::test {

// An ADR/POINT entry at absolute frame address `frames` (PMIN:PSEC:PFRAME).
corv::ZVX_TRACK_STRUCTURE toc_entry(uint8_t session, uint8_t adr_control, uint8_t point, uint32_t frames);
// A1/A0 entries carry a track number in PMIN.
corv::ZVX_TRACK_STRUCTURE track_number_entry(uint8_t session, uint8_t point, uint8_t track);

struct ReceivedTable {
  std::vector<uint8_t> request;  // the table-form MOUNT_REQUEST
  corv::TrackTableView view;     // its TRACK_TABLE, checked
};
ReceivedTable receive_table(const std::string& data_path, const std::string& descriptor_path,
                            const std::vector<corv::ZVX_TRACK_STRUCTURE>& entries);

}  // namespace ondrel::test

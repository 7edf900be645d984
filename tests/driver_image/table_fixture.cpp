/*
 * Builds track-table entries for tests and turns a list of them into a table-form mount request,
 * parsed back so tests get a checked view of its table.
 */
#include "tests/driver_image/table_fixture.h"

#include <gtest/gtest.h>

namespace ondrel::test {

corv::ZVX_TRACK_STRUCTURE toc_entry(uint8_t session, uint8_t adr_control, uint8_t point, uint32_t frames) {
  corv::ZVX_TRACK_STRUCTURE e;
  e.session = session;
  e.adr_control = adr_control;
  e.point = point;
  // Frames split into minutes of 4500 and seconds of 75: 11650 frames give 2:35:25.
  e.pmin = uint8_t(frames / 4500);
  e.psec = uint8_t((frames % 4500) / 75);
  e.pframe = uint8_t(frames % 75);
  return e;
}

corv::ZVX_TRACK_STRUCTURE track_number_entry(uint8_t session, uint8_t point, uint8_t track) {
  corv::ZVX_TRACK_STRUCTURE e;
  e.session = session;
  e.adr_control = 0x14;
  e.point = point;
  e.pmin = track;
  return e;
}

ReceivedTable receive_table(const std::string& data_path, const std::string& descriptor_path,
                            const std::vector<corv::ZVX_TRACK_STRUCTURE>& entries) {
  ReceivedTable t;
  t.request = corv::build_table_mount_request(1, data_path, descriptor_path, entries);
  corv::MountRequestView view;
  // A request that fails to parse fails the calling test here.
  EXPECT_EQ(corv::parse_mount_request(t.request.data(), t.request.size(), &view), corv::STATUS_SUCCESS);
  t.view = view.table;
  return t;
}

}  // namespace ondrel::test

/*
 * Decodes a mount request with parse_mount_request, checks its fixed shape, and names and compares
 * the track entries it carries. Decode copies length, form, paths and entries into a
 * DecodedRequest. Its checks are non-fatal, so a request with wrong sizes still yields its
 * entries, while one that does not parse yields an empty result. SectorLayoutName classifies an
 * entry by its presence fields and templates, and ExpectEntries uses it to compare entries with
 * ExpectedEntry rows.
 */
#include "tests/imagelib_formats/request_check.h"

#include "shared/records/mount_request.h"

namespace corv::testing {

DecodedRequest Decode(const std::vector<uint8_t>& request) {
  DecodedRequest out;
  MountRequestView view;
  if (parse_mount_request(request.data(), request.size(), &view) != STATUS_SUCCESS) {
    ADD_FAILURE() << "request does not parse";
    // The returned DecodedRequest keeps its defaults: length 0, form 0, empty paths and no
    // entries.
    return out;
  }
  out.length = view.length;
  out.form = view.form;
  out.data_path = std::string(view.table.data_path);
  out.descriptor_path = std::string(view.table.descriptor_path);
  EXPECT_EQ(view.length, request.size());
  EXPECT_EQ(view.form, 1);
  EXPECT_EQ(view.drive_id, 0u);
  EXPECT_EQ(view.table.table_length, view.length - 12);
  // The length is both paths plus 68 bytes per entry plus 78. For example, paths of 10 and 5
  // characters with 3 entries give 10 + 5 + 204 + 78 = 297, and a table_length of 285.
  EXPECT_EQ(view.length, out.data_path.size() + out.descriptor_path.size() + 68 * view.table.entry_count + 78);
  EXPECT_EQ(view.table.entries_inside(), view.table.entry_count);
  for (uint32_t i = 0; i < view.table.entries_inside(); ++i) out.entries.push_back(view.table.entry(i));
  return out;
}

std::string SectorLayoutName(const ZVX_TRACK_STRUCTURE& e) {
  const int32_t S = zvx_track::kStored, N = zvx_track::kNotStored;
  const auto& h = e.header_template;
  const auto& sh = e.subheader_template;
  const bool no_header = h[0] == 0 && h[1] == 0 && h[2] == 0 && h[3] == 0;
  // True when the 8-byte template is two equal 4-byte groups whose only nonzero byte, if any, is
  // the third, and that byte equals submode.
  const auto subheader_is = [&](uint8_t submode) {
    return sh[0] == 0 && sh[1] == 0 && sh[2] == submode && sh[3] == 0 && sh[4] == 0 && sh[5] == 0 &&
           sh[6] == submode && sh[7] == 0;
  };
  const auto parts = [&](int32_t sync, int32_t header, int32_t sub, int32_t user, int32_t edc) {
    return e.sync_stored == sync && e.header_stored == header && e.subheader_stored == sub &&
           e.user_data_stored == user && e.edc_ecc_stored == edc;
  };
  // Rules are tried in order and the first match wins. "none", "audio" and the 2352 layouts need
  // an all-zero header template; the other layouts check only h[3] against the mode in their name.
  if (parts(0, 0, 0, 0, 0) && no_header && subheader_is(0)) return "none";
  if (parts(N, N, N, S, N) && no_header && subheader_is(0)) return "audio";
  if (parts(S, S, N, S, S) && no_header && subheader_is(0)) return "mode1/2352";
  if (parts(N, N, N, S, N) && h[3] == 1 && subheader_is(0)) return "mode1/2048";
  if (parts(S, S, S, S, S) && no_header && subheader_is(0)) return "mode2/2352";
  if (parts(N, N, S, S, S) && h[3] == 2 && subheader_is(0)) return "mode2/2336";
  // mode2/2048 and mode2/2324 share their presence fields and h[3]; only the submode in the
  // subheader template tells them apart.
  if (parts(N, N, N, S, N) && h[3] == 2 && subheader_is(0x08)) return "mode2/2048";
  if (parts(N, N, N, S, N) && h[3] == 2 && subheader_is(0x28)) return "mode2/2324";
  return "?";
}

void ExpectEntries(const std::vector<ZVX_TRACK_STRUCTURE>& actual, const std::vector<ExpectedEntry>& expected) {
  // ASSERT here, so a size mismatch stops the test before actual[i] could run past the end.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const ZVX_TRACK_STRUCTURE& a = actual[i];
    const ExpectedEntry& x = expected[i];
    EXPECT_EQ(a.session, x.session);
    EXPECT_EQ(a.adr_control, x.adr_control);
    EXPECT_EQ(a.point, x.point);
    EXPECT_EQ(a.tno, 0);
    EXPECT_EQ(a.min, 0);
    EXPECT_EQ(a.sec, 0);
    EXPECT_EQ(a.frame, 0);
    EXPECT_EQ(a.zero, 0);
    EXPECT_EQ(a.pmin, x.pmin);
    EXPECT_EQ(a.psec, x.psec);
    EXPECT_EQ(a.pframe, x.pframe);
    EXPECT_EQ(a.track_mode, x.track_mode);
    EXPECT_EQ(a.length, x.length);
    EXPECT_EQ(a.file_offset, x.file_offset);
    EXPECT_EQ(a.stride, x.stride);
    EXPECT_EQ(a.main_sector_size, x.main_sector_size);
    // Compared by name, so a failure shows for example "?" against "mode1/2048" instead of raw
    // template bytes.
    EXPECT_EQ(SectorLayoutName(a), x.layout);
    EXPECT_EQ(a.start_frames, x.start_frames);
  }
}

}  // namespace corv::testing

// CDBs through execute_srb against a drive holding a mixed-mode disc (a Mode 1
// data track and two audio tracks with pregaps) mounted from a CUE sheet's
// track table, as the tray program sends it. The image is made once; each
// input gets a fresh drive with a reference on it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "driver/core/scsi/drive_context.h"
#include "driver/image/image_source.h"
#include "fuzz/support/scratch_folder.h"
#include "fuzz/support/srb_input.h"
#include "shared/records/mount_request.h"
#include "tests/support/cue_fixture.h"
#include "tests/support/fixture_disc.h"
#include "tray/imagelib/cue/build_cue_track_table.h"

namespace {

ondrel::ImageSource* mixed_mode_source() {
  const auto image = corv::testing::BuildCue(corv::testing::MixedModeDisc(), "mixed.bin");
  const std::string sheet = corv::fuzz::scratch_file("mixed.cue");
  if (!corv::fuzz::write_whole_file(corv::fuzz::scratch_file("mixed.bin"), image.bin.data(), image.bin.size()) ||
      !corv::fuzz::write_whole_file(sheet, reinterpret_cast<const uint8_t*>(image.sheet.data()),
                                    image.sheet.size())) {
    return nullptr;
  }
  const auto request = corv::BuildCueTrackTable(sheet.c_str());
  if (!request) return nullptr;
  corv::MountRequestView view;
  if (corv::parse_mount_request(request->data(), request->size(), &view) != corv::STATUS_SUCCESS) return nullptr;
  return ondrel::image_source_create_from_table(view.table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static ondrel::ImageSource* source = [] {
    ondrel::ImageSource* s = mixed_mode_source();
    if (s == nullptr) {
      std::fprintf(stderr, "the mixed-mode disc did not mount\n");
      std::abort();
    }
    return s;
  }();
  ondrel::DriveContext drive;
  source->add_ref();
  ondrel::set_drive_image(drive, source);
  ondrel::update_media_profile(drive);
  corv::fuzz::run_srb_from_input(drive, data, size);
  ondrel::set_drive_image(drive, nullptr);
  return 0;
}

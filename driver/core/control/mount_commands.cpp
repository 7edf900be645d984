// IOCTL_VDRIVE_MOUNT and IOCTL_VDRIVE_UNMOUNT.
#include <string>

#include "driver/core/control/request_buffers.h"
#include "driver/core/control/vdrive_commands.h"
#include "driver/core/persist/drive_records.h"
#include "driver/core/scsi/drive_context.h"
#include "shared/crypto/secure_clear.h"
#include "shared/records/mount_request.h"

namespace ondrel {

using corv::NTSTATUS;

namespace {

// The smallest MOUNT_REQUEST the driver reads: header and three more bytes.
constexpr std::size_t kMinimumMountRequest = 12;

// Takes the drive's image away: the drive's reference is dropped (the last
// one frees the source), the host sees the media go, and the empty record is
// saved so that a restart finds the drive empty too.
// Returns the save's status.
NTSTATUS empty_drive(DriveRecord& drive) {
  set_drive_image(drive.drive, nullptr);
  update_media_profile(drive.drive);
  return save_drive_record(drive);
}

bool is_uif_kind(const ImageSource* source) {
  return source->kind() == ImageKind::kUifSingleTrack || source->kind() == ImageKind::kUifTrackTable;
}

// Creates and opens the source a path-form request names; null on any
// failure. The source is private to this thread until it is set on the drive.
ImageSource* open_path_image(const corv::MountRequestView& view) {
  // The views point into the system buffer; the source keeps its own copies.
  const std::string path(view.path);
  ImageSource* source = image_source_create(path.c_str());
  if (source == nullptr) return nullptr;
  if (is_uif_kind(source) && view.password) {
    std::string password(*view.password);
    source->set_uif_password(password.c_str());
    corv::secure_clear(password.data(), password.size());
  }
  if (source->open(path.c_str()) != 0) {
    source->release();
    return nullptr;
  }
  return source;
}

}  // namespace

NTSTATUS vdrive_mount(BusContext& bus, corv::platform::Request& request) {
  const auto input = request_input(request);
  if (input.size() < kMinimumMountRequest) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  corv::MountRequestView view;
  const NTSTATUS parsed = corv::parse_mount_request(input.data(), input.size(), &view);
  if (parsed != corv::STATUS_SUCCESS) return finish_request(request, parsed);
  DriveRef drive = find_present_drive(bus, view.drive_id);
  if (!drive) return finish_request(request, corv::STATUS_INVALID_PARAMETER);

  // The previous image goes first, whatever happens to the new one.
  empty_drive(*drive);

  ImageSource* source =
      view.is_table_form() ? image_source_create_from_table(view.table) : open_path_image(view);
  if (source == nullptr) return finish_request(request, corv::STATUS_OPEN_FAILED);

  set_drive_image(drive->drive, source);
  update_media_profile(drive->drive);
  // Mounted either way; a failed save is what the request reports.
  return finish_request(request, save_drive_record(*drive));
}

NTSTATUS vdrive_unmount(BusContext& bus, corv::platform::Request& request) {
  DriveRef drive = drive_named_by_input(bus, request, 0);
  if (!drive) return finish_request(request, corv::STATUS_INVALID_PARAMETER);
  return finish_request(request, empty_drive(*drive));
}

}  // namespace ondrel

/*
 * Writes a UIF container from one of three sources, chosen in order: an open image object, a
 * layout description file, or a caller callback. The source is wrapped in a write-source adapter
 * and handed with the destination to write_uif_container. FormatParams copies the options into the
 * writer's parameters and derives the DES schedules when the password flag is set. Its progress
 * lambda writes the current phase into options->phase and forwards the byte counts to the caller.
 * Every outcome ends up in options->result, and the function returns true only for kUifWriteOk.
 */
#include "tray/imagelib/uif/write_uif_image.h"

#include <cstring>
#include <memory>
#include <optional>

#include "shared/crypto/secure_clear.h"
#include "shared/uif/key_derivation.h"
#include "tray/containers/uif/uif_format_writer.h"
#include "tray/imagelib/file/joined_raw_file.h"
#include "tray/imagelib/uif/layout_descriptor.h"
#include "tray/imagelib/uif/layout_mount_record.h"
#include "tray/imagelib/uif/uif_write_adapters.h"

namespace corv {
namespace {

// The password field up to its NUL, never past its 32 bytes.
std::string_view PasswordOf(const UifWriteOptions& options) {
  return std::string_view(options.password, strnlen(options.password, sizeof options.password));
}

UifFormatWriteParams FormatParams(UifWriteOptions* options) {
  UifFormatWriteParams params;
  // Only the password bit of the caller's flags reaches the writer; any other bits are dropped.
  params.flags = options->flags & kUifWriteFlagPassword;
  if ((params.flags & kUifWriteFlagPassword) != 0) {
    // Precomputed schedules win over the text password whenever use_key_schedules is nonzero.
    params.password_key =
        options->use_key_schedules != 0 ? options->key_schedules : des_schedules_for_phrase(PasswordOf(*options));
  }
  params.unit_size = options->unit_size;
  params.units_per_block = options->units_per_block;
  params.compression_level = options->compression_level;
  params.key_index = options->key_index;
  params.method = options->method;
  params.key_selector = options->key_selector;
  // The lambda holds the options pointer, so options must outlive the write. With no callback the
  // write goes on; a callback answering 0 stops it.
  params.progress = [options](UifWritePhase phase, uint64_t total, uint64_t done) {
    // Every phase other than kDigest is reported as compressing.
    options->phase = phase == UifWritePhase::kDigest ? kUifPhaseDigest : kUifPhaseCompressing;
    return options->progress == nullptr || options->progress(options->progress_context, total, done) != 0;
  };
  return params;
}

int32_t Run(UifWriteSource& source, ZellFile& destination, UifWriteOptions* options) {
  UifFormatWriteParams params = FormatParams(options);
  ImageObjectTarget target(destination);
  const UifWriteResult result = write_uif_container(source, target, params);
  // The derived key in the local params is wiped once the writer returns, on success or failure
  // alike.
  secure_clear(&params.password_key, sizeof params.password_key);
  return int32_t(result);
}

// The layout path: record, embedded table, data file, descriptor.
int32_t RunFromLayout(ZellFile& destination, UifWriteOptions* options) {
  // Bounded by the field size like the password, so an unterminated path stops at the field's end.
  const std::string layout_path(options->layout_path, strnlen(options->layout_path, sizeof options->layout_path));
  const std::optional<std::vector<uint8_t>> record = BuildLayoutMountRecord(layout_path.c_str());
  if (!record) return kUifWriteLayoutFailed;
  std::optional<EmbeddedTrackTable> embedded = TrackTableOfRecord(*record);
  if (!embedded) return kUifWriteNoTrackTable;
  // The data files of a multi-file sheet are read joined, as the table's
  // offsets count them.
  std::unique_ptr<ZellFile> data_file;
  if (embedded->data_files.size() > 1) {
    auto joined = std::make_unique<ZellJoinedFile>();
    if (!joined->OpenFiles(embedded->data_files)) return kUifWriteDataFileFailed;
    data_file = std::move(joined);
  } else {
    // With zero or one entry in data_files, the single data_path is opened instead.
    data_file = std::make_unique<ZellFile>();
    if (!data_file->Open(embedded->data_path.c_str(), "rb")) return kUifWriteDataFileFailed;
  }
  ImageObjectSource source(*data_file);
  // The table is moved into the source, so `embedded` is not used after this; the descriptor is
  // read from the layout path.
  source.Embed(std::move(embedded->table), ReadLayoutDescriptor(layout_path.c_str()));
  // data_file must stay alive while Run reads through `source`; both are locals that outlive the
  // call.
  return Run(source, destination, options);
}

}  // namespace

bool WriteUifImage(ZellFile* source, ZellFile* destination, UifWriteOptions* options) {
  // Reset first, so a value left from an earlier run never survives into this one.
  options->result = kUifWriteOk;
  options->phase = kUifPhaseCompressing;
  // A missing or closed destination fails before any source is looked at.
  if (destination == nullptr || !destination->IsOpen()) {
    options->result = kUifWriteTargetFailed;
  } else if (source != nullptr) {
    ImageObjectSource object_source(*source);
    options->result = Run(object_source, *destination, options);
  } else if (options->layout_path[0] != '\0') {
    options->result = RunFromLayout(*destination, options);
  } else if (options->source_callback != nullptr) {
    CallbackSource callback_source(options->source_callback, options->user_data);
    options->result = Run(callback_source, *destination, options);
  } else {
    options->result = kUifWriteNoSource;
  }
  return options->result == kUifWriteOk;
}

}  // namespace corv

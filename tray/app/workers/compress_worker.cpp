#include "tray/app/workers/compress_worker.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "shared/crypto/secure_clear.h"
#include "tray/app/reasons/file_reasons.h"
#include "tray/app/reasons/image_reasons.h"
#include "tray/app/workers/output_paths.h"
#include "tray/app/workers/output_safety.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/imagelib/opener/create_image_file.h"
#include "tray/imagelib/uif/write_uif_image.h"

namespace corv::app {
namespace {

// Where the writer reads from: an image object, or a layout path.
struct CompressSource {
  std::unique_ptr<ZellFile> image;  // nullptr for a multi-track image
  bool use_layout_path = false;
};

// Multi-track images (the CUE reader and every layout-based reader) are given
// to the writer by their description's path, so that it embeds their track
// table; DAA and UDIF images are read through their readers, so that the
// UIF holds the disc image inside them; everything else as the plain bytes
// of the file.
bool open_source(const std::string& path, CompressSource* out) {
  const ImageKind kind = ClassifyImage(path.c_str(), 0);
  if (IsCueFamily(kind) && kind != ImageKind::kRawCDImage) {
    out->use_layout_path = true;
    return true;
  }
  // A drive is read as its data sectors.
  if (kind == ImageKind::kDAA || kind == ImageKind::kUDIF || kind == ImageKind::kRawCDImage) {
    out->image.reset(CreateImageFile(path.c_str(), 0));
  } else {
    out->image = std::make_unique<ZellFile>();
  }
  return out->image && out->image->Open(path.c_str(), "rb");
}

}  // namespace

void CompressWorker::start(std::function<void()> on_end) {
  thread_.start([this] { run(); }, std::move(on_end));
}

void CompressWorker::run() {
  progress_ = CompressProgress{};
  detail_.clear();
  CompressInputs inputs = ui_.read_inputs();
  if (!inputs.protect) inputs.password.clear();
  fields_.result.store(compress(inputs));
  if (!inputs.password.empty()) secure_clear(inputs.password.data(), inputs.password.size());
}

int32_t CompressWorker::compress(const CompressInputs& inputs) {
  const std::vector<std::string> inputs_read = files_read_from(inputs.source);
  if (const std::optional<std::string> clash = output_clashing_with_input({inputs.target}, inputs_read)) {
    detail_ = worker_texts::output_is_input(*clash);
    return kCompressTargetIsSource;
  }
  CompressSource source;
  UifWriteOptions options;
  InitUifWriteOptions(&options);
  apply_compress_codec(inputs.codec, &options);
  const auto cant_open_source = [&] {
    detail_ = image_problem(inputs.source);
    return kCompressCantOpenSource;
  };
  // A description whose data file is missing would fail only in the writer,
  // with a less telling code: it is refused as a source that cannot open.
  if (data_file_problem(inputs.source)) return cant_open_source();
  if (!open_source(inputs.source, &source)) return cant_open_source();
  if (source.use_layout_path && !SetUifLayoutPath(&options, inputs.source.c_str())) return cant_open_source();

  if (is_existing_file(inputs.target) && !ui_.confirm_overwrite(worker_texts::overwrite_question(inputs.target))) {
    fields_.request_cancel();
    return kCompressCantCreateTarget;
  }
  StagedOutput staged(inputs.target);
  ZellFile target;
  if (!staged.reserve() || !target.Create(staged.temporary_path().c_str())) {
    detail_ = unwritable_file_reason(inputs.target, errno);
    return kCompressCantCreateTarget;
  }

  if (inputs.protect) {
    options.flags |= kUifWriteFlagPassword;
    const std::size_t length = std::min(inputs.password.size(), sizeof options.password - 1);
    std::memcpy(options.password, inputs.password.data(), length);
    options.password[length] = '\0';
  }
  options.progress = &CompressWorker::on_progress;
  options.progress_context = this;
  writer_phase_ = &options.phase;
  WriteUifImage(source.image.get(), &target, &options);
  const int write_error = errno;
  writer_phase_ = nullptr;
  options.progress = nullptr;
  secure_clear(options.password, sizeof options.password);
  secure_clear(&options.key_schedules, sizeof options.key_schedules);

  // Why the source's reader stopped (a DMG block kind it cannot decode, a
  // DAA volume that went missing), read before Close forgets it.
  const std::string reader_failure =
      source.image && source.image->FailureText() != nullptr ? source.image->FailureText() : "";
  if (source.image) source.image->Close();
  target.Close();
  // The writer ran: what it left behind is incomplete unless it succeeded,
  // and is then discarded with the staged output.
  if (options.result == kUifWriteTargetFailed) detail_ = unwritable_file_reason(inputs.target, write_error);
  if (options.result == kUifWriteSourceFailed) {
    detail_ = reader_failure.empty() ? worker_texts::source_read_stopped(inputs.source)
                                     : worker_texts::source_read_stopped(inputs.source, reader_failure);
  }
  if (options.result != kUifWriteOk) return options.result;
  if (!staged.commit()) {
    detail_ = unwritable_file_reason(inputs.target, errno);
    return kUifWriteTargetFailed;
  }
  return kUifWriteOk;
}

uint8_t CompressWorker::on_progress(void* context, uint64_t total, uint64_t processed) {
  auto* self = static_cast<CompressWorker*>(context);
  const int32_t phase = self->writer_phase_ != nullptr ? *self->writer_phase_ : 0;
  if (std::optional<ProgressDisplay> display = self->progress_.update(total, processed, phase)) {
    self->ui_.show_progress(*display);
  }
  return self->fields_.cancel_requested() ? 0 : 1;
}

}  // namespace corv::app

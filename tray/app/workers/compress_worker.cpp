#include "tray/app/workers/compress_worker.h"

#include <cstring>
#include <memory>

#include "shared/crypto/secure_clear.h"
#include "tray/app/workers/output_paths.h"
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
// table; a DAA image is read through its reader; everything else as the
// plain bytes of the file.
bool open_source(const std::string& path, CompressSource* out) {
  const ImageKind kind = ClassifyImage(path.c_str(), 0);
  if (IsCueFamily(kind) && kind != ImageKind::kRawCDImage) {
    out->use_layout_path = true;
    return true;
  }
  if (kind == ImageKind::kDAA || kind == ImageKind::kRawCDImage) {  // a drive: its data sectors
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
  CompressInputs inputs = ui_.read_inputs();
  if (!inputs.protect) inputs.password.clear();
  fields_.result.store(compress(inputs));
  if (!inputs.password.empty()) secure_clear(inputs.password.data(), inputs.password.size());
}

int32_t CompressWorker::compress(const CompressInputs& inputs) {
  CompressSource source;
  UifWriteOptions options;
  InitUifWriteOptions(&options);
  if (!open_source(inputs.source, &source)) return kCompressCantOpenSource;
  if (source.use_layout_path && !SetUifLayoutPath(&options, inputs.source.c_str())) return kCompressCantOpenSource;

  if (is_existing_file(inputs.target) && !ui_.confirm_overwrite(worker_texts::overwrite_question(inputs.target))) {
    fields_.request_cancel();
    return kCompressCantCreateTarget;
  }
  ZellFile target;
  if (!target.Create(inputs.target.c_str())) return kCompressCantCreateTarget;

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
  writer_phase_ = nullptr;
  options.progress = nullptr;
  secure_clear(options.password, sizeof options.password);
  secure_clear(&options.key_schedules, sizeof options.key_schedules);

  if (source.image) source.image->Close();
  target.Close();
  // The writer ran: what it left behind is incomplete unless it succeeded.
  if (options.result != kUifWriteOk) remove_created_file(inputs.target);
  return options.result;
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

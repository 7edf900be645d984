#include "tray/app/workers/decompress_worker.h"

#include <memory>

#include "shared/crypto/secure_clear.h"
#include "shared/uif/trailer.h"
#include "tray/app/workers/decompress_outputs.h"
#include "tray/app/workers/output_paths.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/imagelib/uif/uif_file_checks.h"
#include "tray/imagelib/uif/zell_uif_file.h"

namespace corv::app {

void DecompressWorker::start(std::function<void()> on_end) {
  thread_.start([this] { run(); }, std::move(on_end));
}

void DecompressWorker::set_result_unless_set(int32_t code) {
  int32_t expected = 0;
  fields_.result.compare_exchange_strong(expected, code);
}

void DecompressWorker::report(uint64_t total, uint64_t processed) {
  if (std::optional<ProgressDisplay> display = progress_.update(total, processed, phase_)) ui_.show_progress(*display);
}

uint8_t DecompressWorker::on_verify_progress(void* context, uint64_t total, uint64_t processed) {
  auto* self = static_cast<DecompressWorker*>(context);
  self->report(total, processed);
  return self->fields_.cancel_requested() ? 0 : 1;
}

int DecompressWorker::password_hook(ZellFile* image, int code, void* /*argument*/, void* /*result*/) {
  if (code != kHookPassword) return 0;
  if (image == nullptr || image->Kind() != ImageKind::kUIF) return 1;
  auto* self = static_cast<DecompressWorker*>(image->HookData());
  std::optional<std::string> password = self->ui_.ask_password();
  const bool given = password && !password->empty();
  if (given) static_cast<ZellUIFFile*>(image)->SetPassword(*password);
  if (password && !password->empty()) secure_clear(password->data(), password->size());
  if (!given) {
    self->set_result_unless_set(kDecompressNoPassword);
    return 1;
  }
  return 0;
}

void DecompressWorker::run() {
  progress_ = DecompressProgress{};
  created_.clear();
  fields_.result.store(0);
  const DecompressInputs inputs = ui_.read_inputs();
  auto reader = std::make_unique<ZellUIFFile>();

  uint16_t image_type = 0, version = 0;
  if (!IsUifImage(inputs.source.c_str(), &image_type, &version)) {
    fields_.result.store(kDecompressNotUif);
  } else if (version > kUifMaxVersion) {
    fields_.result.store(kDecompressUnsupportedVersion);
  } else {
    phase_ = kDecompressPhaseVerify;
    if (!VerifyUifImage(inputs.source.c_str(), &DecompressWorker::on_verify_progress, this)) {
      fields_.result.store(kDecompressVerifyFailed);
    } else {
      phase_ = kDecompressPhaseCopy;
      reader->SetHook(&DecompressWorker::password_hook, this);
      if (!reader->Open(inputs.source.c_str(), "rb")) {
        if (reader->ErrorCode() == kErrorUnsupportedUifVersion) {
          fields_.result.store(kDecompressUnsupportedVersion);
        } else {
          set_result_unless_set(kDecompressOpenFailed);
        }
      } else {
        write_outputs(*reader, inputs.output_name);
        reader->Close();
      }
    }
  }
  reader.reset();
  if (fields_.cancel_requested() || fields_.result.load() != 0) {
    for (const std::string& path : created_) remove_created_file(path);
    created_.clear();
  }
}

bool DecompressWorker::ask_before_overwriting(const std::string& path) {
  if (!is_existing_file(path) || ui_.confirm_overwrite(worker_texts::overwrite_question(path))) return true;
  fields_.request_cancel();
  fields_.result.store(kDecompressCantCreateTarget);
  return false;
}

bool DecompressWorker::write_outputs(ZellUIFFile& reader, const std::string& output_name) {
  std::optional<std::vector<uint8_t>> blss;
  if (reader.ImageType() == kUifTypeWithTrackTable) {
    std::vector<uint8_t> section;
    if (reader.ReadSection("blss", &section)) blss = std::move(section);
  }
  const std::optional<DecompressOutputs> outputs = plan_decompress_outputs(output_name, reader.ImageType(), blss);
  if (!outputs) {
    set_result_unless_set(kDecompressUnknownKind);
    return false;
  }
  for (const DescriptorFile& descriptor : outputs->descriptors) {
    if (!ask_before_overwriting(descriptor.path)) return false;
    ZellFile file;
    if (!file.Create(descriptor.path.c_str())) continue;  // skipped without an error
    created_.push_back(descriptor.path);
    const bool written = file.Write(descriptor.bytes.data(), descriptor.bytes.size()) == descriptor.bytes.size();
    file.Close();
    if (!written) {
      fields_.result.store(kDecompressCopyFailed);
      return false;
    }
  }
  if (!ask_before_overwriting(outputs->data_path)) return false;
  ZellFile data_file;
  if (!data_file.Create(outputs->data_path.c_str())) {
    fields_.result.store(kDecompressCantCreateTarget);
    return false;
  }
  created_.push_back(outputs->data_path);
  copy_stream(reader, data_file);
  data_file.Close();
  return fields_.result.load() == 0;
}

void DecompressWorker::copy_stream(ZellUIFFile& reader, ZellFile& data_file) {
  reader.Seek(0, kSeekEnd);
  const uint64_t length = uint64_t(reader.Tell());
  reader.Seek(0, kSeekStart);
  report(length, 0);
  std::vector<uint8_t> buffer(kDecompressChunk);
  uint64_t processed = 0;
  while (processed < length && !fields_.cancel_requested()) {
    const std::size_t chunk = length - processed < buffer.size() ? std::size_t(length - processed) : buffer.size();
    if (reader.Read(buffer.data(), chunk) != chunk || data_file.Write(buffer.data(), chunk) != chunk) {
      fields_.result.store(kDecompressCopyFailed);
      return;
    }
    processed += chunk;
    report(length, processed);
  }
}

}  // namespace corv::app

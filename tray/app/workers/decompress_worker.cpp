/*
 * Runs a UIF decompress. It checks that the source is a UIF and refuses an output that is the
 * source. It then verifies the image with progress and opens it with a password hook. Finally it
 * writes the descriptor files and the data into staged temporaries, which are committed only after
 * all of them were written. fields_.result holds the run's code; set_result_unless_set keeps an
 * earlier code in place. phase_ is set before each stage so that report picks the matching
 * caption. created_ lists the committed files and is cleared when the run fails or is cancelled.
 */
#include "tray/app/workers/decompress_worker.h"

#include <cerrno>
#include <memory>

#include "shared/crypto/secure_clear.h"
#include "shared/uif/trailer.h"
#include "tray/app/workers/decompress_outputs.h"
#include "tray/app/reasons/file_reasons.h"
#include "tray/app/workers/output_paths.h"
#include "tray/app/workers/output_safety.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/imagelib/uif/uif_file_checks.h"
#include "tray/imagelib/uif/zell_uif_file.h"

namespace corv::app {

void DecompressWorker::start(std::function<void()> on_end) {
  thread_.start([this] { run(); }, std::move(on_end));
}

// The exchange succeeds only while the result is still 0, so a code set by the password hook
// survives the later open failure.
void DecompressWorker::set_result_unless_set(int32_t code) {
  int32_t expected = 0;
  fields_.result.compare_exchange_strong(expected, code);
}

void DecompressWorker::report(uint64_t total, uint64_t processed) {
  // Goes through the throttle with the current phase_.
  if (std::optional<ProgressDisplay> display = progress_.update(total, processed, phase_)) ui_.show_progress(*display);
}

uint8_t DecompressWorker::on_verify_progress(void* context, uint64_t total, uint64_t processed) {
  auto* self = static_cast<DecompressWorker*>(context);
  self->report(total, processed);
  // Returns 0 once a cancel is requested, 1 otherwise.
  return self->fields_.cancel_requested() ? 0 : 1;
}

int DecompressWorker::password_hook(ZellFile* image, int code, void* /*argument*/, void* /*result*/) {
  // Any other hook code is answered with 0, and nothing else is done.
  if (code != kHookPassword) return 0;
  // Only a UIF image gets a password; anything else gets 1.
  if (image == nullptr || image->Kind() != ImageKind::kUIF) return 1;
  // The worker given to SetHook in run.
  auto* self = static_cast<DecompressWorker*>(image->HookData());
  std::optional<std::string> password = self->ui_.ask_password();
  // A dismissed dialog and an empty entry both count as no password.
  const bool given = password && !password->empty();
  if (given) static_cast<ZellUIFFile*>(image)->SetPassword(*password);
  // The dialog's text is wiped in both cases before returning.
  if (password && !password->empty()) secure_clear(password->data(), password->size());
  if (!given) {
    // Records the missing password, unless a code is already set, and answers 1.
    self->set_result_unless_set(kDecompressNoPassword);
    return 1;
  }
  return 0;
}

void DecompressWorker::run() {
  progress_ = DecompressProgress{};
  created_.clear();
  detail_.clear();
  // Reset so that set_result_unless_set can record this run's first failure.
  fields_.result.store(0);
  DecompressInputs inputs = ui_.read_inputs();
  inputs.output_name = output_name_in_folder(inputs.source, inputs.output_name);
  source_ = inputs.source;
  auto reader = std::make_unique<ZellUIFFile>();

  uint16_t image_type = 0, version = 0;
  // Also reports the image type and version used by the checks below.
  if (!IsUifImage(inputs.source.c_str(), &image_type, &version)) {
    fields_.result.store(kDecompressNotUif);
    // The reason the file cannot be read comes first; otherwise the file is named as not a UIF.
    detail_ = unreadable_file_reason(inputs.source).value_or(not_a_uif_reason(inputs.source));
  } else if (image_type != kUifTypeWithTrackTable &&
             refuse_if_output_is_source({plan_decompress_outputs(inputs.output_name, image_type, {})->data_path},
                                        inputs.source)) {
    // The one output of a data image is known before anything is asked.
  } else if (version > kUifMaxVersion) {
    fields_.result.store(kDecompressUnsupportedVersion);
  } else {
    // The verifier's progress is shown under the verify caption.
    phase_ = kDecompressPhaseVerify;
    if (!VerifyUifImage(inputs.source.c_str(), &DecompressWorker::on_verify_progress, this)) {
      fields_.result.store(kDecompressVerifyFailed);
    } else {
      // Set before Open, so the password prompt and the copy both run in the copy phase.
      phase_ = kDecompressPhaseCopy;
      reader->SetHook(&DecompressWorker::password_hook, this);
      if (!reader->Open(inputs.source.c_str(), "rb")) {
        // A newer UIF version overrides any code already stored.
        if (reader->ErrorCode() == kErrorUnsupportedUifVersion) {
          fields_.result.store(kDecompressUnsupportedVersion);
        } else {
          // Keeps the no-password code if the hook set one.
          set_result_unless_set(kDecompressOpenFailed);
        }
      } else {
        write_outputs(*reader, inputs.output_name);
        reader->Close();
      }
    }
  }
  reader.reset();
  // Only a successful run that was not cancelled reports its created files.
  if (fields_.cancel_requested() || fields_.result.load() != 0) created_.clear();
}

bool DecompressWorker::refuse_if_output_is_source(const std::vector<std::string>& outputs,
                                                  const std::string& source) {
  // The source is the only input compared with the outputs.
  const std::optional<std::string> clash = output_clashing_with_input(outputs, {source});
  if (!clash) return false;
  fields_.result.store(kDecompressOutputIsSource);
  detail_ = worker_texts::output_is_input(*clash);
  return true;
}

bool DecompressWorker::ask_before_overwriting(const std::string& path) {
  // An existing file is replaced only after Yes; No requests a cancel and records the
  // create-target code.
  if (!is_existing_file(path) || ui_.confirm_overwrite(worker_texts::overwrite_question(path))) return true;
  fields_.request_cancel();
  fields_.result.store(kDecompressCantCreateTarget);
  return false;
}

bool DecompressWorker::write_outputs(ZellUIFFile& reader, const std::string& output_name) {
  std::optional<std::vector<uint8_t>> blss;
  // The section is read only for type 9. When it is missing, blss stays empty and the plan fails
  // with the unknown-kind code.
  if (reader.ImageType() == kUifTypeWithTrackTable) {
    std::vector<uint8_t> section;
    if (reader.ReadSection("blss", &section)) blss = std::move(section);
  }
  const std::optional<DecompressOutputs> outputs = plan_decompress_outputs(output_name, reader.ImageType(), blss);
  if (!outputs) {
    set_result_unless_set(kDecompressUnknownKind);
    return false;
  }
  // Descriptor files first and the data file last, the order in which they are checked, asked
  // about and created.
  std::vector<std::string> paths;
  for (const DescriptorFile& descriptor : outputs->descriptors) paths.push_back(descriptor.path);
  paths.push_back(outputs->data_path);
  // Every output is checked against the source before any overwrite question is asked.
  if (refuse_if_output_is_source(paths, source_)) return false;
  for (const std::string& path : paths) {
    // The first No ends the run before any file is created.
    if (!ask_before_overwriting(path)) return false;
  }

  // Staged outputs are discarded on every return before the commit.
  std::vector<StagedOutput> staged;
  // The entry is added before reserve, so a failed one is held in staged too; errno is read right
  // after the failure for the reason.
  const auto create = [&](const std::string& path, ZellFile* file) {
    staged.emplace_back(path);
    if (staged.back().reserve() && file->Create(staged.back().temporary_path().c_str())) return true;
    detail_ = unwritable_file_reason(path, errno);
    return false;
  };
  for (const DescriptorFile& descriptor : outputs->descriptors) {
    ZellFile file;
    if (!create(descriptor.path, &file)) {
      fields_.result.store(kDecompressCantCreateTarget);
      return false;
    }
    // A short write counts as failure; errno is taken before Close can change it.
    const bool written = file.Write(descriptor.bytes.data(), descriptor.bytes.size()) == descriptor.bytes.size();
    const int error = errno;
    file.Close();
    if (!written) {
      detail_ = unwritable_file_reason(descriptor.path, error);
      fields_.result.store(kDecompressCopyFailed);
      return false;
    }
  }
  ZellFile data_file;
  if (!create(outputs->data_path, &data_file)) {
    fields_.result.store(kDecompressCantCreateTarget);
    return false;
  }
  // copy_stream reports failure only through fields_.result and detail_, which is why the result
  // is read again below.
  copy_stream(reader, data_file);
  data_file.Close();
  // A cancel that ends the copy early leaves the result at 0 but still commits nothing.
  if (fields_.result.load() != 0 || fields_.cancel_requested()) return false;
  for (StagedOutput& output : staged) {
    // Commits stop at the first one that fails.
    if (!output.commit()) {
      detail_ = unwritable_file_reason(output.final_path(), errno);
      fields_.result.store(kDecompressCopyFailed);
      return false;
    }
    created_.push_back(output.final_path());
  }
  return true;
}

void DecompressWorker::copy_stream(ZellUIFFile& reader, ZellFile& data_file) {
  // The length is the decompressed size, found by seeking the reader to its end.
  reader.Seek(0, kSeekEnd);
  const uint64_t length = uint64_t(reader.Tell());
  reader.Seek(0, kSeekStart);
  // Shows 0% only when the last percentage shown differs, e.g. after verification ended at 100.
  report(length, 0);
  std::vector<uint8_t> buffer(kDecompressChunk);
  uint64_t processed = 0;
  // Cancellation is checked between chunks; the loop then ends without setting a result.
  while (processed < length && !fields_.cancel_requested()) {
    // Full buffers until the last chunk, which takes only the bytes left.
    const std::size_t chunk = length - processed < buffer.size() ? std::size_t(length - processed) : buffer.size();
    // A short read stops the copy and names the source.
    if (reader.Read(buffer.data(), chunk) != chunk) {
      detail_ = worker_texts::source_read_stopped(source_);
      fields_.result.store(kDecompressCopyFailed);
      return;
    }
    if (data_file.Write(buffer.data(), chunk) != chunk) {
      detail_ = worker_texts::output_write_failed(errno);
      fields_.result.store(kDecompressCopyFailed);
      return;
    }
    processed += chunk;
    report(length, processed);
  }
}

}  // namespace corv::app

#pragma once
// The decompress run (the worker behind "Decompress UIF Image ..."): checks
// that the source is a UIF image of a supported version, verifies its digest
// (phase 0), opens it (asking for the password of a protected image), writes
// the descriptor files its kind calls for and copies the decoded stream into
// the data file in 256 KiB chunks (phase 1).
//
// No output may be the UIF image itself: the run refuses, before asking
// anything, when one is (code 20). Every existing output is asked about
// before anything is written; every output is then written under a
// temporary name beside its final name, and all of them replace their final
// names only once the run has succeeded. A failed or cancelled run removes
// its temporary files and leaves any existing output as it was. An output
// name that is a folder stands for the UIF's own name in that folder.
//
// Result codes: 1 not a UIF image; 2 verification failed or was stopped; 3
// the image did not open; 4 no password given; 5 a read or write failed while
// copying; 6 an output cannot be created, or an overwrite was declined
// (the cancel request is then set too); 10 unknown or missing descriptor of a
// type 9 image; 11 a format version above 4; 20 an output is the UIF image.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tray/app/workers/decompress_progress.h"
#include "tray/app/workers/progress_display.h"
#include "tray/app/workers/run_fields.h"
#include "tray/app/workers/worker_thread.h"

namespace corv {
class ZellFile;
class ZellUIFFile;
}  // namespace corv

namespace corv::app {

inline constexpr int32_t kDecompressNotUif = 1;
inline constexpr int32_t kDecompressVerifyFailed = 2;
inline constexpr int32_t kDecompressOpenFailed = 3;
inline constexpr int32_t kDecompressNoPassword = 4;
inline constexpr int32_t kDecompressCopyFailed = 5;
inline constexpr int32_t kDecompressCantCreateTarget = 6;
inline constexpr int32_t kDecompressUnknownKind = 10;
inline constexpr int32_t kDecompressUnsupportedVersion = 11;
inline constexpr int32_t kDecompressOutputIsSource = 20;

inline constexpr std::size_t kDecompressChunk = 262144;  // [bytes] copied at a time

struct DecompressInputs {
  std::string source;       // the UIF image
  std::string output_name;  // its extension is replaced by the kind's
};

// The synchronised calls of the run, executed on the window's main thread.
class DecompressUi {
 public:
  virtual ~DecompressUi() = default;
  virtual DecompressInputs read_inputs() = 0;
  virtual bool confirm_overwrite(const std::string& question) = 0;  // true for Yes
  // The "Input Password" form: the typed password, or nothing when cancelled.
  virtual std::optional<std::string> ask_password() = 0;
  virtual void show_progress(const ProgressDisplay& display) = 0;
};

class DecompressWorker {
 public:
  DecompressWorker(DecompressUi& ui, RunFields& fields) : ui_(ui), fields_(fields) {}

  void run();
  void start(std::function<void()> on_end = nullptr);
  void wait() { thread_.wait(); }

  // The files the last run created and kept (empty after a failure).
  const std::vector<std::string>& created_files() const { return created_; }
  // After a failed run: one line naming the file and what was wrong with it
  // (empty when there is nothing to add to the result's text).
  const std::string& failure_detail() const { return detail_; }

 private:
  static uint8_t on_verify_progress(void* context, uint64_t total, uint64_t processed);
  static int password_hook(ZellFile* image, int code, void* argument, void* result);
  void report(uint64_t total, uint64_t processed);
  void set_result_unless_set(int32_t code);
  // Steps after the checks; false when the run must end.
  bool write_outputs(ZellUIFFile& reader, const std::string& output_name);
  bool ask_before_overwriting(const std::string& path);
  bool refuse_if_output_is_source(const std::vector<std::string>& outputs, const std::string& source);
  void copy_stream(ZellUIFFile& reader, ZellFile& data_file);

  DecompressUi& ui_;
  RunFields& fields_;
  DecompressProgress progress_;
  int32_t phase_ = kDecompressPhaseVerify;
  std::vector<std::string> created_;
  std::string source_;
  std::string detail_;
  WorkerThread thread_;
};

}  // namespace corv::app

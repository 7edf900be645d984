#pragma once
// The compress run (the worker behind "Compress CD/DVD image ..."): opens the
// source as the image library classifies it, asks before overwriting the
// target, and hands both to WriteUifImage. The target is refused, before
// anything is asked, when it is the source or a file the source names. The
// writer writes to a temporary file beside the target, which replaces the
// target only when the writer succeeded; otherwise it is removed and an
// existing target stays as it was. The window layer supplies the calls that
// run on its main thread through CompressUi, and reads the run fields when
// the run has ended.
//
// Result codes: 0 success; 1 the source cannot be opened; 2 the target cannot
// be created, or the overwrite was declined (the cancel request is then set
// too); 20 the target is the source or a file it names; otherwise the
// writer's code (3 source read, 4 digest, 5 stopped, ...).
#include <cstdint>
#include <functional>
#include <string>

#include "tray/app/workers/compress_codec_options.h"
#include "tray/app/workers/compress_progress.h"
#include "tray/app/workers/progress_display.h"
#include "tray/app/workers/run_fields.h"
#include "tray/app/workers/worker_thread.h"

namespace corv::app {

inline constexpr int32_t kCompressCantOpenSource = 1;
inline constexpr int32_t kCompressCantCreateTarget = 2;
inline constexpr int32_t kCompressTargetIsSource = 20;

struct CompressInputs {
  std::string source;
  std::string target;
  bool protect = false;  // the password check box
  std::string password;  // cut to 31 characters by the run
  CompressCodecOptions codec;  // method, level, block size; defaults as the dialog
};

// The synchronised calls of the run, executed on the window's main thread.
class CompressUi {
 public:
  virtual ~CompressUi() = default;
  virtual CompressInputs read_inputs() = 0;
  // The "Query" box with Yes and No; true for Yes.
  virtual bool confirm_overwrite(const std::string& question) = 0;
  virtual void show_progress(const ProgressDisplay& display) = 0;
};

class CompressWorker {
 public:
  CompressWorker(CompressUi& ui, RunFields& fields) : ui_(ui), fields_(fields) {}

  // The worker body, in the calling thread. Leaves the code in fields.result.
  void run();
  // The body on a thread of its own; `on_end` as for WorkerThread.
  void start(std::function<void()> on_end = nullptr);
  void wait() { thread_.wait(); }

  // After a failed run: one line naming the file and what was wrong with it
  // (empty when there is nothing to add to the result's text).
  const std::string& failure_detail() const { return detail_; }

 private:
  static uint8_t on_progress(void* context, uint64_t total, uint64_t processed);
  int32_t compress(const CompressInputs& inputs);

  CompressUi& ui_;
  RunFields& fields_;
  CompressProgress progress_;
  const int32_t* writer_phase_ = nullptr;  // the options' phase during the writer's run
  std::string detail_;
  WorkerThread thread_;
};

}  // namespace corv::app

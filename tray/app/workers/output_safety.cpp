/*
 * Works out which files a run reads and keeps outputs from landing on them, then stages each
 * output under a temporary name. files_read_from collects the source and the files its description
 * names, and output_clashing_with_input compares that list with the outputs by device and inode. A
 * StagedOutput goes through reserve, then commit or discard, and its destructor discards whatever
 * was not committed. The drive-name lister installed by set_drive_name_files extends the list for
 * drive names.
 */
#include "tray/app/workers/output_safety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cctype>
#include <cerrno>

#include "tray/app/workers/output_paths.h"
#include "tray/imagelib/cue/cue_sheet.h"
#include "tray/imagelib/rawcd/drive_names.h"
#include "tray/imagelib/uif/layout_mount_record.h"

namespace corv::app {
namespace {

// Returns the lower-cased text after the last dot of the file name, or empty when the file name
// has none: "/a.b/X.CUE" gives "cue", and "/a.b/disc" gives "".
std::string lower_extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Shared by every StagedOutput in the process, so each candidate name gets a number that no other
// attempt in this process used.
std::atomic<unsigned> g_staging_counter{0};

// Set once at start-up, before any run reads it.
DriveNameFiles& drive_name_files() {
  static DriveNameFiles files;
  return files;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  // A name that cannot be stat'ed matches nothing, so an output that does not exist yet never
  // clashes; stat follows links, so a link is compared by the file it reaches.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void set_drive_name_files(DriveNameFiles files) { drive_name_files() = std::move(files); }

std::vector<std::string> files_read_from(const std::string& source) {
  std::vector<std::string> files{source};
  // A drive name lists only itself plus whatever the installed lister returns; the extension rules
  // below never apply to it.
  if (source.compare(0, kDriveNamePrefix.size(), kDriveNamePrefix) == 0) {
    if (drive_name_files()) {
      const std::vector<std::string> behind = drive_name_files()(source);
      files.insert(files.end(), behind.begin(), behind.end());
    }
    return files;
  }
  const std::string extension = lower_extension(source);
  const std::string stem = cut_at_last_dot(source);
  if (extension == "cue") {
    CueSheet sheet;
    if (ParseCueSheet(source.c_str(), CueDialect::kBuilder, &sheet)) {
      // Every file the sheet names, not only the last: a sheet may have one per track.
      files.insert(files.end(), sheet.files.begin(), sheet.files.end());
    }
  } else if (extension == "mds") {
    files.push_back(stem + ".mdf");
  } else if (extension == "ccd") {
    files.push_back(stem + ".img");
    files.push_back(stem + ".sub");
  }
  // The track table step runs for all four description kinds after the kind-specific names, so a
  // data file may appear twice; the list is only compared, so repeats do no harm.
  if (extension == "cue" || extension == "mds" || extension == "ccd" || extension == "nrg") {
    if (const std::optional<std::vector<uint8_t>> record = BuildLayoutMountRecord(source.c_str())) {
      if (const std::optional<EmbeddedTrackTable> table = TrackTableOfRecord(*record)) {
        files.insert(files.end(), table->data_files.begin(), table->data_files.end());
      }
    }
  }
  return files;
}

std::optional<std::string> output_clashing_with_input(const std::vector<std::string>& outputs,
                                                      const std::vector<std::string>& inputs) {
  for (const std::string& output : outputs) {
    for (const std::string& input : inputs) {
      // Outputs are tried in the order given, and the first one matching any input is returned.
      if (same_file(output, input)) return output;
    }
  }
  return std::nullopt;
}

StagedOutput::StagedOutput(std::string final_path) : final_(std::move(final_path)) {}

StagedOutput::~StagedOutput() { discard(); }

StagedOutput::StagedOutput(StagedOutput&& other) noexcept
    : final_(std::move(other.final_)),
      temporary_(std::move(other.temporary_)),
      staged_target_(std::move(other.staged_target_)),
      direct_(other.direct_) {
  // Clearing the moved-from temporary name keeps its destructor from removing the file that the
  // new object now owns.
  other.temporary_.clear();
}

bool StagedOutput::reserve() {
  // A second reserve first drops the earlier temporary file, so at most one is held at a time.
  discard();
  direct_ = false;
  // No name is no file: nothing may be staged in the current folder for it.
  if (final_.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string target = final_;
  struct stat st {};
  if (::stat(final_.c_str(), &st) == 0) {
    // Anything that exists but is not a regular file is written in place: the temporary path is
    // the final path itself.
    if (!S_ISREG(st.st_mode)) {
      direct_ = true;
      temporary_ = final_;
      return true;
    }
    struct stat link {};
    // stat followed the link, and lstat tells whether final_ itself is one; if it is, the rename
    // target becomes the resolved file so the link survives, and a failing realpath returns false
    // with its errno.
    if (::lstat(final_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char* resolved = ::realpath(final_.c_str(), nullptr);
      if (resolved == nullptr) return false;
      target = resolved;
      std::free(resolved);
    }
  }
  staged_target_ = target;
  const std::size_t slash = target.rfind('/');
  // The folder keeps its trailing slash so the candidate sits beside the target: "/img/x.iso"
  // gives candidates such as "/img/.x.iso.part4242-0".
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folder + "." + name + ".part" + std::to_string(::getpid()) + "-" +
                            std::to_string(g_staging_counter.fetch_add(1));
    // O_EXCL makes creation fail on any existing name, so no file already there is taken over;
    // only EEXIST moves on to the next number, and any other error returns false with open's
    // errno.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      temporary_ = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  // After 100 taken names, fail as if the last one existed.
  errno = EEXIST;
  return false;
}

bool StagedOutput::commit() {
  // Nothing is reserved, or it was already committed or discarded, so there is nothing to rename.
  if (temporary_.empty()) return false;
  if (direct_) {
    // A direct output already sits at its final name; clearing temporary_ keeps a later discard or
    // the destructor from touching it.
    temporary_.clear();
    return true;
  }
  if (::rename(temporary_.c_str(), staged_target_.c_str()) != 0) {
    // errno is saved because the lstat and unlink inside discard may overwrite it before the
    // caller reads it.
    const int error = errno;
    discard();
    errno = error;
    return false;
  }
  temporary_.clear();
  return true;
}

void StagedOutput::discard() {
  if (temporary_.empty()) return;
  struct stat link {};
  // Written in place: only a link's own name goes; a device or FIFO named
  // directly is never removed.
  if (!direct_ || (::lstat(temporary_.c_str(), &link) == 0 && S_ISLNK(link.st_mode))) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace corv::app

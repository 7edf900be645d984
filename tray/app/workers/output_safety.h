#pragma once
// What keeps the compress and decompress runs from destroying data:
//  - an output is never the source, nor a file the source names (each of a
//    CUE sheet's data files, an MDS's MDF, a CCD's IMG and SUB): two names are the
//    same file when they reach the same device and inode, so hard and
//    symbolic links are caught too;
//  - every output is written under a temporary name in its own folder and
//    renamed over the final name only once the whole run has succeeded, so a
//    failed or cancelled overwrite leaves the old file as it was.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corv::app {

// True when both names exist and are the same file (device and inode).
bool same_file(const std::string& a, const std::string& b);

// `source` and every file it names that a run reads from: for ".cue" every
// file its FILE lines name, ".mds" its ".mdf", ".ccd" its ".img" and ".sub", and
// for any description the data file its track table names; for a drive
// name, what set_drive_name_files lists. Files that do not exist are listed
// too (they cannot clash).
std::vector<std::string> files_read_from(const std::string& source);

// What files_read_from lists for a drive name ("?*\" and the drive): the
// image mounted in that virtual drive and the files it names. Installed with
// the opener of drive names; without one a drive name lists only itself.
using DriveNameFiles = std::function<std::vector<std::string>(const std::string& drive_name)>;
void set_drive_name_files(DriveNameFiles files);

// The first of `outputs` that is the same file as one of `inputs`.
std::optional<std::string> output_clashing_with_input(const std::vector<std::string>& outputs,
                                                      const std::vector<std::string>& inputs);

// One output of a run, written under a temporary name beside its final
// name ("." + final file name + ".part" + a number). Discarded (the
// temporary file removed) on destruction unless committed.
//
// A final name that is a symbolic link to a file is staged beside that file
// and renamed over it, so the link stays. A final name that exists but is
// no regular file (a device such as /dev/null, a FIFO) cannot be replaced
// by a rename: it is written directly; when the run fails, a link to it is
// removed (as a run that writes in place always did), the device or FIFO
// itself never.
class StagedOutput {
 public:
  explicit StagedOutput(std::string final_path);
  ~StagedOutput();
  StagedOutput(StagedOutput&& other) noexcept;
  StagedOutput& operator=(StagedOutput&&) = delete;
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Reserves a fresh temporary name (created empty, mode 0666 less the
  // umask). False, with errno set, when none can be created in the folder.
  bool reserve();
  const std::string& temporary_path() const { return temporary_; }
  const std::string& final_path() const { return final_; }
  // Renames the temporary file over the final name. False (errno set) when
  // the rename fails; the temporary file is then removed.
  bool commit();
  void discard();

 private:
  std::string final_;
  std::string temporary_;
  std::string staged_target_;  // what the rename replaces: the final name, or the file its link names
  bool direct_ = false;        // temporary_ is the final name itself
};

}  // namespace corv::app

/*
 * Opens a DAA volume set from any one of its volumes and reads its pieces. Open checks the given
 * file's 16-byte signature and redirects a further volume to the first volume's name. It then
 * reads the first volume's header up to the table offset and plans the volumes from its
 * descriptors and the first file's size. The planned volumes go to OpenEntries. ReadPiece reopens
 * a volume for every read and, when one is missing, asks the owner's hook for a replacement name.
 */
#include "tray/imagelib/daa/zell_daa_group_io.h"

#include <cstring>
#include <memory>

#include "shared/daa/daa_header.h"
#include "shared/daa/daa_layout.h"
#include "shared/daa/daa_volume_names.h"
#include "shared/records/endian.h"
#include "tray/imagelib/file/notification_hook.h"
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/opener/format_probes.h"

namespace corv {

bool ZellDAAGroupIO::Open(const char* path, const char* mode) {
  Close();
  error_code_ = kDaaGroupNoError;
  // Records the code and returns false, so each failure path is a single return.
  auto fail = [this](uint32_t code) {
    error_code_ = code;
    return false;
  };
  if (path == nullptr) return fail(kDaaGroupOpenFailed);
  std::string first = path;
  {
    const std::unique_ptr<ZellRAWFile> file(OpenRawFile(path, "rb"));
    if (!file) return fail(kDaaGroupOpenFailed);
    uint8_t head[16];
    // A file shorter than 16 bytes fails here, before its signature is looked at.
    if (file->Read(head, 1, sizeof head) != sizeof head) return fail(kDaaGroupShortRead);
    if (IsDaaFurtherVolumeSignature(head)) {
      const std::optional<std::string> derived = DaaFirstVolumePath(path);
      if (!derived) return fail(kDaaGroupNotDaa);
      first = *derived;
    } else if (!IsDaaFirstVolumeSignature(head)) {
      return fail(kDaaGroupNotDaa);
    }
  }
  // The first volume is opened again, since it may differ from the given file, and its signature
  // is checked again because a derived name may point to a file that is not a first volume.
  const std::unique_ptr<ZellRAWFile> file(OpenRawFile(first.c_str(), "rb"));
  if (!file) return fail(kDaaGroupOpenFailed);
  // Only the bytes up to the end of the table-offset field are read first; the whole header
  // (table_offset bytes from 0) is read once that offset is known and is no larger than
  // kDaaMaxHeader.
  uint8_t head[daa::kTableOffset.end()];
  if (file->Read(head, 1, sizeof head) != sizeof head) return fail(kDaaGroupShortRead);
  if (!IsDaaFirstVolumeSignature(head)) return fail(kDaaGroupNotDaa);
  const uint32_t table_offset = load_le32(head + daa::kTableOffset.offset);
  if (table_offset > kDaaMaxHeader) return fail(kDaaGroupNotDaa);
  std::vector<uint8_t> header(table_offset);
  file->Seek(0, kSeekStart);
  if (file->Read(header.data(), 1, header.size()) != header.size()) return fail(kDaaGroupShortRead);
  DaaHeader parsed;
  ParseDaaDescriptors(header.data(), header.size(), &parsed);
  file->Seek(0, kSeekEnd);
  const uint64_t first_size = uint64_t(file->Tell());

  std::vector<ZellGroupEntry> entries;
  // Each planned volume becomes one entry; OpenEntries assigns the stream offsets in this order.
  for (const DaaVolume& v : PlanDaaVolumes(first, parsed, first_size)) {
    ZellGroupEntry e;
    e.name = v.path;
    e.data_offset = v.file_offset;
    e.length = v.length;
    entries.push_back(std::move(e));
  }
  if (!OpenEntries(std::move(entries), mode)) return fail(kDaaGroupCannotGroup);
  return true;
}

std::size_t ZellDAAGroupIO::ReadPiece(ZellGroupEntry& entry, uint64_t offset, void* buffer, std::size_t length) {
  std::unique_ptr<ZellRAWFile> file(OpenRawFile(entry.name.c_str(), "rb"));
  while (!file) {
    if (owner_ == nullptr || !owner_->HasHook()) return 0;
    char name[kDaaVolumeNameBuffer] = {};
    // The name is copied into a zeroed buffer with room for a terminator; the hook may overwrite
    // it, so the last byte is forced to 0 again after the hook answers.
    std::strncpy(name, entry.name.c_str(), sizeof name - 1);
    if (owner_->AskHook(kHookMissingVolume, name, name) != 0) return 0;
    name[sizeof name - 1] = '\0';
    // A supplied name that is not a DAA image is not opened and the loop asks the hook again; a
    // name that opens replaces the entry's name, so later reads open it directly.
    if (!IsDaaImage(name)) continue;
    file.reset(OpenRawFile(name, "rb"));
    if (file) entry.name = name;
  }
  // The piece starts data_offset bytes into its file.
  if (file->Seek(int64_t(entry.data_offset + offset), kSeekStart) != 0) return 0;
  return file->Read(buffer, 1, length);
}

}  // namespace corv

/*
 * Reads several files as one stream. OpenFiles opens each part and records its base as the total
 * size of the parts before it, with the full sum as the stream size. Read finds the part holding
 * the position by binary search on the bases and carries on across part ends. ZellJoinedFile
 * attaches such a stream as an image's byte source. FileSizes measures files without keeping them
 * open.
 */
#include "tray/imagelib/file/joined_raw_file.h"

#include <algorithm>

#include "tray/imagelib/file/stream_position.h"

namespace corv {

JoinedRawFile::JoinedRawFile() = default;

JoinedRawFile::~JoinedRawFile() { JoinedRawFile::Close(); }

bool JoinedRawFile::OpenFiles(const std::vector<std::string>& paths) {
  Close();
  for (const std::string& path : paths) {
    std::unique_ptr<ZellRAWFile> part(OpenRawFile(path.c_str(), "rb"));
    if (!part) {
      // When one file fails, the parts opened so far are closed, so a failed call leaves nothing
      // open.
      Close();
      return false;
    }
    part->Seek(0, kSeekEnd);
    const int64_t size = part->Tell();
    part->Seek(0, kSeekStart);
    // E.g. sizes 1000, 0, 500 give bases 0, 1000, 1000 and a size of 1500.
    bases_.push_back(size_);
    size_ += uint64_t(size);
    parts_.push_back(std::move(part));
  }
  // An empty list opens nothing and gives false.
  return !parts_.empty();
}

bool JoinedRawFile::Open(const char*, const char*) { return false; }

void JoinedRawFile::Close() {
  for (auto& part : parts_) part->Close();
  parts_.clear();
  bases_.clear();
  size_ = 0;
  position_ = 0;
}

int JoinedRawFile::Seek(int64_t offset, int origin) {
  int64_t position = position_;
  const int result = SeekStream(offset, origin, size_, &position);
  if (IsOpen()) position_ = position;  // a closed stream stays at 0
  return result;
}

std::size_t JoinedRawFile::Read(void* buffer, std::size_t element_size, std::size_t count) {
  if (!IsOpen() || buffer == nullptr) return 0;
  const uint64_t wanted = uint64_t(element_size) * count;
  auto* out = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < wanted && uint64_t(position_) < size_) {
    // The last file starting at or before the position (empty files are passed over).
    const auto next = std::upper_bound(bases_.begin(), bases_.end(), uint64_t(position_));
    // Because bases_[0] is 0 and the position is below size_, next always lies past the first
    // base, so i is never below 0; with bases 0, 1000, 1000, position 1000 gives i = 2.
    const std::size_t i = std::size_t(next - bases_.begin()) - 1;
    const uint64_t end = i + 1 < bases_.size() ? bases_[i + 1] : size_;
    const uint64_t take = std::min(wanted - done, end - uint64_t(position_));
    ZellRAWFile& part = *parts_[i];
    // Each pass seeks the part to the position's offset inside it, since every part keeps its own
    // position.
    part.Seek(int64_t(uint64_t(position_) - bases_[i]), kSeekStart);
    const std::size_t got = part.Read(out + done, 1, std::size_t(take));
    done += got;
    position_ += int64_t(got);
    // A short read of a part ends the request with the bytes read so far.
    if (got < take) break;
  }
  return std::size_t(done);
}

std::size_t JoinedRawFile::Write(const void*, std::size_t, std::size_t) { return 0; }

bool ZellJoinedFile::OpenFiles(const std::vector<std::string>& paths) {
  if (IsOpen()) Close();
  cancelled_ = 0;
  auto joined = std::make_unique<JoinedRawFile>();
  if (!joined->OpenFiles(paths)) return false;
  // The size is taken before the stream is moved into the image.
  const uint64_t size = joined->Size();
  AttachSource(std::move(joined));
  size_ = size;
  return true;
}

std::optional<std::vector<uint64_t>> FileSizes(const std::vector<std::string>& paths) {
  std::vector<uint64_t> sizes;
  for (const std::string& path : paths) {
    std::unique_ptr<ZellRAWFile> file(OpenRawFile(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    file->Seek(0, kSeekEnd);
    sizes.push_back(uint64_t(file->Tell()));
  }
  return sizes;
}

}  // namespace corv

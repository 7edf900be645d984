/*
 * Finds the first volume of a DAA set from any of its files, plans the set from that volume's
 * descriptors, and joins the volume files into one byte source. DaaVolumeFiles::Open runs
 * DaaFirstVolumeFor and then PlanDaaVolumeSet, opens every planned file, and records where each
 * piece starts in the joined stream. read_at uses those starts.
 */
#include "shared/daa/daa_volume_files.h"

#include <algorithm>

#include "shared/daa/daa_header.h"
#include "shared/daa/daa_layout.h"
#include "shared/records/endian.h"

namespace corv {

std::optional<std::string> DaaFirstVolumeFor(const std::string& path) {
  const std::unique_ptr<FileByteSource> file = FileByteSource::open(path);
  uint8_t head[16];
  if (!file || !file->read_at(0, head, sizeof head)) return std::nullopt;
  if (IsDaaFurtherVolumeSignature(head)) return DaaFirstVolumePath(path);
  if (IsDaaFirstVolumeSignature(head)) return path;
  return std::nullopt;
}

bool PlanDaaVolumeSet(const std::string& first_path, std::vector<DaaVolume>* volumes) {
  const std::unique_ptr<FileByteSource> file = FileByteSource::open(first_path);
  // Only the table offset's upper bound is checked. A header too short for descriptors just yields
  // a single-volume plan.
  uint8_t head[daa::kTableOffset.end()];
  if (!file || !file->read_at(0, head, sizeof head) || !IsDaaFirstVolumeSignature(head)) return false;
  const uint32_t table_offset = load_le32(head + daa::kTableOffset.offset);
  if (table_offset > kDaaMaxHeader) return false;
  std::vector<uint8_t> header(table_offset);
  if (!file->read_at(0, header.data(), header.size())) return false;
  DaaHeader parsed;
  ParseDaaDescriptors(header.data(), header.size(), &parsed);
  *volumes = PlanDaaVolumes(first_path, parsed, file->size());
  return true;
}

std::unique_ptr<DaaVolumeFiles> DaaVolumeFiles::Open(const std::string& path) {
  const std::optional<std::string> first = DaaFirstVolumeFor(path);
  std::vector<DaaVolume> volumes;
  if (!first || !PlanDaaVolumeSet(*first, &volumes)) return nullptr;
  auto files = std::unique_ptr<DaaVolumeFiles>(new DaaVolumeFiles);
  for (const DaaVolume& v : volumes) {
    Piece piece;
    piece.file = FileByteSource::open(v.path);
    if (!piece.file) return nullptr;
    piece.file_offset = v.file_offset;
    piece.length = v.length;
    piece.stream_offset = files->size_;
    files->size_ += v.length;
    files->pieces_.push_back(std::move(piece));
  }
  return files;
}

bool DaaVolumeFiles::read_at(uint64_t offset, uint8_t* out, size_t length) {
  // Written so that offset + length cannot overflow; a range past the end fails before any piece
  // is read.
  if (offset > size_ || length > size_ - offset) return false;
  for (const Piece& p : pieces_) {
    if (length == 0) break;
    if (offset >= p.stream_offset + p.length) continue;
    // Pieces are in stream order and contiguous, so the first piece not skipped contains offset.
    // For pieces of 1000 and 900 bytes, offset 950 and length 100 read 50 bytes from the first
    // piece, then 50 from the second starting at its file offset.
    const uint64_t within = offset - p.stream_offset;
    const std::size_t n = std::size_t(std::min<uint64_t>(length, p.length - within));
    if (!p.file->read_at(p.file_offset + within, out, n)) return false;
    out += n;
    offset += n;
    length -= n;
  }
  return length == 0;
}

}  // namespace corv

/*
 * Makes UIF test files in three ways: through the tray writer fed from an in-memory stream, by
 * hand from chosen block records and a trailer, and by patching fields that are located by walking
 * the trailer and tag chain. Content comes from a seeded xorshift generator, so a given seed
 * always yields the same bytes. make_table_disc places a data track and then an audio track in one
 * stream, and takes its track table from a table-form mount request built for that stream.
 * trailer_offset and tag_offset find fields in a finished file so that put_le16/32/64 can
 * overwrite them.
 */
#include "tests/driver_uif/uif_test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "shared/records/zvx_track.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/tag.h"
#include "shared/uif/trailer.h"
#include "tray/containers/uif/file_write_target.h"
#include "tray/containers/uif/uif_format_writer.h"

namespace ondrel::uif_test {

namespace {

// xorshift64: deterministic and cheap.
class Noise {
 public:
  // Multiplying and adding 1 makes seed 0 start from state 1 instead of 0, a state xorshift would
  // never leave.
  explicit Noise(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }

 private:
  uint64_t state_;
};

constexpr char kText[] = "volume descriptor, path table, directory record; ";

// Feeds the writer from memory: total_size reports the stream length, read_next hands out
// consecutive pieces, and track_table offers a table only when one was given.
class StreamSource final : public corv::UifWriteSource {
 public:
  StreamSource(const Bytes& stream, const Bytes& table) : stream_(stream), table_(table) {}
  bool total_size(uint64_t* out) override {
    *out = stream_.size();
    return true;
  }
  bool read_next(uint8_t* out, size_t length) override {
    // A piece that would run past the end is refused rather than cut short; position_ never
    // exceeds the size, so the subtraction cannot wrap.
    if (length > stream_.size() - position_) return false;
    std::memcpy(out, stream_.data() + position_, length);
    position_ += length;
    return true;
  }
  bool track_table(std::vector<uint8_t>* out) override {
    if (table_.empty()) return false;
    *out = table_;
    return true;
  }

 private:
  // Held by reference, so the stream and table must outlive the source, as they do inside
  // write_uif.
  const Bytes& stream_;
  const Bytes& table_;
  size_t position_ = 0;
};

}  // namespace

Bytes pattern_bytes(size_t n, uint64_t seed) {
  Noise noise(seed);
  Bytes out;
  out.reserve(n);
  while (out.size() < n) {
    // Runs are 500 to 9499 bytes of text, zeros or noise, so the content mixes compressible,
    // all-zero and incompressible regions.
    const size_t run = 500 + noise.next() % 9000;
    switch (noise.next() % 3) {
      case 0:
        for (size_t i = 0; i < run; ++i) out.push_back(uint8_t(kText[i % (sizeof kText - 1)]));
        break;
      case 1: out.insert(out.end(), run, 0); break;
      default:
        // Each noise byte is bits 40 to 47 of a draw.
        for (size_t i = 0; i < run; ++i) out.push_back(uint8_t(noise.next() >> 40));
    }
  }
  // The last run overshoots n, so the result is cut back to exactly n bytes.
  out.resize(n);
  return out;
}

Bytes dense_bytes(size_t n, uint64_t seed) {
  Noise noise(seed);
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) {
    // Text with a noise byte every 64: compressible, never a zero unit.
    out[i] = i % 64 == 0 ? uint8_t(noise.next() >> 40 | 1) : uint8_t(kText[i % (sizeof kText - 1)]);
  }
  return out;
}

std::string describe(const UifFileOptions& options) {
  return "method " + std::to_string(options.method) + ", key index " + std::to_string(options.key_index) +
         ", selector " + std::to_string(options.key_selector) + ", password '" + options.password + "', type " +
         (options.track_table.empty() ? "8" : "9");
}

bool write_uif(const std::string& path, const Bytes& stream, const UifFileOptions& options) {
  StreamSource source(stream, options.track_table);
  std::unique_ptr<corv::FileWriteTarget> target = corv::FileWriteTarget::create(path);
  if (!target) return false;
  corv::UifFormatWriteParams params;
  params.method = options.method;
  params.key_index = options.key_index;
  params.key_selector = options.key_selector;
  params.units_per_block = options.units_per_block;
  params.threads = 2;
  // A password sets the password flag and passes the schedules from des_schedules_for_phrase;
  // without one, flags keep their default.
  if (!options.password.empty()) {
    params.flags = corv::kUifFlagPassword;
    params.password_key = corv::des_schedules_for_phrase(options.password);
  }
  // Only kOk counts as success; any other result gives false.
  return corv::write_uif_container(source, *target, params) == corv::UifWriteResult::kOk;
}

TableDisc make_table_disc(uint32_t data_sectors, uint32_t audio_sectors, uint64_t seed, bool zero_data,
                          const std::string& data_path) {
  constexpr uint32_t kAudioStride = 2352;
  TableDisc disc;
  disc.data_sectors = data_sectors;
  disc.audio_sectors = audio_sectors;
  disc.stream = zero_data ? Bytes(size_t(data_sectors) * 2048, 0) : pattern_bytes(size_t(data_sectors) * 2048, seed);
  // seed + 1 keeps the audio bytes different from the data bytes.
  const Bytes audio = pattern_bytes(size_t(audio_sectors) * kAudioStride, seed + 1);
  disc.stream.insert(disc.stream.end(), audio.begin(), audio.end());

  // Absolute frame address of an LBA.
  auto entry_at = [](uint8_t adr_control, uint8_t point, uint32_t lba) {
    corv::ZVX_TRACK_STRUCTURE e;
    // LBA 0 lies at absolute frame 150, with 75 frames a second and 4500 a minute: LBA 162 gives
    // frame 312, which is 00:04:12.
    const uint32_t frames = lba + 150;
    e.session = 1;
    e.adr_control = adr_control;
    e.point = point;
    e.pmin = uint8_t(frames / 4500);
    e.psec = uint8_t(frames % 4500 / 75);
    e.pframe = uint8_t(frames % 75);
    return e;
  };
  // For the first-track and last-track points, pmin holds a track number rather than a minute.
  auto number_entry = [](uint8_t point, uint8_t track) {
    corv::ZVX_TRACK_STRUCTURE e;
    e.session = 1;
    e.adr_control = 0x14;
    e.point = point;
    e.pmin = track;
    return e;
  };
  // Without audio the disc has only track 1, so the last track is 1.
  const uint8_t last_track = audio_sectors > 0 ? 2 : 1;
  std::vector<corv::ZVX_TRACK_STRUCTURE> entries = {
      number_entry(corv::zvx_track::kPointFirstTrack, 1), number_entry(corv::zvx_track::kPointLastTrack, last_track),
      entry_at(0x14, corv::zvx_track::kPointLeadOut, data_sectors + audio_sectors)};
  // Control 0x14 marks a data track, and the audio track below uses 0x10.
  corv::ZVX_TRACK_STRUCTURE data = entry_at(0x14, 1, 0);
  data.track_mode = 1;
  data.length = data_sectors;
  data.file_offset = 0;
  data.stride = 2048;
  data.main_sector_size = 2048;
  data.user_data_stored = corv::zvx_track::kStored;
  data.header_template = {0, 0, 0, 1};
  entries.push_back(data);
  if (audio_sectors > 0) {
    corv::ZVX_TRACK_STRUCTURE track = entry_at(0x10, 2, data_sectors);
    track.track_mode = corv::zvx_track::kModeAudio;
    track.length = audio_sectors;
    // Audio starts right after the data track's 2048-byte sectors, matching the stream laid out
    // above.
    track.file_offset = uint64_t(data_sectors) * 2048;
    track.stride = kAudioStride;
    track.main_sector_size = kAudioStride;
    track.user_data_stored = corv::zvx_track::kStored;
    entries.push_back(track);
  }
  // A table-form mount request carries the table at its payload offset; its
  // first word is the table's length.
  const Bytes request = corv::build_table_mount_request(1, data_path, "", entries);
  const size_t at = corv::mount_request::kPayloadOffset;
  const uint32_t length = corv::load_le32(request.data() + at);
  // Exactly `length` bytes are copied from the payload offset, so the table begins with its own
  // length word.
  disc.table.assign(request.begin() + std::ptrdiff_t(at), request.begin() + std::ptrdiff_t(at + length));
  return disc;
}

Bytes build_uif(const Bytes& data_area, const std::vector<corv::UifBlockRecord>& records, uint32_t unit_count,
                uint32_t unit_size, uint32_t last_unit_bytes) {
  // The data area comes first, then the tag area: one block-table tag head, its prefix (not
  // compressed, record count), the records, and finally the trailer.
  Bytes file = data_area;
  const uint64_t tag_area_offset = file.size();
  const uint32_t payload = uint32_t(records.size() * corv::uif_block::kSize);
  uint8_t head[corv::uif_tag::kHeadSize];
  // The tag's length covers the prefix and the records but not its own head.
  corv::encode_uif_tag_head(corv::kUifTagBlockTable, uint32_t(corv::uif_tag::kTablePrefixSize) + payload, head);
  file.insert(file.end(), head, head + sizeof head);
  uint8_t prefix[corv::uif_tag::kTablePrefixSize];
  corv::store_le32(prefix + corv::uif_tag::kCompressedFlag.offset, 0);
  corv::store_le32(prefix + corv::uif_tag::kCountOrRawSize.offset, uint32_t(records.size()));
  file.insert(file.end(), prefix, prefix + sizeof prefix);
  for (const corv::UifBlockRecord& r : records) {
    uint8_t raw[corv::uif_block::kSize];
    corv::encode_uif_block_record(r, raw);
    file.insert(file.end(), raw, raw + sizeof raw);
  }
  corv::UifTrailer trailer;
  trailer.version = 1;
  trailer.image_type = corv::kUifImageTypeSingleTrack;
  trailer.unit_count = unit_count;
  trailer.unit_size = unit_size;
  trailer.last_unit_bytes = last_unit_bytes;
  trailer.tag_area_offset = tag_area_offset;
  // tag_area_length counts from the tag area to the end of the file, trailer included, which is
  // what tag_offset subtracts from the file size.
  trailer.tag_area_length = uint32_t(file.size() - tag_area_offset + corv::uif_trailer::kSize);
  uint8_t raw_trailer[corv::uif_trailer::kSize];
  corv::encode_uif_trailer(trailer, raw_trailer);
  file.insert(file.end(), raw_trailer, raw_trailer + sizeof raw_trailer);
  return file;
}

void put_le16(Bytes& file, size_t at, uint16_t v) { corv::store_le16(file.data() + at, v); }
void put_le32(Bytes& file, size_t at, uint32_t v) { corv::store_le32(file.data() + at, v); }
void put_le64(Bytes& file, size_t at, uint64_t v) { corv::store_le64(file.data() + at, v); }

size_t trailer_offset(const Bytes& file) { return file.size() - corv::uif_trailer::kSize; }

size_t tag_offset(const Bytes& file, const char name[4]) {
  const size_t trailer = trailer_offset(file);
  // File size minus tag_area_length gives back the start of the tag area, the tag_area_offset that
  // build_uif wrote.
  size_t at = file.size() - corv::load_le32(file.data() + trailer + corv::uif_trailer::kTagAreaLength.offset);
  while (at + corv::uif_tag::kHeadSize <= trailer) {
    if (std::memcmp(file.data() + at, name, 4) == 0) return at;
    // Each step skips a head plus the tag's stated length, and the walk stops before any head
    // would overlap the trailer.
    at += corv::uif_tag::kHeadSize + corv::load_le32(file.data() + at + corv::uif_tag::kLength.offset);
  }
  // After the failure, 0 is returned so the caller can go on; any write at that offset lands in
  // the data area.
  ADD_FAILURE() << "no tag " << std::string(name, 4);
  return 0;
}

}  // namespace ondrel::uif_test

// Writes the seed corpora of the fuzz targets into <folder>/<target>/ from the
// test fixtures: small discs in every image format, UIF files written by the
// real writer, records and frames built by their own encoders, and one CDB of
// every command the drives answer. Run by hand when a fixture or a format
// changes:  build/fuzz/fuzz/fuzz_seed_maker fuzz/corpus
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/core/bus/driver_config.h"
#include "driver/core/persist/record_format.h"
#include "shared/control_client/control_frame.h"
#include "shared/hive/file_hive.h"
#include "shared/hive/registry_types.h"
#include "fuzz/support/loaded_driver.h"
#include "shared/crypto/des.h"
#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "shared/records/data_file_list.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/tag.h"
#include "tests/support/ccd_fixture.h"
#include "tests/support/cue_fixture.h"
#include "tests/support/daa_fixture.h"
#include "tests/support/fixture_disc.h"
#include "tests/support/mds_fixture.h"
#include "tests/support/nrg_fixture.h"
#include "tests/support/udif_fixture.h"
#include "tray/containers/uif/uif_format_writer.h"

namespace {

using namespace corv;
using Bytes = std::vector<uint8_t>;

// Corpus folder from the command line; main sets it before any seed function runs, and every seed
// path is built under it.
std::string g_root;

// Writes one seed as <root>/<target>/seed-<name> and creates the folder first. A failed open or a
// short write ends the whole run with exit status 1.
void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::string folder = g_root + "/" + target;
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/seed-" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::fclose(f);
}

// Text seeds are stored byte for byte, with no terminator added.
void seed(const std::string& target, const std::string& name, const std::string& text) {
  seed(target, name, Bytes(text.begin(), text.end()));
}

// Little-endian four-byte encoding, so 0x324 becomes the bytes 24 03 00 00.
Bytes le32(uint32_t v) {
  Bytes b(4);
  store_le32(b.data(), v);
  return b;
}

// Joins the parts in order; used to put the one-byte selector in front of an encoded frame.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Data track of 3 sectors, audio track of 2 with a 1-sector pregap: every
// format stays a few kilobytes.
testing::FixtureDisc tiny_disc() {
  testing::FixtureDisc disc;
  disc.sessions.push_back({{{testing::TrackKind::kMode1, 3, 0}, {testing::TrackKind::kAudio, 2, 1}}});
  return disc;
}

// Adds a second session holding one 2-sector data track with a 1-sector pregap, with a session gap
// of 4; the MDS and NRG two-session seeds use it.
testing::FixtureDisc tiny_two_sessions() {
  testing::FixtureDisc disc = tiny_disc();
  disc.sessions.push_back({{{testing::TrackKind::kMode1, 2, 1}}});
  disc.session_gap = 4;
  return disc;
}

// Splits an absolute frame count at 75 frames per second and 4500 per minute, so 150 gives 0:02:00
// and 200 gives 0:02:50.
ZVX_TRACK_STRUCTURE entry(uint8_t point, uint8_t adr_control, uint32_t frames) {
  ZVX_TRACK_STRUCTURE e;
  e.session = 1;
  e.adr_control = adr_control;
  e.point = point;
  e.pmin = uint8_t(frames / 4500);
  e.psec = uint8_t(frames % 4500 / 75);
  e.pframe = uint8_t(frames % 75);
  return e;
}

std::vector<ZVX_TRACK_STRUCTURE> table_entries() {
  // The 0xA0 and 0xA1 entries carry 1 and 2 in pmin, matching the points of the two track entries
  // below. The addresses chain: data starts at 150 and spans 30 sectors, so audio starts at 180,
  // and 20 more sectors give the 0xA2 entry its 200.
  ZVX_TRACK_STRUCTURE first = entry(0xA0, 0x14, 0), last = entry(0xA1, 0x14, 0);
  first.pmin = 1;
  last.pmin = 2;
  ZVX_TRACK_STRUCTURE data = entry(1, 0x14, 150);
  data.track_mode = 1;
  data.length = 30;
  data.stride = 2048;
  data.main_sector_size = 2048;
  data.user_data_stored = zvx_track::kStored;
  data.header_template = {0, 0, 0, 1};
  ZVX_TRACK_STRUCTURE audio = entry(2, 0x10, 180);
  audio.track_mode = zvx_track::kModeAudio;
  audio.length = 20;
  // Audio bytes follow the data track in the file: 30 sectors of 2048 bytes put them at offset
  // 61440.
  audio.file_offset = 30 * 2048;
  audio.stride = 2352;
  audio.main_sector_size = 2352;
  audio.user_data_stored = zvx_track::kStored;
  return {first, last, entry(0xA2, 0x14, 200), data, audio};
}

// Covers each mount-request builder: by path, by path with a password, by track table with an
// empty and with a non-empty descriptor path, and with per-track files.
void mount_request_seeds() {
  seed("mount_request", "path", build_path_mount_request(1, "/images/disc.iso"));
  seed("mount_request", "path-password", build_path_mount_request(2, "/images/disc.uif", "secret"));
  seed("mount_request", "table", build_table_mount_request(1, "/images/disc.bin", "", table_entries()));
  seed("mount_request", "files",
       build_multi_file_mount_request(1, {{"/images/Track 01.bin", 0}, {"/images/Track 02.bin", 4704}},
                                      "/images/disc.cue", table_entries()));
  seed("mount_request", "table-descriptor",
       build_table_mount_request(3, "/images/disc.img", "/images/disc.ccd", table_entries()));
}

void control_frame_seeds() {
  // The same request object is reused for the second seed, which reassigns the fields it needs and
  // adds the 32-bit caller flag and a 32-byte direct buffer.
  host::RequestFrame request;
  request.control_code = IOCTL_VDRIVE_MOUNT;
  request.target = 0;
  request.output_capacity = 0;
  request.input = build_path_mount_request(1, "/images/disc.iso");
  // The leading byte selects how the target reads the rest: 0 in front of the request frames, 1 in
  // front of the answer frame.
  seed("control_frame", "request", concat({{0}, host::encode_request(request)}));
  request.control_code = IOCTL_SCSI_PASS_THROUGH_DIRECT;
  request.flags = host::request_frame::kFlag32BitCaller;
  request.target = host::kTargetCdromBase + 1;
  request.output_capacity = 44;
  request.input = Bytes(44, 0);
  request.direct = Bytes(32, 7);
  seed("control_frame", "request-direct", concat({{0}, host::encode_request(request)}));
  host::AnswerFrame answer;
  answer.status = STATUS_SUCCESS;
  answer.information = 8;
  answer.output = encode_drive_list({1, 2});
  answer.direct = Bytes(16, 3);
  seed("control_frame", "answer", concat({{1}, host::encode_answer(answer)}));
}

// Input of the control records target: code index, device, 32-bit flag,
// output length, direct length, record.
Bytes control_input(uint8_t code_index, uint8_t device, bool is32, uint16_t output, uint16_t direct, Bytes record) {
  // Both 16-bit lengths go low byte first, so an output length of 1024 becomes 0x00 then 0x04.
  Bytes b = {code_index, device, uint8_t(is32), uint8_t(output), uint8_t(output >> 8), uint8_t(direct),
             uint8_t(direct >> 8)};
  b.insert(b.end(), record.begin(), record.end());
  return b;
}

// Builds a record that asks for 18 sense bytes placed right after the record itself; both the
// record's size and its encoding depend on whether the 32-bit layout is chosen.
Bytes pass_through_record(bool is32, const Bytes& cdb, uint32_t length, uint32_t data_offset) {
  SCSI_PASS_THROUGH r;
  r.length = uint16_t(pass_through_size(is32));
  r.cdb_length = uint8_t(cdb.size());
  r.sense_info_length = 18;
  r.data_in = 1;
  r.data_transfer_length = length;
  r.time_out_value = 10;
  r.data_buffer = data_offset;
  r.sense_info_offset = uint32_t(pass_through_size(is32));
  std::memcpy(r.cdb, cdb.data(), cdb.size());
  Bytes bytes(pass_through_size(is32));
  encode_pass_through(r, bytes.data(), is32);
  return bytes;
}

void control_records_seeds() {
  // Indices into the target's code table.
  seed("control_records", "list", control_input(0, 0, false, 72, 0, {}));
  seed("control_records", "query", control_input(1, 0, false, 1024, 0, le32(1)));
  Bytes letter(16, 0);
  store_le32(letter.data() + 4, 1);
  letter[9] = 'M';
  seed("control_records", "letter", control_input(2, 0, false, 0, 0, letter));
  seed("control_records", "inquiry-data", control_input(3, 0, false, 512, 0, {}));
  seed("control_records", "address", control_input(5, 1, false, 8, 0, {}));
  // For each caller width, the buffered seed asks for record + 18 sense + 2048 data bytes of
  // output and puts the data at size + 18, right after the sense. The direct seed asks only for
  // record + sense as output, gets its 2048 bytes through the direct length and has data offset 0.
  for (bool is32 : {false, true}) {
    const uint32_t size = uint32_t(pass_through_size(is32));
    const Bytes read10 = {0x28, 0, 0, 0, 0, 16, 0, 0, 1, 0};
    seed("control_records", std::string("pass-through") + (is32 ? "-32" : ""),
         control_input(9, 1, is32, uint16_t(size + 18 + 2048), 0, pass_through_record(is32, read10, 2048, size + 18)));
    seed("control_records", std::string("pass-through-direct") + (is32 ? "-32" : ""),
         control_input(11, 1, is32, uint16_t(size + 18), 2048, pass_through_record(is32, read10, 2048, 0)));
  }
  Bytes query(12, 0);  // device property, standard query
  seed("control_records", "storage-query", control_input(14, 1, false, 1024, 0, query));
}

// Input of the SCSI targets: function, CDB length, 16 CDB bytes, transfer
// length, sense length, data-out.
Bytes srb_input(Bytes cdb, uint32_t transfer, Bytes data_out = {}) {
  // Byte 1 holds the real CDB length, read before the CDB is padded to 16 bytes. An inquiry seed
  // with 6 CDB bytes and no data-out is 2 + 16 + 4 + 1 = 23 bytes long.
  Bytes b = {0, uint8_t(cdb.size())};
  cdb.resize(16, 0);
  b.insert(b.end(), cdb.begin(), cdb.end());
  const Bytes t = le32(transfer);
  b.insert(b.end(), t.begin(), t.end());
  // Sense length is 18 in every seed.
  b.push_back(18);
  b.insert(b.end(), data_out.begin(), data_out.end());
  return b;
}

void scsi_seeds() {
  const std::vector<std::pair<std::string, Bytes>> cdbs = {
      {"test-unit-ready", srb_input({0x00, 0, 0, 0, 0, 0}, 0)},
      {"inquiry", srb_input({0x12, 0, 0, 0, 96, 0}, 96)},
      {"inquiry-vpd", srb_input({0x12, 1, 0x80, 0, 255, 0}, 255)},
      {"read-capacity", srb_input({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8)},
      {"read-toc-lba", srb_input({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, 0x324)},
      {"read-toc-msf", srb_input({0x43, 2, 0, 0, 0, 0, 0, 0, 0xFF, 0}, 0xFF)},
      {"read-toc-session", srb_input({0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12)},
      {"read-toc-full", srb_input({0x43, 2, 2, 0, 0, 0, 1, 0x03, 0x24, 0}, 0x324)},
      {"read10", srb_input({0x28, 0, 0, 0, 0, 0, 0, 0, 2, 0}, 4096)},
      {"read12", srb_input({0xA8, 0, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0}, 2048)},
      {"read-cd-raw", srb_input({0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0xF8, 0, 0}, 2352)},
      {"read-cd-audio", srb_input({0xBE, 0x04, 0, 0, 0, 25, 0, 0, 2, 0x10, 0, 0}, 4704)},
      {"read-cd-msf", srb_input({0xB9, 0, 0, 0, 2, 0, 0, 2, 5, 0x10, 0, 0}, 2048 * 5)},
      {"read-sub-channel", srb_input({0x42, 2, 0x40, 1, 0, 0, 0, 0, 16, 0}, 16)},
      {"mode-sense-all", srb_input({0x5A, 0, 0x3F, 0, 0, 0, 0, 0x10, 0, 0}, 4096)},
      {"mode-sense-caps", srb_input({0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 64, 0}, 64)},
      {"mode-select", srb_input({0x55, 0x10, 0, 0, 0, 0, 0, 0, 24, 0}, 24,
                                {0, 22, 0, 0, 0, 0, 0, 0, 0x0E, 0x0E, 4, 0, 0, 0, 0, 0, 1, 0xFF, 2, 0xFF, 0, 0, 0, 0})},
      {"get-configuration", srb_input({0x46, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}, 4096)},
      {"get-configuration-one", srb_input({0x46, 2, 0, 0x1E, 0, 0, 0, 0, 64, 0}, 64)},
      {"event-status", srb_input({0x4A, 1, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8)},
      {"disc-info", srb_input({0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34)},
      {"track-info-lba", srb_input({0x52, 0, 0, 0, 0, 10, 0, 0, 36, 0}, 36)},
      {"track-info-track", srb_input({0x52, 1, 0, 0, 0, 2, 0, 0, 36, 0}, 36)},
      {"track-info-session", srb_input({0x52, 2, 0, 0, 0, 1, 0, 0, 36, 0}, 36)},
      {"report-key-region", srb_input({0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 0}, 8)},
      {"send-key-region", srb_input({0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0}, 8, {0, 6, 0, 0, 0xFE, 0, 0, 0})},
      {"dvd-structure", srb_input({0xAD, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x04, 0, 0}, 0x804)},
      {"mechanism-status", srb_input({0xBD, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}, 8)},
      {"read-format-capacities", srb_input({0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, 252)},
      {"prevent", srb_input({0x1E, 0, 0, 0, 1, 0}, 0)},
      {"start-stop-eject", srb_input({0x1B, 0, 0, 0, 2, 0}, 0)},
      {"set-cd-speed", srb_input({0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, 0)},
  };
  // Each CDB seed is written unchanged under the same name to both SCSI targets.
  for (const auto& [name, input] : cdbs) {
    seed("scsi_empty_drive", name, input);
    seed("scsi_mixed_disc", name, input);
  }
}

void layout_seeds() {
  // Descriptors one stored sector apart: plain, raw 2352 (user data at 16)
  // and raw with sub-channel (2448).
  for (auto [stride, first] : {std::pair<uint32_t, uint32_t>{2048, 0}, {2352, 16}, {2448, 16}, {2336, 8}}) {
    // Each image holds three stored sectors: the primary descriptor at the user-data offset, the
    // terminator one stride later, and filler from the third sector on. With stride 2352 they sit
    // at 16 and 2368 and the filler starts at 4720; the loop also covers 2336-byte sectors with
    // user data at 8.
    Bytes image(std::size_t(stride) * 3, 0);
    const uint8_t primary[] = {1, 'C', 'D', '0', '0', '1', 1};
    const uint8_t terminator[] = {255, 'C', 'D', '0', '0', '1', 1};
    std::memcpy(&image[first], primary, sizeof primary);
    std::memcpy(&image[first + stride], terminator, sizeof terminator);
    // The filler is each byte's index modulo 256.
    for (std::size_t i = first + 2 * stride; i < image.size(); ++i) image[i] = uint8_t(i);
    seed("layout_scan", "stride-" + std::to_string(stride), image);
  }
  // Three 2048-byte sectors, with the BEA01 and NSR02 descriptors at the start of the first two.
  Bytes udf(3 * 2048, 0);
  const uint8_t bea[] = {0, 'B', 'E', 'A', '0', '1', 1};
  const uint8_t nsr[] = {0, 'N', 'S', 'R', '0', '2', 1};
  std::memcpy(&udf[0], bea, sizeof bea);
  std::memcpy(&udf[2048], nsr, sizeof nsr);
  seed("layout_scan", "udf", udf);
}

// Serves an in-memory image to the UIF writer. The data is handed out in order through the at_
// cursor, and the track table and descriptor are offered only when given, meaning a non-empty
// table and a non-zero kind.
class MemorySource final : public UifWriteSource {
 public:
  MemorySource(Bytes data, Bytes table = {}, uint32_t kind = 0, Bytes descriptor = {})
      : data_(std::move(data)), table_(std::move(table)), kind_(kind), descriptor_(std::move(descriptor)) {}
  bool total_size(uint64_t* out) override {
    *out = data_.size();
    return true;
  }
  bool read_next(uint8_t* out, size_t length) override {
    // Reads are all-or-nothing: a request longer than what remains fails without copying, and
    // comparing against the remaining count cannot overflow.
    if (length > data_.size() - at_) return false;
    std::memcpy(out, data_.data() + at_, length);
    at_ += length;
    return true;
  }
  bool track_table(Bytes* out) override {
    if (table_.empty()) return false;
    *out = table_;
    return true;
  }
  bool descriptor(uint32_t* kind, Bytes* out) override {
    if (kind_ == 0) return false;
    *kind = kind_;
    *out = descriptor_;
    return true;
  }

 private:
  Bytes data_, table_;
  uint32_t kind_;
  Bytes descriptor_;
  std::size_t at_ = 0;
};

// Collects the writer's output in memory. Appends never fail, and read_at reads back bytes that
// were already appended.
class MemoryTarget final : public UifWriteTarget {
 public:
  bool append(const uint8_t* data, size_t length) override {
    bytes.insert(bytes.end(), data, data + length);
    return true;
  }
  uint64_t size() const override { return bytes.size(); }
  bool read_at(uint64_t offset, uint8_t* out, size_t length) override {
    // Checks the offset first and then the remaining length, so offset + length is never computed
    // and cannot wrap.
    if (offset > bytes.size() || length > bytes.size() - offset) return false;
    std::memcpy(out, bytes.data() + offset, length);
    return true;
  }
  Bytes bytes;
};

// Params arrive by value, so forcing one thread leaves the caller's copy unchanged; any result
// other than kOk stops the run with status 1.
Bytes write_uif(MemorySource source, UifFormatWriteParams params) {
  MemoryTarget target;
  params.threads = 1;
  if (write_uif_container(source, target, params) != UifWriteResult::kOk) {
    std::fprintf(stderr, "the UIF writer failed\n");
    std::exit(1);
  }
  return target.bytes;
}

void uif_seeds() {
  // A small image with a zero run, repeated and varied data: zero-run,
  // compressed and raw records.
  Bytes data = fuzz::small_plain_image(24);
  // Sectors 20 and 21 are zeroed, which is bytes 40960 up to 45056.
  std::fill(data.begin() + 2048 * 20, data.begin() + 2048 * 22, 0);
  UifFormatWriteParams params;
  // Settings accumulate: each seed below keeps every field set for the ones before it, so the
  // lzma86 seed still uses key index 3.
  params.units_per_block = 4;
  seed("uif_container", "zlib", write_uif(MemorySource(data), params));
  params.key_index = 3;
  seed("uif_container", "zlib-builtin-key", write_uif(MemorySource(data), params));
  params.method = kUifMethodLzma86;
  seed("uif_container", "lzma86", write_uif(MemorySource(data), params));
  params.method = kUifMethodLzma86Cascade;
  params.key_index = 0x5A;
  params.key_selector = 7;
  seed("uif_container", "lzma86-cascade", write_uif(MemorySource(data), params));

  const auto cue = testing::BuildCue(tiny_disc(), "disc.bin");
  const Bytes table = build_table_mount_request(0, "disc.bin", "", table_entries());
  corv::MountRequestView view;
  (void)parse_mount_request(table.data(), table.size(), &view);
  const Bytes table_bytes(view.table.bytes, view.table.bytes + view.table.table_length);
  UifFormatWriteParams typed;
  typed.units_per_block = 8;
  seed("uif_container", "track-table",
       write_uif(MemorySource(cue.bin, table_bytes, kUifDescriptorCue, Bytes(cue.sheet.begin(), cue.sheet.end())),
                 typed));

  UifFormatWriteParams protected_params;
  protected_params.units_per_block = 4;
  // The protected seeds use a key schedule derived from a fixed phrase. The second one switches to
  // LZMA86 and passes the cue image with the table and the NRG descriptor kind but no descriptor
  // bytes.
  protected_params.flags = kUifFlagPassword;
  protected_params.password_key = des_schedules_for_phrase("fuzz-password");
  seed("uif_protected", "zlib", write_uif(MemorySource(data), protected_params));
  protected_params.method = kUifMethodLzma86;
  seed("uif_protected", "lzma86",
       write_uif(MemorySource(cue.bin, table_bytes, kUifDescriptorNrg), protected_params));
}

void image_format_seeds() {
  // Each of the two discs is written as a cue sheet, as a CCD file in hexadecimal and in decimal
  // with LF line ends, and as an MDS file. The variants below build from the tiny discs, except
  // etn2.
  for (const auto& [name, disc] : {std::pair<std::string, testing::FixtureDisc>{"tiny", tiny_disc()},
                                   {"mixed", testing::MixedModeDisc()}}) {
    seed("cue_sheet", name, testing::BuildCue(disc, "disc.bin").sheet);
    seed("ccd_image", name, testing::BuildCcd(disc).ccd);
    testing::CcdOptions decimal;
    decimal.hexadecimal = false;
    decimal.line_end = "\n";
    seed("ccd_image", name + "-decimal", testing::BuildCcd(disc, decimal).ccd);
    seed("mds_image", name, testing::BuildMds(disc).mds);
  }
  testing::MdsOptions raw;
  raw.data_sector_size = 2352;
  raw.adr5_entries = true;
  seed("mds_image", "raw-adr5", testing::BuildMds(tiny_disc(), raw).mds);
  seed("mds_image", "two-sessions", testing::BuildMds(tiny_two_sessions()).mds);
  seed("nrg_image", "dao", testing::BuildDaoNrg(tiny_disc()).bytes);
  testing::NrgOptions times;
  times.times_in_cue_points = true;
  times.data_sector_size = 2352;
  seed("nrg_image", "dao-times", testing::BuildDaoNrg(tiny_disc(), times).bytes);
  seed("nrg_image", "two-sessions", testing::BuildDaoNrg(tiny_two_sessions()).bytes);
  seed("nrg_image", "etn2", testing::BuildEtn2Nrg(3).bytes);
}

// A value file as the target takes it: header, then the record with its
// enciphered part in clear.
Bytes value_file(uint32_t type, Bytes record, std::size_t clear_prefix, const DesSchedules& key) {
  // Deciphers only whole 8-byte groups after the clear prefix and leaves any remainder as it is. A
  // 20-byte record with prefix 4 has 2 groups, or 16 bytes, while the dword seed's 4 bytes with
  // prefix 0 have none.
  const std::size_t groups = (record.size() - clear_prefix) / 8;
  des_decrypt_groups(key, record.data() + clear_prefix, groups);
  // The header holds the magic at 0, the value type at 4 and the record length at 8, all
  // little-endian, and the record bytes follow it.
  Bytes out(platform::value_file::kHeaderSize);
  store_le32(out.data(), platform::value_file::kMagicValue);
  store_le32(out.data() + 4, type);
  store_le32(out.data() + 8, uint32_t(record.size()));
  out.insert(out.end(), record.begin(), record.end());
  return out;
}

void saved_record_seeds() {
  DesSchedules key{};
  // The same schedule goes to the record encoders and to value_file.
  des_set_key(&key, ondrel::kDefaultRecordKey.data());
  const uint32_t binary = platform::REG_BINARY;
  seed("saved_record", "empty", value_file(binary, ondrel::encode_empty_drive_record(), 4, key));
  seed("saved_record", "path",
       value_file(binary, ondrel::encode_path_drive_record(key, "/images/disc.iso"), 4, key));
  const Bytes table = build_table_mount_request(0, "/images/disc.bin", "", table_entries());
  corv::MountRequestView view;
  (void)parse_mount_request(table.data(), table.size(), &view);
  seed("saved_record", "table",
       value_file(binary,
                  ondrel::encode_table_drive_record(
                      key, std::span<const uint8_t>(view.table.bytes, view.table.table_length)),
                  4, key));
  const Bytes files = build_multi_file_mount_request(
      0, {{"/images/Track 01.bin", 0}, {"/images/Track 02.bin", 4704}}, "/images/disc.cue", table_entries());
  (void)parse_mount_request(files.data(), files.size(), &view);
  seed("saved_record", "files",
       value_file(binary,
                  ondrel::encode_files_drive_record(
                      key, std::span<const uint8_t>(view.table.bytes, view.table.table_length)),
                  4, key));
  seed("saved_record", "dword", value_file(platform::REG_DWORD, le32(0), 0, key));
}

}  // namespace

// Builds UDIF images for three block layouts, each with its table once in a resource fork and once
// in a property list, plus three DAA images.
void container_seeds() {
  using K = testing::UdifBlockKind;
  const struct {
    const char* name;
    std::vector<testing::UdifBlockSpec> blocks;
  } layouts[] = {
      {"raw-zero-zlib", {{K::kRaw, 4}, {K::kZeroFill, 2}, {K::kZlib, 8}}},
      {"bzip2", {{K::kBzip2, 8}, {K::kRaw, 2}}},
      {"lzfse-adc", {{K::kZlib, 2}, {K::kLzfse, 2}, {K::kAdc, 2}}},
  };
  for (const auto& l : layouts) {
    uint32_t sectors = 0;
    // The disk size is the sum of the block sizes, so the first layout's 4 + 2 + 8 gives 14
    // sectors.
    for (const auto& b : l.blocks) sectors += b.sectors;
    Bytes disk = testing::MakeUdifDisk(sectors, 7);
    std::size_t at = 0;  // zero-fill blocks hold zeros
    for (const auto& b : l.blocks) {
      // at tracks each block's byte offset at 512 bytes per sector, so with raw 4 then zero-fill 2
      // the bytes 2048 up to 3071 are cleared.
      if (b.kind == K::kZeroFill) std::fill_n(disk.begin() + at, std::size_t(b.sectors) * 512, 0);
      at += std::size_t(b.sectors) * 512;
    }
    for (auto home : {testing::UdifTableHome::kResourceFork, testing::UdifTableHome::kPropertyList}) {
      const bool fork = home == testing::UdifTableHome::kResourceFork;
      seed("udif_image", std::string(l.name) + (fork ? "-fork" : "-plist"), testing::BuildUdif(disk, l.blocks, home).file);
    }
  }
  // The image is 16384 * 3 + 1000 = 50152 bytes; only the first file each BuildDaa call returns is
  // written as a seed.
  const Bytes image = testing::MakeDaaImage(16384 * 3 + 1000, 3);
  seed("daa_image", "lzma", testing::BuildDaa(image, {0x110, 16384, {0}, 1, 0}).front());
  seed("daa_image", "stored-lzma-type1", testing::BuildDaa(image, {0x110, 16384, {-1, 0, 1}, 1, 0}).front());
  seed("daa_image", "format-100", testing::BuildDaa(image, {0x100, 16384, {1}, 1, 0}).front());
}

int main(int argc, char** argv) {
  // Exactly one argument, the corpus folder, is required; otherwise the run exits with status 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  // g_root must be set before the first seed call, and each call below writes only its own
  // targets' folders.
  mount_request_seeds();
  control_frame_seeds();
  control_records_seeds();
  scsi_seeds();
  layout_seeds();
  uif_seeds();
  image_format_seeds();
  saved_record_seeds();
  container_seeds();
  return 0;
}

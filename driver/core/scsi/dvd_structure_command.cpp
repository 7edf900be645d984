// READ DVD STRUCTURE for DVD-sized images: physical format, copyright
// management and manufacturing information of layer 0. Its failures use the
// long sense form.
#include <algorithm>
#include <array>
#include <cstring>

#include "driver/core/scsi/cdb_layouts.h"
#include "driver/core/scsi/command_handlers.h"
#include "driver/core/scsi/field_access.h"
#include "shared/records/endian.h"

namespace ondrel::commands {
namespace {

namespace dvd_format {
inline constexpr uint8_t kPhysical = 0x00;
inline constexpr uint8_t kCopyright = 0x01;
inline constexpr uint8_t kManufacturing = 0x04;
inline constexpr uint8_t kStructureList = 0xFF;  // answered with no data
}  // namespace dvd_format

// Header shared by every structure: data length then two reserved bytes.
namespace structure_header {
inline constexpr corv::FieldSpec kDataLength{0, 2};  // bytes after this field
inline constexpr corv::FieldSpec kReserved{2, 2};
inline constexpr std::size_t kSize = 4;
inline constexpr corv::FieldSpec kFields[] = {kDataLength, kReserved};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace structure_header

// Physical format information (format 0) and manufacturing information
// (format 4) are 2048 bytes of data after the header.
inline constexpr std::size_t kLongStructureSize = structure_header::kSize + 2048;

namespace physical_format {
inline constexpr corv::FieldSpec kDataLength{0, 2};
inline constexpr corv::FieldSpec kReserved{2, 2};
inline constexpr corv::FieldSpec kBookType{4, 1};  // book type, part version
inline constexpr corv::FieldSpec kDiscSize{5, 1};  // disc size, maximum rate
inline constexpr corv::FieldSpec kLayers{6, 1};    // layer count, track path, layer type
inline constexpr corv::FieldSpec kDensity{7, 1};   // linear and track density
inline constexpr corv::FieldSpec kStartOfData{8, 4};
inline constexpr corv::FieldSpec kEndOfData{12, 4};
inline constexpr corv::FieldSpec kEndOfLayer0{16, 4};
inline constexpr corv::FieldSpec kBca{20, 1};
inline constexpr corv::FieldSpec kMediaSpecific{21, kLongStructureSize - 21};
inline constexpr corv::FieldSpec kFields[] = {kDataLength, kReserved,  kBookType,   kDiscSize,
                                              kLayers,     kDensity,   kStartOfData, kEndOfData,
                                              kEndOfLayer0, kBca,      kMediaSpecific};
static_assert(corv::fields_are_contiguous(kFields, kLongStructureSize));
inline constexpr uint32_t kFirstDataSector = 0x030000;  // physical sector of LBA 0
// The end of the data area is reported as the last LBA plus this value.
inline constexpr uint32_t kEndOfDataBias = 0x30002;
}  // namespace physical_format

namespace copyright {
inline constexpr corv::FieldSpec kDataLength{0, 2};
inline constexpr corv::FieldSpec kReserved{2, 2};
inline constexpr corv::FieldSpec kProtection{4, 1};  // 0: no copy protection
inline constexpr corv::FieldSpec kRegions{5, 1};     // 0: playable in all regions
inline constexpr corv::FieldSpec kReserved6{6, 2};
inline constexpr std::size_t kSize = 8;
inline constexpr corv::FieldSpec kFields[] = {kDataLength, kReserved, kProtection, kRegions, kReserved6};
static_assert(corv::fields_are_contiguous(kFields, kSize));
}  // namespace copyright

// Answers up to 2052 bytes; only the first `size` are returned.
struct Structure {
  std::array<uint8_t, kLongStructureSize> bytes{};
  uint32_t size = 0;
};

bool build_physical_format(ImageSource& image, Structure& s) {
  namespace pf = physical_format;
  std::array<uint8_t, 8> capacity{};
  if (image.read_capacity(capacity.data(), capacity.size()) != 0) return false;
  const uint32_t last_lba = corv::load_be32(capacity.data());  // bytes 0..3 of READ CAPACITY data
  put_be<pf::kDataLength>(s.bytes, kLongStructureSize - 2);
  put_be<pf::kBookType>(s.bytes, 0x01);  // DVD-ROM, part version 1
  put_be<pf::kDiscSize>(s.bytes, 0x02);  // 120 mm, 10.08 Mbit/s
  put_be<pf::kLayers>(s.bytes, 0x01);    // one layer, parallel track path, embossed
  put_be<pf::kDensity>(s.bytes, 0x10);   // 0.293 um linear, 0.74 um track
  put_be<pf::kStartOfData>(s.bytes, pf::kFirstDataSector);
  put_be<pf::kEndOfData>(s.bytes, last_lba + pf::kEndOfDataBias);
  s.size = kLongStructureSize;
  return true;
}

}  // namespace

corv::NTSTATUS read_dvd_structure(CommandContext& c) {
  const uint8_t format = uint8_t(cdb_field<cdb::read_dvd_structure::kFormat>(c.srb));
  const uint8_t layer = uint8_t(cdb_field<cdb::read_dvd_structure::kLayer>(c.srb));
  if (format == dvd_format::kStructureList) {
    c.srb.data_transfer_length = 0;
    return corv::STATUS_SUCCESS;
  }
  if (!c.drive.image->large_image()) return c.fail(sense::kIncompatibleFormat);
  if (layer != 0) return c.fail(sense::kInvalidFieldInCdb);

  Structure s;
  switch (format) {
    case dvd_format::kPhysical:
      if (!build_physical_format(*c.drive.image, s)) return c.fail(sense::kInvalidFieldInCdb);
      break;
    case dvd_format::kCopyright:
      put_be<copyright::kDataLength>(s.bytes, copyright::kSize - 2);
      s.size = copyright::kSize;
      break;
    case dvd_format::kManufacturing:
      put_be<structure_header::kDataLength>(s.bytes, kLongStructureSize - 2);
      s.size = kLongStructureSize;
      break;
    default:
      return c.fail(sense::kInvalidFieldInCdb);
  }
  return_answer(c.srb, s.bytes.data(), s.size, ClearBuffer::kNo);
  return corv::STATUS_SUCCESS;
}

}  // namespace ondrel::commands

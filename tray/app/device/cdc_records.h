#pragma once
// The device layer's description of a physical (or virtual) CD/DVD drive and
// of one command to it.
//
// The records keep the original field order. Their C names began with an
// underscore and a capital letter, which C++ reserves, so the leading
// underscore is dropped here (CDC_HANDLE1 for the handle record, and so on).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corv::app {

// Transports, the kind field of a handle.
enum class CdcKind : uint32_t {
  kControlDriver = 0,  // the CD control driver; address = its drive identifier
  kDirect = 1,         // direct pass-through; address = the layer's open device number
  kAspi = 2,           // ASPI; address = adapter << 16 | target (logical unit 0)
};

// The handle by which callers name a drive (8 bytes in the original).
struct CDC_HANDLE1 {
  CdcKind kind = CdcKind::kDirect;
  uint32_t address = 0;
};

// The value of the drive record for drives found by direct access and ASPI:
// the transfer size a command may move [bytes].
inline constexpr uint32_t kDirectTransferSize = 0x10000;
inline constexpr std::size_t kCdromNameSize = 64;

// One drive of the drive list (72 bytes in the original).
struct CDC_CDROM_INFO {
  const CDC_HANDLE1* handle = nullptr;  // owned by the device layer
  uint32_t value = kDirectTransferSize;
  std::array<char, kCdromNameSize> name{};  // zero-terminated

  std::string name_text() const;
  void set_name(const std::string& text);  // cut to 63 characters
  // Not part of the original record: false for a drive the user may not
  // open (it is listed so that the user sees why it cannot be used).
  bool accessible = true;
  // Not part of the original record: which transport stands behind a direct
  // handle ("sg" for a /dev/sr node, "ondrel" for a virtual drive, or the
  // kind's own name).
  std::string transport;
  // Not part of the original record: what a user names the drive by, its
  // device path ("/dev/sr0") or a virtual drive's identifier ("26").
  std::string source;
};

enum class CdcDirection : uint32_t { kIn = 0, kOut = 1 };

inline constexpr uint32_t kCdcRequestSize = 52;
inline constexpr uint32_t kMaxSenseLength = 18;
inline constexpr uint32_t kMaxCdbLength = 16;
// Every caller of the command operations uses this timeout [seconds].
inline constexpr uint32_t kCommandTimeout = 7200;

// The command record every caller fills and the layer executes (52 bytes in
// the original; the buffers are pointers here).
struct CDC_SCSI_REQUEST {
  uint32_t size = kCdcRequestSize;
  uint32_t status = 0;  // out: 1 when the transport completed the command
  uint32_t timeout = kCommandTimeout;  // [seconds]
  CdcDirection direction = CdcDirection::kIn;
  uint32_t data_length = 0;  // [bytes]
  uint8_t* data = nullptr;
  uint32_t sense_length = 0;  // [bytes] wanted, at most 18
  uint8_t* sense = nullptr;
  uint32_t cdb_length = 0;    // 6, 10 or 12 (at most 16)
  std::array<uint8_t, kMaxCdbLength> cdb{};
};

// Completion statuses after the bits 0x40 and 0x80 are cleared.
inline constexpr uint32_t kStatusSuccess = 1;
inline constexpr uint32_t kStatusShortTransfer = 18;  // success, data overrun
// The status rule every caller applies.
bool cdc_status_ok(uint32_t status);
// The sense key: low four bits of sense byte 2 (0 when fewer than 3 bytes).
uint8_t cdc_sense_key(const uint8_t* sense, std::size_t length);

inline constexpr uint8_t kSenseKeyNotReady = 2;
inline constexpr uint8_t kSenseKeyUnitAttention = 6;

// One track of a table of contents (11 bytes in the original).
struct CDC_TOC_DESC {
  uint8_t adr = 0;      // 4 bits
  uint8_t control = 0;  // 4 bits; bit 2 set for a data track
  uint8_t track = 0;
  uint32_t lba = 0;     // start as a logical block
  uint8_t reserved = 0;
  uint8_t minutes = 0, seconds = 0, frames = 0;  // start as MSF (150 frames included)

  bool is_data() const { return (control & 0x04) != 0; }
};

// Disc information that the image library uses (21 bytes in the original);
// byte numbers are those of the READ DISC INFORMATION answer.
struct CDC_DISC_INFO {
  uint8_t disc_status = 0;         // byte 2 bits 0-1
  uint8_t last_session_state = 0;  // byte 2 bits 2-3
  uint8_t erasable = 0;            // byte 2 bit 4
  uint8_t first_track = 0;         // byte 3
  uint8_t sessions = 0;            // byte 4
  uint8_t first_track_last_session = 0;  // byte 5
  uint8_t last_track_last_session = 0;   // byte 6
  uint8_t disc_type = 0;                 // byte 8
  uint32_t disc_identification = 0;      // bytes 12-15
  uint8_t reserved = 0;
  std::array<uint8_t, 7> lead_in_and_out{};  // bytes 17-23
  uint8_t background_format_status = 0;      // byte 7 bits 0-1
};

// Minutes, seconds and frames of a logical block number (no 150-frame offset).
struct Msf {
  uint32_t minutes = 0, seconds = 0, frames = 0;
};
Msf lba_to_msf(uint32_t lba);
uint8_t decimal_to_bcd(uint8_t value);

}  // namespace corv::app

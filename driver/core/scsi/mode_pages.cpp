/*
 * Builds the mode page images MODE SENSE returns and applies the page data MODE SELECT sends. Each
 * page builder starts from a zeroed fixed-size array and fills its fields with put_be.
 * build_mode_pages copies the selected pages one after another into the caller's buffer.
 * apply_mode_pages walks a parameter list and copies the fields of pages 01 and 1A into
 * ModePageState. That state is the only data the two directions share; pages 2A and 0D are the
 * same on every call.
 */
#include "driver/core/scsi/mode_pages.h"

#include <cstring>

#include "driver/core/scsi/field_access.h"
#include "shared/records/endian.h"

namespace ondrel {
namespace {

std::array<uint8_t, capabilities_page::kSize> capabilities() {
  namespace p = capabilities_page;
  std::array<uint8_t, p::kSize> page{};
  put_be<p::kCode>(page, mode_page::kCapabilities);
  // The page length counts the bytes after the two-byte header: 26-2=24.
  put_be<p::kLength>(page, p::kSize - mode_page::kPageHeaderSize);
  put_be<p::kReadMedia>(page, 0x3F);  // CD-R, CD-RW, method 2, DVD-ROM, DVD-R, DVD-RAM
  put_be<p::kFeatures4>(page, 0x75);  // audio play, digital port 1, mode 2 form 1 and 2, multi-session
  put_be<p::kFeatures5>(page, 0x7F);  // CD-DA commands, accurate stream, R-W, de-interleaved, C2, ISRC, UPC
  put_be<p::kMechanism>(page, 0x29);  // tray loading, eject, lock
  put_be<p::kMaxReadSpeed>(page, 0x1600);
  put_be<p::kVolumeLevels>(page, 0x0100);
  put_be<p::kBufferSize>(page, 0x0200);
  put_be<p::kCurrentReadSpeed>(page, 0x1600);
  put_be<p::kFeatures17>(page, 0x18);
  put_be<p::kCopyManagementRevision>(page, 0x0001);
  return page;
}

// Only current values reflect the state. Default and saved values both report error recovery 1 and
// zero counts, which match ModePageState's initial values.
std::array<uint8_t, error_recovery_page::kSize> error_recovery(const ModePageState& s, uint8_t page_control) {
  namespace p = error_recovery_page;
  const bool current = page_control == mode_page::kCurrentValues;
  std::array<uint8_t, p::kSize> page{};
  put_be<p::kCode>(page, mode_page::kErrorRecovery);
  put_be<p::kLength>(page, p::kSize - mode_page::kPageHeaderSize);
  put_be<p::kErrorRecovery>(page, current ? s.error_recovery : 1);
  put_be<p::kReadRetryCount>(page, current ? s.read_retry_count : 0);
  put_be<p::kCertification>(page, current ? s.certification_bits : 0);
  put_be<p::kWriteRetryCount>(page, current ? s.write_retry_count : 0);
  return page;
}

std::array<uint8_t, cd_parameters_page::kSize> cd_parameters() {
  namespace p = cd_parameters_page;
  std::array<uint8_t, p::kSize> page{};
  put_be<p::kCode>(page, mode_page::kCdParameters);
  put_be<p::kLength>(page, p::kSize - mode_page::kPageHeaderSize);
  put_be<p::kSecondsPerMinute>(page, 60);
  put_be<p::kFramesPerSecond>(page, 75);
  return page;
}

std::array<uint8_t, power_condition_page::kSize> power_condition(const ModePageState& s, uint8_t page_control) {
  namespace p = power_condition_page;
  std::array<uint8_t, p::kSize> page{};
  put_be<p::kCode>(page, mode_page::kPowerCondition);
  put_be<p::kLength>(page, p::kSize - mode_page::kPageHeaderSize);
  // For any other page control the flags and both timers stay zero. A timer is written only while
  // its enable bit is set, so a stored timer reads as zero when disabled. For example, idle on
  // with timer 300 gives byte 3 = 0x02 and bytes 4..7 = 00 00 01 2C.
  if (page_control == mode_page::kCurrentValues) {
    uint8_t flags = 0;
    if (s.idle_enabled) {
      flags |= p::kIdle;
      put_be<p::kIdleTimer>(page, s.idle_timer);
    }
    if (s.standby_enabled) {
      flags |= p::kStandby;
      put_be<p::kStandbyTimer>(page, s.standby_timer);
    }
    put_be<p::kTimerFlags>(page, flags);
  }
  return page;
}

// Returns the page size so the caller can advance its write offset.
template <std::size_t N>
std::size_t append(uint8_t* out, const std::array<uint8_t, N>& page) {
  std::memcpy(out, page.data(), N);
  return N;
}

}  // namespace

std::size_t build_mode_pages(const ModePageState& state, uint8_t page_code, uint8_t page_control, uint8_t* out) {
  const bool all = page_code == mode_page::kAllPages;
  std::size_t n = 0;
  // n accumulates the offset. With 0x3F it ends at 26+12+8+12=58; a code that matches no page
  // leaves 0.
  if (all || page_code == mode_page::kCapabilities) n += append(out + n, capabilities());
  if (all || page_code == mode_page::kErrorRecovery) n += append(out + n, error_recovery(state, page_control));
  if (all || page_code == mode_page::kCdParameters) n += append(out + n, cd_parameters());
  if (all || page_code == mode_page::kPowerCondition) n += append(out + n, power_condition(state, page_control));
  return n;
}

void apply_mode_pages(const uint8_t* pages, std::size_t length, ModePageState& state) {
  // Pages 01 and 1A are used when they carry at least their first 12 bytes.
  constexpr std::size_t kMinPageLength = 10;
  std::size_t at = 0;
  // The break below keeps at at or under length, so length - at cannot wrap.
  while (length - at >= 3) {
    const uint8_t* page = pages + at;
    const uint8_t code = page[mode_page::kPageCode.offset] & mode_page::kCodeMask;
    const std::size_t page_length = page[mode_page::kPageLength.offset];
    // A truncated page ends the walk; pages already applied keep their effect.
    if (at + mode_page::kPageHeaderSize + page_length > length) break;
    if (code == mode_page::kErrorRecovery && page_length >= kMinPageLength) {
      namespace p = error_recovery_page;
      state.error_recovery = page[p::kErrorRecovery.offset];
      state.read_retry_count = page[p::kReadRetryCount.offset];
      state.certification_bits = page[p::kCertification.offset] & p::kCertificationMask;
      state.write_retry_count = page[p::kWriteRetryCount.offset];
    } else if (code == mode_page::kPowerCondition && page_length >= kMinPageLength) {
      namespace p = power_condition_page;
      const uint8_t flags = page[p::kTimerFlags.offset];
      state.idle_enabled = (flags & p::kIdle) ? 1 : 0;
      state.standby_enabled = (flags & p::kStandby) ? 1 : 0;
      // The timers are stored whether or not their enable bits are set. Reading bytes 4..11 is in
      // range because page_length >= 10 means all 12 bytes are present.
      state.idle_timer = get_be_at<p::kIdleTimer, p::kSize>(page);
      state.standby_timer = get_be_at<p::kStandbyTimer, p::kSize>(page);
    }
    // Pages with other codes, or shorter than 10 bytes, are stepped over by their declared length.
    at += mode_page::kPageHeaderSize + page_length;
  }
}

}  // namespace ondrel

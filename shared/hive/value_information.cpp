/*
 * Serializes one registry value or subkey into the platform's fixed-offset answer layouts in a
 * caller's buffer. Each case first computes the size of the whole answer and stores it in
 * *result_length, before it checks the buffer. So a caller whose buffer is too short still learns
 * how much to allocate. Fixed fields are written only when the buffer holds the whole fixed part.
 * copy_part then writes the name or data as far as it fits and reports whether it was cut.
 */
#include "shared/hive/value_information.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "shared/text/utf16.h"
#include "shared/records/endian.h"

namespace corv::platform {
namespace {

std::vector<uint8_t> wide_name(std::string_view name) {
  auto wide = utf8_to_utf16(name);
  // A name that fails UTF-8 conversion becomes empty, so its name length is 0.
  return utf16_bytes(wide ? std::u16string_view(*wide) : std::u16string_view());
}

// Copies as much of `part` as fits at `offset`; false when not all of it did.
bool copy_part(std::span<uint8_t> buffer, std::size_t offset, std::span<const uint8_t> part) {
  // room is zero when offset lies at or past the buffer end, so no copy happens there. An empty
  // part counts as fully copied.
  std::size_t room = buffer.size() > offset ? buffer.size() - offset : 0;
  std::size_t count = std::min(room, part.size());
  if (count != 0) std::memcpy(buffer.data() + offset, part.data(), count);
  return count == part.size();
}

uint32_t u32(std::size_t v) { return static_cast<uint32_t>(v); }

}  // namespace

NTSTATUS write_value_information(KeyValueInformationClass cls, std::string_view name, uint32_t type,
                                 std::span<const uint8_t> data, std::span<uint8_t> buffer, uint32_t* result_length) {
  switch (cls) {
    case KeyValueInformationClass::kBasic: {
      namespace L = value_basic_info;
      std::vector<uint8_t> wide = wide_name(name);
      *result_length = u32(L::kNameOffset + wide.size());
      if (buffer.size() < L::kNameOffset) return STATUS_BUFFER_TOO_SMALL;
      store_le32(buffer.data() + L::kTitleIndex.offset, 0);
      store_le32(buffer.data() + L::kType.offset, type);
      store_le32(buffer.data() + L::kNameLength.offset, u32(wide.size()));
      return copy_part(buffer, L::kNameOffset, wide) ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
    }
    case KeyValueInformationClass::kFull: {
      namespace L = value_full_info;
      std::vector<uint8_t> wide = wide_name(name);
      // The data starts at the end of the name rounded up to a multiple of 4. With a 10-byte name,
      // 20 + 10 = 30 rounds to 32, so 4 data bytes make result_length 36.
      std::size_t data_offset = (L::kNameOffset + wide.size() + 3) & ~std::size_t(3);
      *result_length = u32(data_offset + data.size());
      if (buffer.size() < L::kNameOffset) return STATUS_BUFFER_TOO_SMALL;
      store_le32(buffer.data() + L::kTitleIndex.offset, 0);
      store_le32(buffer.data() + L::kType.offset, type);
      store_le32(buffer.data() + L::kDataLength.offset, u32(data.size()));
      store_le32(buffer.data() + L::kNameLength.offset, u32(wide.size()));
      if (!copy_part(buffer, L::kNameOffset, wide)) {
        // No room for the whole name: the data is not placed at all.
        store_le32(buffer.data() + L::kDataOffset.offset, 0xFFFFFFFF);
        return STATUS_BUFFER_OVERFLOW;
      }
      // The real offset is stored only once the whole name has fit. A buffer that ends inside the
      // data still gets this offset, a partial data copy and STATUS_BUFFER_OVERFLOW.
      store_le32(buffer.data() + L::kDataOffset.offset, u32(data_offset));
      return copy_part(buffer, data_offset, data) ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
    }
    case KeyValueInformationClass::kPartial: {
      namespace L = value_partial_info;
      *result_length = u32(L::kDataOffset + data.size());
      // This layout carries no name, so its size depends only on the data. A 4-byte REG_DWORD
      // gives 12 + 4 = 16.
      if (buffer.size() < L::kDataOffset) return STATUS_BUFFER_TOO_SMALL;
      store_le32(buffer.data() + L::kTitleIndex.offset, 0);
      store_le32(buffer.data() + L::kType.offset, type);
      store_le32(buffer.data() + L::kDataLength.offset, u32(data.size()));
      return copy_part(buffer, L::kDataOffset, data) ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
    }
  }
  // Reached only for a class number outside the three enum values, since every case returns.
  return STATUS_INVALID_PARAMETER;
}

NTSTATUS write_key_information(KeyInformationClass cls, std::string_view name, uint64_t last_write_time,
                               std::span<uint8_t> buffer, uint32_t* result_length) {
  // Any other class is refused before *result_length is set, so it is left unchanged.
  if (cls != KeyInformationClass::kBasic) return STATUS_INVALID_PARAMETER;
  namespace L = key_basic_info;
  std::vector<uint8_t> wide = wide_name(name);
  *result_length = u32(L::kNameOffset + wide.size());
  if (buffer.size() < L::kNameOffset) return STATUS_BUFFER_TOO_SMALL;
  // The 8-byte time takes the first field, which moves the title index and name length to offsets
  // 8 and 12.
  store_le64(buffer.data() + L::kLastWriteTime.offset, last_write_time);
  store_le32(buffer.data() + L::kTitleIndex.offset, 0);
  store_le32(buffer.data() + L::kNameLength.offset, u32(wide.size()));
  return copy_part(buffer, L::kNameOffset, wide) ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
}

}  // namespace corv::platform

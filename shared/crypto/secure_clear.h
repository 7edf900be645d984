#pragma once
// Overwrites key material with zeros through a volatile pointer, so the
// compiler cannot drop the stores as dead when the object is freed next.
#include <cstddef>
#include <cstdint>

namespace corv {

inline void secure_clear(void* data, size_t size) {
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

}  // namespace corv

#pragma once
// Declares a byte layout once: each field is an offset and a width, and the
// static_assert helpers below check at compile time that the fields follow one
// another without gaps and that the record has its documented size.
#include <cstddef>

namespace corv {

struct FieldSpec {
  std::size_t offset;
  std::size_t width;
  constexpr std::size_t end() const { return offset + width; }
};

// True when every field starts where the previous one ends, the first at 0,
// and the last ends at `total`.
template <std::size_t N>
constexpr bool fields_are_contiguous(const FieldSpec (&fields)[N], std::size_t total) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].offset != at) return false;
    at = fields[i].end();
  }
  return at == total;
}

// True when the fields follow one another without gaps from `from` to `to`:
// a layout that fills a span inside a larger record.
template <std::size_t N>
constexpr bool fields_fill_span(const FieldSpec (&fields)[N], std::size_t from, std::size_t to) {
  std::size_t at = from;
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].offset != at) return false;
    at = fields[i].end();
  }
  return at == to;
}

}  // namespace corv

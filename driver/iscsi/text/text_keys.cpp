/*
 * Reads and writes key=value text as NUL-terminated pairs: parse_text walks a data segment pair by
 * pair and rejects the whole segment at its first bad pair, and append_text writes one pair in the
 * same format.
 */
#include "driver/iscsi/text/text_keys.h"

#include <algorithm>

namespace corv::iscsi {
namespace {

bool key_character(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '+' || c == '@' || c == '_';
}

}  // namespace

std::optional<TextPairs> parse_text(std::span<const uint8_t> data) {
  TextPairs pairs;
  std::size_t at = 0;
  while (at < data.size()) {
    // Runs of NULs are skipped anywhere, between pairs as well as after the last one.
    if (data[at] == 0) {  // padding NULs after the last pair
      ++at;
      continue;
    }
    const auto begin = data.begin() + std::ptrdiff_t(at);
    const auto end = std::find(begin, data.end(), uint8_t(0));
    if (end == data.end()) return std::nullopt;
    const auto equals = std::find(begin, end, uint8_t('='));
    // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
    if (equals == end || equals == begin) return std::nullopt;
    if (std::size_t(equals - begin) > kMaxKeyLength || !std::all_of(begin, equals, key_character)) {
      return std::nullopt;
    }
    pairs.emplace_back(std::string(begin, equals), std::string(equals + 1, end));
    // Resumes just past the pair's terminating NUL.
    at = std::size_t(end - data.begin()) + 1;
  }
  return pairs;
}

void append_text(std::vector<uint8_t>* out, std::string_view key, std::string_view value) {
  out->insert(out->end(), key.begin(), key.end());
  out->push_back('=');
  out->insert(out->end(), value.begin(), value.end());
  out->push_back(0);
}

}  // namespace corv::iscsi

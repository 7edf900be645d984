/*
 * Finds the base64 blobs of a UDIF property list by plain text search, without parsing the XML.
 * The search span runs from the first '<array>' after the blkx key to the next '</array>'; each
 * '<key>Data</key>' in it is followed to its '<data>' element, whose text DecodeBase64 turns into
 * bytes, six bits per character, one byte out whenever eight are held.
 */
#include "shared/udif/plist_tables.h"

namespace corv {
namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool DecodeBase64(std::string_view text, std::vector<uint8_t>* out) {
  out->clear();
  uint32_t bits = 0;
  int held = 0;
  // Once an '=' is seen, only whitespace or more '=' may follow; any later base64 character fails.
  bool padding = false;
  for (char c : text) {
    if (IsSpace(c)) continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const int v = Base64Value(c);
    if (v < 0 || padding) return false;
    bits = (bits << 6) | uint32_t(v);
    held += 6;
    // For 'TWE=': T and W give 12 bits, so 0x4D goes out with 4 held; E brings 10, so 0x61 goes
    // out and the last 2 bits are dropped.
    if (held >= 8) {
      held -= 8;
      out->push_back(uint8_t(bits >> held));
    }
  }
  return true;
}

bool ExtractUdifPlistTables(std::string_view xml, std::vector<std::vector<uint8_t>>* tables) {
  tables->clear();
  const std::size_t key = xml.find("<key>blkx</key>");
  if (key == std::string_view::npos) return false;
  const std::size_t array = xml.find("<array>", key);
  if (array == std::string_view::npos) return false;
  const std::size_t array_end = xml.find("</array>", array);
  if (array_end == std::string_view::npos) return false;
  const std::string_view body = xml.substr(array, array_end - array);
  std::size_t at = 0;
  for (;;) {
    const std::size_t data_key = body.find("<key>Data</key>", at);
    // A blkx array with no Data key gives true and no tables.
    if (data_key == std::string_view::npos) break;
    const std::size_t open = body.find("<data>", data_key);
    if (open == std::string_view::npos) return false;
    const std::size_t close = body.find("</data>", open);
    if (close == std::string_view::npos) return false;
    std::vector<uint8_t> blob;
    if (!DecodeBase64(body.substr(open + 6, close - open - 6), &blob)) return false;
    tables->push_back(std::move(blob));
    at = close;
  }
  return true;
}

}  // namespace corv

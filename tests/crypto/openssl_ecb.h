#pragma once
// Runs Debian's openssl as an independent implementation of a published ECB
// cipher: writes `data` to a scratch file, runs `openssl enc -<cipher> -nopad`
// with the legacy provider (DES and Blowfish live there) and returns the
// output. Returns false when the command fails.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/crypto/hex.h"
#include "tests/crypto/scratch_dir.h"

namespace corv::test {

inline bool openssl_ecb(const std::string& cipher, const std::vector<uint8_t>& key, const std::vector<uint8_t>& data,
                        bool decrypt, std::vector<uint8_t>* out) {
  ScratchDir dir;
  if (!dir.ok()) return false;
  const auto in_path = dir.file("in");
  const auto out_path = dir.file("out");
  {
    std::ofstream in(in_path, std::ios::binary);
    in.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!in) return false;
  }
  // Every argument is made here (cipher name, hex key, mkdtemp paths), none
  // comes from outside the test.
  const std::string command = "openssl enc -" + cipher + (decrypt ? " -d" : "") +
                              " -provider legacy -provider default -nopad -K " + to_hex(key) + " -in '" +
                              in_path.string() + "' -out '" + out_path.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream result(out_path, std::ios::binary);
  out->assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace corv::test

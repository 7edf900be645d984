#include "shared/crypto/cascade_components.h"

#include <cstring>

#include "shared/crypto/cascade_constants.h"
#include "shared/crypto/components/majority_lfsr.h"
#include "shared/crypto/des_tables.h"
#include "shared/records/endian.h"

namespace corv::cascade_components {
namespace {

namespace constants = cascade_constants;

// ---- 0x01 3-Way: 12-byte blocks of three little-endian words, 12 key bytes.
// The extra whitening wraps the published cipher: before decrypting, word 2 ^=
// word 0, word 0 ^= word 1, word 1 ^= the constant; encryption undoes these
// steps, in reverse order, after its rounds.
constexpr size_t kThreeWayBlockSize = 12;

void three_way_set_key(CascadeContext& ctx, const uint8_t (&key)[32]) {
  const uint32_t words[3] = {load_le32(key), load_le32(key + 4), load_le32(key + 8)};
  corv::three_way_set_key(&ctx.three_way, words);
}

void three_way_apply(CascadeContext& ctx, uint8_t* buffer, size_t groups, Direction direction) {
  const size_t blocks = 8 * groups / kThreeWayBlockSize;
  for (size_t i = 0; i < blocks; ++i) {
    uint8_t* at = buffer + kThreeWayBlockSize * i;
    uint32_t w[3] = {load_le32(at), load_le32(at + 4), load_le32(at + 8)};
    if (direction == Direction::kEncrypt) {
      three_way_encrypt_block(ctx.three_way, w);
      w[1] ^= constants::kThreeWayWhitening;
      w[0] ^= w[1];
      w[2] ^= w[0];
    } else {
      w[2] ^= w[0];
      w[0] ^= w[1];
      w[1] ^= constants::kThreeWayWhitening;
      three_way_decrypt_block(ctx.three_way, w);
    }
    for (int k = 0; k < 3; ++k) store_le32(at + 4 * k, w[k]);
  }
}

// ---- 0x02 majority-clocked registers: bytes, 8 key bytes, restarted per call.
void lfsr_set_key(CascadeContext& ctx, const uint8_t (&key)[32]) { std::memcpy(ctx.lfsr_key, key, 8); }

void lfsr_apply(CascadeContext& ctx, uint8_t* buffer, size_t groups, Direction) {
  majority_lfsr_apply(ctx.lfsr_key, constants::kLfsrPad, buffer, 8 * groups);
}

// The block ciphers below all work on 8-byte groups read as two little-endian
// words (IDEA: four little-endian 16-bit words).
template <typename Process>
void for_each_word_pair(uint8_t* buffer, size_t groups, Process process) {
  for (size_t g = 0; g < groups; ++g) {
    uint8_t* at = buffer + 8 * g;
    uint32_t first = load_le32(at);
    uint32_t second = load_le32(at + 4);
    process(&first, &second);
    store_le32(at, first);
    store_le32(at + 4, second);
  }
}

// ---- 0x04 Blowfish: 16 key bytes packed as signed bytes, both XOR constants.
void blowfish_set_key(CascadeContext& ctx, const uint8_t (&key)[32]) {
  BlowfishVariant variant;
  variant.round_function_xor = constants::kBlowfishRoundFunctionXor;
  variant.round_xor = constants::kBlowfishRoundXor;
  variant.signed_key_bytes = true;
  corv::blowfish_set_key(&ctx.blowfish, key, 16, variant);
}

void blowfish_apply(CascadeContext& ctx, uint8_t* buffer, size_t groups, Direction direction) {
  const BlowfishState& st = ctx.blowfish;
  if (direction == Direction::kEncrypt) {
    for_each_word_pair(buffer, groups, [&st](uint32_t* l, uint32_t* r) { blowfish_encrypt_block(st, l, r); });
  } else {
    for_each_word_pair(buffer, groups, [&st](uint32_t* l, uint32_t* r) { blowfish_decrypt_block(st, l, r); });
  }
}

// ---- 0x08 GOST: 32 key bytes as eight little-endian words; S-box k is the
// first row of DES S-box k + 1 and substitutes nibble k (k = 0: bits 0-3);
// 28 rounds.
void gost_set_key(CascadeContext& ctx, const uint8_t (&key)[32]) {
  uint32_t words[8];
  for (int i = 0; i < 8; ++i) words[i] = load_le32(key + 4 * i);
  uint8_t boxes[8][16];
  for (int k = 0; k < 8; ++k) std::memcpy(boxes[k], des_tables::kSBoxes[k], 16);
  corv::gost_set_key(&ctx.gost, words, boxes);
}

void gost_apply(CascadeContext& ctx, uint8_t* buffer, size_t groups, Direction direction) {
  const GostState& st = ctx.gost;
  const uint8_t* order = direction == Direction::kEncrypt ? kGostCascadeEncryptOrder : kGostCascadeDecryptOrder;
  for_each_word_pair(buffer, groups, [&st, order](uint32_t* n1, uint32_t* n2) {
    gost_process_block(st, order, sizeof kGostCascadeEncryptOrder, n1, n2);
  });
}

// ---- 0x10 IDEA: 16 key bytes (big-endian key words), derived subkeys XORed.
void idea_set_key(CascadeContext& ctx, const uint8_t (&key)[32]) {
  corv::idea_set_key(&ctx.idea, key, constants::kIdeaSubkeyXor);
}

void idea_apply(CascadeContext& ctx, uint8_t* buffer, size_t groups, Direction direction) {
  for (size_t g = 0; g < groups; ++g) {
    uint8_t* at = buffer + 8 * g;
    uint16_t words[4] = {load_le16(at), load_le16(at + 2), load_le16(at + 4), load_le16(at + 6)};
    if (direction == Direction::kEncrypt) {
      idea_encrypt_block(ctx.idea, words);
    } else {
      idea_decrypt_block(ctx.idea, words);
    }
    for (int k = 0; k < 4; ++k) store_le16(at + 2 * k, words[k]);
  }
}

// ---- 0x20 LOKI91: 8 key bytes as two little-endian words.
void loki91_set_key(CascadeContext& ctx, const uint8_t (&key)[32]) {
  corv::loki91_set_key(&ctx.loki91, load_le32(key), load_le32(key + 4));
}

void loki91_apply(CascadeContext& ctx, uint8_t* buffer, size_t groups, Direction direction) {
  const Loki91State& st = ctx.loki91;
  if (direction == Direction::kEncrypt) {
    for_each_word_pair(buffer, groups, [&st](uint32_t* l, uint32_t* r) { loki91_encrypt_block(st, l, r); });
  } else {
    for_each_word_pair(buffer, groups, [&st](uint32_t* l, uint32_t* r) { loki91_decrypt_block(st, l, r); });
  }
}

// ---- 0x40 RC5-32/10: 5 key bytes.
constexpr size_t kRc5KeySize = 5;
constexpr unsigned kRc5Rounds = 10;

void rc5_set_key(CascadeContext& ctx, const uint8_t (&key)[32]) {
  corv::rc5_set_key(&ctx.rc5, key, kRc5KeySize, kRc5Rounds, constants::kRc5HalfRoundXor);
}

void rc5_apply(CascadeContext& ctx, uint8_t* buffer, size_t groups, Direction direction) {
  const Rc5State& st = ctx.rc5;
  if (direction == Direction::kEncrypt) {
    for_each_word_pair(buffer, groups, [&st](uint32_t* a, uint32_t* b) { rc5_encrypt_block(st, a, b); });
  } else {
    for_each_word_pair(buffer, groups, [&st](uint32_t* a, uint32_t* b) { rc5_decrypt_block(st, a, b); });
  }
}

// ---- 0x80 SEAL 3.0: 20 key bytes; little-endian words XORed with the
// keystream of indices 0, 1, 2, ... (1024 words each), restarted per call.
void seal_set_key(CascadeContext& ctx, const uint8_t (&key)[32]) {
  corv::seal_set_key(&ctx.seal, key, constants::kSealRoundConstants);
}

void seal_apply(CascadeContext& ctx, uint8_t* buffer, size_t groups, Direction) {
  const size_t words = 2 * groups;
  for (size_t w = 0; w < words; ++w) {
    const size_t position = w % kSealWordsPerIndex;
    if (position == 0) seal_generate(ctx.seal, uint32_t(w / kSealWordsPerIndex), ctx.seal_keystream);
    uint8_t* at = buffer + 4 * w;
    store_le32(at, load_le32(at) ^ ctx.seal_keystream[position]);
  }
}

}  // namespace

const Component kEncryptionOrder[8] = {
    {0x02, lfsr_set_key, lfsr_apply},   {0x04, blowfish_set_key, blowfish_apply},
    {0x08, gost_set_key, gost_apply},   {0x10, idea_set_key, idea_apply},
    {0x20, loki91_set_key, loki91_apply}, {0x40, rc5_set_key, rc5_apply},
    {0x80, seal_set_key, seal_apply},   {0x01, three_way_set_key, three_way_apply},
};

}  // namespace corv::cascade_components

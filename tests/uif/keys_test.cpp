// Key derivation, the password check, the built-in keys and the partial
// group rule of the encryption.
#include <gtest/gtest.h>

#include <cstring>

#include "shared/crypto/cascade.h"
#include "shared/crypto/des.h"
#include "shared/records/endian.h"
#include "shared/uif/builtin_keys.h"
#include "shared/uif/key_derivation.h"
#include "shared/uif/password_check.h"
#include "shared/uif/uif_image.h"
#include "tests/uif/uif_fixture.h"

namespace corv {
namespace {

using uif_test::Bytes;

// Returns the 8-byte key that pass_phrase_to_des_key makes from a phrase.
Bytes key_of(std::string_view phrase) {
  Bytes key(8);
  pass_phrase_to_des_key(phrase, key.data());
  return key;
}

TEST(UifKeyDerivation, SumOfTheFourWordsOfTheZeroPaddedBuffer) {
  // Short phrases are the first word alone.
  EXPECT_EQ(key_of(""), Bytes(8, 0));
  // A phrase shorter than eight bytes is the key itself, padded with zeros.
  EXPECT_EQ(key_of("abc"), (Bytes{'a', 'b', 'c', 0, 0, 0, 0, 0}));
  EXPECT_EQ(key_of("ABCDEFGH"), (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));

  // Longer phrases add their later words; only 32 bytes count.
  const std::string long_phrase = "0123456789abcdefghijklmnopqrstuvwxyz!";  // 37 characters
  uint64_t sum = 0;
  // Sums four little-endian 64-bit words taken from the first 32 bytes; the 37-character phrase
  // has enough bytes for all four reads.
  for (int w = 0; w < 4; ++w) sum += load_le64(reinterpret_cast<const uint8_t*>(long_phrase.data()) + 8 * w);
  Bytes expected(8);
  store_le64(expected.data(), sum);
  EXPECT_EQ(key_of(long_phrase), expected);
  // Characters after the 32nd do not change the key, but dropping the 32nd does.
  EXPECT_EQ(key_of(long_phrase.substr(0, 32)), expected);
  EXPECT_NE(key_of(long_phrase.substr(0, 31)), expected);

  // The sum wraps modulo 2^64.
  const std::string all_ff(32, '\xFF');
  // Each of the four words is 2^64-1, so the sum is 4·(2^64-1) mod 2^64 = 2^64-4, stored
  // little-endian as FC followed by seven FF bytes.
  EXPECT_EQ(key_of(all_ff), (Bytes{0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(UifBuiltinKeys, TablesHaveTheirDocumentedShape) {
  // Built-in phrases 1 to 16 are each between 12 and 17 characters long.
  for (unsigned k = 1; k <= 16; ++k) {
    const std::string_view phrase = builtin_pass_phrase(k);
    EXPECT_GE(phrase.size(), 12u);
    EXPECT_LE(phrase.size(), 17u);
  }
  // Selector 19 gives the same key as 3, since 19 mod 16 is 3.
  EXPECT_EQ(builtin_cascade_key(3), builtin_cascade_key(19));  // selector mod 16
  EXPECT_NE(std::memcmp(builtin_cascade_key(0), builtin_cascade_key(1), 32), 0);
}

TEST(UifCipher, OnlyWholeGroupsAreEnciphered) {
  // The arguments are method, key index and selector: method 0 with index 3 uses built-in phrase 3
  // with DES.
  const UifKeySet key_set = uif_builtin_keys(0, 3, 0);
  UifCipher cipher;
  ASSERT_EQ(UifCipher::create(key_set, &cipher), UifStatus::kOk);
  // Thirteen bytes: one whole 8-byte group followed by 5 bytes that stay plain.
  const Bytes plain = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  Bytes payload = plain;
  cipher.encrypt_data(payload.data(), payload.size());
  Bytes first_group(plain.begin(), plain.begin() + 8);
  const DesSchedules phrase3 = des_schedules_for_phrase(builtin_pass_phrase(3));
  des_encrypt_groups(phrase3, first_group.data(), 1);
  // The first group must equal DES with phrase 3 applied to that group alone.
  EXPECT_TRUE(std::equal(first_group.begin(), first_group.end(), payload.begin()));
  EXPECT_TRUE(std::equal(plain.begin() + 8, plain.end(), payload.begin() + 8));  // last 5 plain
  cipher.decrypt_data(payload.data(), payload.size());
  // Decrypting restores all 13 bytes, again leaving the last 5 as they are.
  EXPECT_EQ(payload, plain);
}

TEST(UifCipher, CascadeMasksFollowTheKeySelector) {
  struct Case {
    uint8_t selector;
    uint32_t data_mask, table_mask;
  };
  // Only the values 1 and 15 themselves change the masks; the key is selector mod 16.
  const Case cases[] = {{0, 0x14, 0xFF}, {1, 0x14, 0x14}, {15, 0, 0xFF}, {17, 0x14, 0xFF}, {31, 0x14, 0xFF}};
  for (const Case& c : cases) {
    const UifKeySet key_set = uif_builtin_keys(2, 0x14, c.selector);
    EXPECT_EQ(key_set.kind, UifCipherKind::kCascade);
    EXPECT_EQ(key_set.data.mask, c.data_mask) << int(c.selector);
    EXPECT_EQ(key_set.table.mask, c.table_mask) << int(c.selector);
    EXPECT_EQ(std::memcmp(key_set.data.key, builtin_cascade_key(c.selector), 32), 0);
  }
  // Method 2 with index 0 gives no cipher even with selector 1. Method 0 with index 17 gives none,
  // while method 1 with index 16 uses DES.
  EXPECT_EQ(uif_builtin_keys(2, 0, 1).kind, UifCipherKind::kNone);
  EXPECT_EQ(uif_builtin_keys(0, 17, 0).kind, UifCipherKind::kNone);
  EXPECT_EQ(uif_builtin_keys(1, 16, 0).kind, UifCipherKind::kDes);
}

// A password-protected file, built from the documented steps.
struct ProtectedFile {
  uif_test::StreamFixture fixture;
  Bytes bytes;
};

// Builds a password-protected file: encrypted data blocks, flags set to 1, a "bsdr" tag holding
// the trailer before its digest enciphered with the password key, and an encrypted, compressed
// block table.
ProtectedFile make_protected(const std::string& password) {
  ProtectedFile p;
  const DesSchedules key = des_schedules_for_phrase(password);
  // Only n/8 whole groups are enciphered, so any tail shorter than a group stays plain, as in the
  // cipher test.
  auto encrypt = [key](uint8_t* b, size_t n) { des_encrypt_groups(key, b, n / 8); };
  p.fixture = uif_test::make_stream_fixture();
  // Rebuild the data area encrypted.
  uif_test::UifFixture& file = p.fixture.file;
  Bytes plain_data = file.data;
  file.data.clear();
  file.encrypt_data = encrypt;
  for (const auto& r : p.fixture.records) {
    // A record with no stored bytes has nothing in the data area to re-add.
    if (r.stored_size == 0) continue;
    file.add_stored(Bytes(plain_data.begin() + r.offset, plain_data.begin() + r.offset + r.stored_size));
  }
  file.flags = 1;
  Bytes check = file.trailer_before_digest();
  // Eight groups are 64 bytes, so the whole check is enciphered; open() accepts only a check tag
  // of exactly 64 bytes.
  des_encrypt_groups(key, check.data(), 8);
  file.add_tag("bsdr", check);
  uif_test::add_block_table(file, p.fixture.records, true, encrypt);
  p.bytes = file.build();
  return p;
}

UifOpenOptions with_password(const std::string& password) {
  UifOpenOptions options;
  // The provider ignores the failure count and returns the same key every time it is asked.
  options.password = [password](unsigned) -> std::optional<DesSchedules> { return des_schedules_for_phrase(password); };
  return options;
}

TEST(UifPassword, RightPasswordOpensAndDecrypts) {
  const ProtectedFile p = make_protected("secret");
  MemoryByteSource source(p.bytes);
  std::unique_ptr<UifImage> image;
  ASSERT_EQ(UifImage::open(source, with_password("secret"), &image), UifStatus::kOk);
  Bytes out(p.fixture.stream.size());
  size_t done = 0;
  ASSERT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kOk);
  EXPECT_EQ(out, p.fixture.stream);

  // A password that differs only in case is wrong, and with no provider at all the file reports
  // that a password is required.
  EXPECT_EQ(UifImage::open(source, with_password("Secret"), &image), UifStatus::kWrongPassword);
  EXPECT_EQ(UifImage::open(source, {}, &image), UifStatus::kPasswordRequired);
}

TEST(UifPassword, AttemptsAskTheProviderWithTheFailureCount) {
  const ProtectedFile p = make_protected("third time");
  MemoryByteSource source(p.bytes);
  std::vector<unsigned> asked;
  UifOpenOptions options;
  options.password_attempts = 3;
  // The provider is given the number of failed attempts so far; the third call (count 2) returns
  // the right password, so the file opens after calls 0, 1 and 2.
  options.password = [&](unsigned failed) -> std::optional<DesSchedules> {
    asked.push_back(failed);
    return des_schedules_for_phrase(failed == 2 ? "third time" : "wrong");
  };
  std::unique_ptr<UifImage> image;
  EXPECT_EQ(UifImage::open(source, options, &image), UifStatus::kOk);
  EXPECT_EQ(asked, (std::vector<unsigned>{0, 1, 2}));

  asked.clear();
  options.password = [&](unsigned failed) -> std::optional<DesSchedules> {
    asked.push_back(failed);
    // Returning nullopt ends the attempts at once: only two calls are made and the result is
    // kWrongPassword.
    if (failed == 1) return std::nullopt;  // the user gives up
    return des_schedules_for_phrase("wrong");
  };
  EXPECT_EQ(UifImage::open(source, options, &image), UifStatus::kWrongPassword);
  EXPECT_EQ(asked, (std::vector<unsigned>{0, 1}));
}

// Changing any trailer byte outside 36..55 breaks the check even for the
// right password; the tag area length and the digest are taken from the trailer.
TEST(UifPassword, CheckCoversEveryTrailerByteExceptLengthAndDigest) {
  const ProtectedFile p = make_protected("pw");
  const DesSchedules key = des_schedules_for_phrase("pw");
  MemoryByteSource source(p.bytes);
  UifHeader header;
  ASSERT_EQ(read_uif_header(source, 0, &header), UifStatus::kOk);
  uint8_t check[64];
  // Reads the 64-byte "bsdr" payload into `check`; the loop below compares it with each changed
  // copy of the trailer.
  ASSERT_EQ(read_uif_password_check(source, header, check), UifStatus::kOk);
  ASSERT_TRUE(uif_password_matches(check, header, key));
  for (size_t byte = 0; byte < 64; ++byte) {
    UifHeader changed = header;
    changed.raw_trailer[byte] ^= 0x01;
    const bool inside_filled_fields = byte >= 36 && byte < 56;
    EXPECT_EQ(uif_password_matches(check, changed, key), inside_filled_fields) << "byte " << byte;
  }
}

TEST(UifPassword, CheckTagMustBeSixtyFourReadableBytes) {
  uif_test::StreamFixture f = uif_test::make_stream_fixture();
  f.file.flags = 1;
  // A 63-byte check tag counts as no check, even when a password provider is given.
  f.file.add_tag("bsdr", Bytes(63, 0));
  uif_test::add_block_table(f.file, f.records, true);
  const Bytes short_tag_bytes = f.file.build();
  MemoryByteSource short_tag(short_tag_bytes);
  std::unique_ptr<UifImage> image;
  EXPECT_EQ(UifImage::open(short_tag, with_password("x"), &image), UifStatus::kNoPasswordCheck);

  // A check of another length is not a check.
  uif_test::StreamFixture g = uif_test::make_stream_fixture();
  g.file.flags = 1;
  g.file.add_tag("bsdr", Bytes(65, 0));
  uif_test::add_block_table(g.file, g.records, true);
  const Bytes long_tag_bytes = g.file.build();
  MemoryByteSource long_tag(long_tag_bytes);
  EXPECT_EQ(UifImage::open(long_tag, with_password("x"), &image), UifStatus::kNoPasswordCheck);
}

// Built-in pass phrase 3 with method 0: no password needed.
TEST(UifBuiltinKeys, KeyIndexThreeDecryptsWithPhraseThree) {
  const DesSchedules key = des_schedules_for_phrase(builtin_pass_phrase(3));
  auto encrypt = [key](uint8_t* b, size_t n) { des_encrypt_groups(key, b, n / 8); };
  uif_test::StreamFixture f = uif_test::make_stream_fixture();
  Bytes plain = f.file.data;
  f.file.data.clear();
  f.file.encrypt_data = encrypt;
  for (const auto& r : f.records) {
    if (r.stored_size) f.file.add_stored(Bytes(plain.begin() + r.offset, plain.begin() + r.offset + r.stored_size));
  }
  // The key index is taken into account only from version 2 on; method 0 with index 3 uses
  // built-in phrase 3 without asking for a password.
  f.file.version = 2;
  f.file.key_index = 3;
  // Here the table is raw but still encrypted, while the blocks are stored through encrypt_data.
  uif_test::add_block_table(f.file, f.records, false, encrypt);
  const Bytes source_bytes = f.file.build();
  MemoryByteSource source(source_bytes);
  std::unique_ptr<UifImage> image;
  ASSERT_EQ(UifImage::open(source, {}, &image), UifStatus::kOk);
  Bytes out(f.stream.size());
  size_t done = 0;
  ASSERT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kOk);
  EXPECT_EQ(out, f.stream);
}

// Method 2: blocks with the data mask, the table with the table mask.
TEST(UifBuiltinKeys, CascadeFileDecryptsTableAndDataWithTheirMasks) {
  // Selectors 0, 1 and 15 cover the three mask rules of the cascade.
  for (uint8_t selector : {uint8_t{0}, uint8_t{1}, uint8_t{15}}) {
    const uint8_t mask = 0x30;
    // The masks are set the way the reader is expected to choose them: data mask 0 for selector
    // 15, table mask equal to the data mask for selector 1, and 0xFF otherwise.
    CascadeParams data_params{selector == 15 ? 0u : mask, {}};
    CascadeParams table_params{selector == 1 ? uint32_t{mask} : 0xFFu, {}};
    std::memcpy(data_params.key, builtin_cascade_key(selector), 32);
    std::memcpy(table_params.key, builtin_cascade_key(selector), 32);
    CascadeContext* data_ctx = cascade_create();
    CascadeContext* table_ctx = cascade_create();
    ASSERT_NE(data_ctx, nullptr);
    ASSERT_NE(table_ctx, nullptr);
    cascade_init(data_ctx, data_params);
    cascade_init(table_ctx, table_params);

    uif_test::StreamFixture f = uif_test::make_stream_fixture(2);
    Bytes plain = f.file.data;
    f.file.data.clear();
    f.file.encrypt_data = [data_ctx](uint8_t* b, size_t n) { cascade_encrypt(data_ctx, b, n / 8); };
    for (const auto& r : f.records) {
      if (r.stored_size) f.file.add_stored(Bytes(plain.begin() + r.offset, plain.begin() + r.offset + r.stored_size));
    }
    // With the cascade the key index byte holds the data mask, as in the version rule {4, 2, 20,
    // 2, 20}.
    f.file.key_index = mask;
    f.file.key_selector = selector;
    uif_test::add_block_table(f.file, f.records, true,
                              [table_ctx](uint8_t* b, size_t n) { cascade_encrypt(table_ctx, b, n / 8); });
    cascade_free(data_ctx);
    cascade_free(table_ctx);

    const Bytes source_bytes = f.file.build();
    MemoryByteSource source(source_bytes);
    std::unique_ptr<UifImage> image;
    ASSERT_EQ(UifImage::open(source, {}, &image), UifStatus::kOk) << "selector " << int(selector);
    Bytes out(f.stream.size());
    size_t done = 0;
    ASSERT_EQ(image->read(0, out.data(), out.size(), &done), UifStatus::kOk);
    // The selector is printed on failure, so a mismatch shows which mask rule failed.
    EXPECT_EQ(out, f.stream) << "selector " << int(selector);
  }
}

}  // namespace
}  // namespace corv

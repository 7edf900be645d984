// Verification by digest.
#include <gtest/gtest.h>

#include "shared/uif/digest.h"
#include "tests/uif/uif_fixture.h"

namespace corv {
namespace {

using uif_test::Bytes;

// `padding` unreferenced bytes after the blocks make the file span more pieces.
Bytes valid_file(size_t padding = 0) {
  // Padding bytes of value 9 are stored after the fixture's blocks and before the table, so the
  // file grows without changing the image data.
  uif_test::StreamFixture f = uif_test::make_stream_fixture();
  f.file.add_stored(Bytes(padding, 9));
  uif_test::add_block_table(f.file, f.records, true);
  return f.file.build();
}

TEST(UifDigest, IntactFileVerifiesAndAnyChangedByteDoesNot) {
  const Bytes good = valid_file();
  MemoryByteSource source(good);
  EXPECT_EQ(verify_uif_digest(source, nullptr), UifStatus::kOk);
  // The bytes flipped are the first byte, a middle byte, the last byte before the 64-byte trailer,
  // and a byte of the digest inside the trailer; each flip must be caught.
  for (size_t at : {size_t{0}, good.size() / 2, good.size() - 65, good.size() - 24 /* digest */}) {
    Bytes damaged = good;
    damaged[at] ^= 0x10;
    MemoryByteSource damaged_source(damaged);
    EXPECT_EQ(verify_uif_digest(damaged_source, nullptr), UifStatus::kDigestMismatch) << "byte " << at;
  }
}

TEST(UifDigest, ProgressSeesEveryPieceAndCanStop) {
  const Bytes file = valid_file(10000);
  MemoryByteSource source(file);
  // The digest covers every byte except the 64-byte trailer.
  const uint64_t covered = file.size() - 64;
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  ASSERT_EQ(verify_uif_digest(source,
                              [&](uint64_t total, uint64_t done) {
                                calls.emplace_back(total, done);
                                return true;
                              }),
            UifStatus::kOk);
  // There is one call with done 0 before any data, then one per 4096-byte piece. For example,
  // 12000 covered bytes would be three pieces and four calls, the last reporting done equal to
  // covered.
  ASSERT_EQ(calls.size(), 1 + (covered + 4095) / 4096);
  EXPECT_EQ(calls.front(), std::make_pair(covered, uint64_t{0}));
  EXPECT_EQ(calls.back(), std::make_pair(covered, covered));
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[1].second, 4096u);
  EXPECT_EQ(calls[2].second, 8192u);

  int seen = 0;
  // The callback returns false on its second call, so verification stops with kStopped after
  // exactly two calls.
  EXPECT_EQ(verify_uif_digest(source, [&](uint64_t, uint64_t) { return ++seen < 2; }), UifStatus::kStopped);
  EXPECT_EQ(seen, 2);
}

TEST(UifDigest, TrailerTestComesFirst) {
  Bytes file = valid_file();
  // Damaging the signature gives kBadSignature rather than kDigestMismatch, which shows the
  // trailer is checked before the digest.
  file[file.size() - 64] = 'x';  // signature
  MemoryByteSource source(file);
  EXPECT_EQ(verify_uif_digest(source, nullptr), UifStatus::kBadSignature);
}

}  // namespace
}  // namespace corv

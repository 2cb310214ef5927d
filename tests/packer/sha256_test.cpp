// SHA-256 against the FIPS 180-2 examples and lengths around the padding's block boundary,
// whole and taken in pieces of every size.
#include "tools/pe/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmar {
namespace {

struct Vector {
  const char* label;
  std::vector<std::uint8_t> message;
  const char* digest;  // hex
};

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// 0, 1, 2, ... `length` bytes.
std::vector<std::uint8_t> Counting(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

std::vector<Vector> Vectors() {
  return {
      // FIPS 180-2, appendix B, and the empty message.
      {"Empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"Abc", Bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"TwoBlocks", Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"MillionA", std::vector<std::uint8_t>(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // The length field fits the last block (55), needs a block of its own (56, 63), the
      // message fills a block exactly (64) or just begins another (65); digests from another
      // implementation.
      {"Counting55", Counting(55), "463eb28e72f82e0a96c0a4cc53690c571281131f672aa229e0d45ae59b598b59"},
      {"Counting56", Counting(56), "da2ae4d6b36748f2a318f23e7ab1dfdf45acdc9d049bd80e59de82a60895f562"},
      {"Counting63", Counting(63), "29af2686fd53374a36b0846694cc342177e428d1647515f078784d69cdb9e488"},
      {"Counting64", Counting(64), "fdeab9acf3710362bd2658cdc9a29e8f9c757fcf9811603a8c447cd1d9151108"},
      {"Counting65", Counting(65), "4bfd2c8b6f1eec7a2afeb48b934ee4b2694182027e6d0fc075074f2fabb31781"},
  };
}

class Sha256Test : public ::testing::TestWithParam<Vector> {};

TEST_P(Sha256Test, GivesTheKnownDigestWholeAndInPieces) {
  const Vector& v = GetParam();
  EXPECT_EQ(Sha256Hex(Sha256Of(v.message.data(), v.message.size())), v.digest);
  for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u}) {
    Sha256 hash = StartSha256();
    for (std::size_t at = 0; at < v.message.size(); at += piece) {
      UpdateSha256(&hash, v.message.data() + at, std::min(piece, v.message.size() - at));
    }
    EXPECT_EQ(Sha256Hex(FinishSha256(&hash)), v.digest) << "in pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Known, Sha256Test, ::testing::ValuesIn(Vectors()),
                         [](const ::testing::TestParamInfo<Vector>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quillmar

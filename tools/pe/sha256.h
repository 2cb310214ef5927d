// SHA-256 (FIPS 180-4), taken in pieces: the digest of the setup record (setup_record.h). The
// packer and its inspections compute it; the bootstrap never does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quillmar {

constexpr std::size_t kSha256Size = 32;    // bytes of a digest
constexpr std::size_t kSha256Block = 64;   // bytes the compression takes at once

using Sha256Digest = std::array<std::uint8_t, kSha256Size>;

// A hash under way.
struct Sha256 {
  std::uint32_t state[8];              // H0 .. H7 after the blocks compressed so far
  std::uint8_t block[kSha256Block];    // the bytes of the block being filled
  std::size_t blockUsed = 0;           // how many of them are there
  std::uint64_t length = 0;            // bytes taken in all
};

// A hash of nothing yet.
Sha256 StartSha256();

// Takes bytes[0 .. size) after everything taken before.
void UpdateSha256(Sha256* hash, const std::uint8_t* bytes, std::size_t size);

// The digest of everything taken (the padding and length appended); `hash` is spent.
Sha256Digest FinishSha256(Sha256* hash);

// The digest of bytes[0 .. size) in one call.
Sha256Digest Sha256Of(const std::uint8_t* bytes, std::size_t size);

// The digest as 64 lower-case hex digits.
std::string Sha256Hex(const Sha256Digest& digest);

}  // namespace quillmar

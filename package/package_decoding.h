// A package decoded as the bootstrap decodes it: header, zlib framing and DEFLATE data (or the
// versioned header and LZMA2 data), Adler-32, then a walk over the whole archive under the extractor's own name rules, before anything is
// written. The unpack worker and the packer's --list, --extract and --verify all go through
// here, so whatever one of them accepts the others accept too.
#pragma once

#include <cstdint>
#include <string>

#include "archive/member_name_check.h"
#include "archive/tar_walk.h"
#include "package/package_header.h"
#include "package/zlib_framing.h"

namespace quillmar {

// The step of the run a verdict belongs to: each has its one log line in the worker.
enum class PackageStage {
  kHeader,   // "[error] bad package header"
  kFormat,   // "[error] unsupported package format"
  kInflate,  // "[error] inflate failed"
  kArchive,  // "[error] tar extract failed"
};

enum class PackageVerdict {
  kAccepted,               // every check passed: the archive can be extracted
  kBadHeader,              // no data, fewer bytes than a header, or neither "QMBK" nor "QMPK"
  kUnsupportedFormat,      // "QMPK" with a format version or codec this bootstrap does not read
  kStreamOutsidePackage,   // compressedLength below 6 (dataLength 0), or beyond the bytes behind the header
  kNoArchiveMemory,        // the rawLength bytes for the archive could not be had
  kBadZlibHeader,          // not DEFLATE, a window above 32 KiB, or a failed FCHECK
  kPresetDictionary,       // FDICT set
  kDamagedDeflateData,     // the DEFLATE data do not decode, or need more than rawLength bytes
  kDamagedLzmaData,        // the LZMA2 data do not decode, or need more than rawLength bytes
  kShortOfRawLength,       // they decode to fewer than rawLength bytes
  kChecksumMismatch,       // the Adler-32 trailer (or the header's) differs from the decoded bytes'
  kDamagedArchive,         // the tar walk fails: a header checksum, a size field, an extended
                           // header, data that run past the archive's end
  kRefusedMemberName,      // a member name lands outside the runtime directory or on a device
};

PackageStage StageOf(PackageVerdict verdict);


// What the decoding found. `archive` belongs to the caller once the call returns (it came from
// the allocate hook), whatever the verdict.
struct PackageDecoding {
  PackageVerdict verdict = PackageVerdict::kBadHeader;
  PackageCodec codec = PackageCodec::kDeflate;  // the form, once a header passed
  PackageHeader header{};                  // the zlib form's header, read when it passed
  Package2Header header2{};                // the second form's header, read when it passed (or is unsupported)
  std::uint64_t rawLength = 0;             // the archive's length, whichever the form
  std::uint8_t* archive = nullptr;         // rawLength bytes once allocated; null otherwise or for 0
  std::string memberName;                  // kRefusedMemberName: that member, as stored
  MemberNameVerdict nameRefusal = MemberNameVerdict::kAccepted;  // kRefusedMemberName: the rule
};

// What the caller adds to the decoding: where the archive's buffer comes from, what happens as
// each stage begins, and who sees the members as the walk passes them.
struct PackageDecodingHooks {
  // A zero-filled buffer of `size` bytes (size > 0); null when it cannot be had.
  std::uint8_t* (*allocate)(std::uint64_t size, void* context) = nullptr;
  // Called once the header has passed (kInflate) and once the archive is inflated and its
  // Adler-32 matches (kArchive), each before that step starts; may be null.
  void (*reached)(PackageStage stage, void* context) = nullptr;
  // Called for each member the walk passes, before its name is judged; may be null.
  void (*member)(const TarMember& member, void* context) = nullptr;
  void* context = nullptr;
  // Threads that may decode the pieces of a package with an index (piece_decoding.h),
  // the calling one included; 1 decodes every package as one stream. The verdict is the same.
  std::uint32_t decoders = 1;
};

// Decodes package[0 .. size) and walks its archive; the result says how far it got.
void DecodePackage(const std::uint8_t* package, std::uint32_t size, const PackageDecodingHooks& hooks,
                   PackageDecoding* result);

}  // namespace quillmar

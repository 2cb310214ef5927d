// The resources of a setup as both sides know them: the packer writes them into a copy of the
// stub, the bootstrap reads them from its own module. No other file defines these values.
#pragma once

#include <cstddef>

namespace quillmar {

// Icon group 1 (bootstrap.rc): the class icon and the splash picture; --icon replaces it.
constexpr int kIconGroupId = 1;

// RT_RCDATA 101: the package (package/package_format.h).
constexpr int kPackageResourceId = 101;

// RT_RCDATA 102: the publisher's text sets (texts/texts_resource.h).
constexpr int kTextsResourceId = 102;

// RT_RCDATA 103: the arguments that make a run silent. UTF-16LE NUL-terminated strings one
// after another; an empty string (or the resource's end) ends the list. Each is at most
// kMaxSilentArgumentLength units long.
constexpr int kSilentArgumentsResourceId = 103;
constexpr std::size_t kMaxSilentArgumentLength = 256;

// RT_RCDATA 104: the splash's colours, the publisher's theme (splash/splash_theme.h), 36 bytes,
// little-endian:
//   0   4 bytes  magic "QMTH"
//   4   u16      version, 1
//   6   u16      mask: bit i set when colour i is given; i counts background, frame, title,
//                status, bar track, bar, percentage label (bits 7-15 are 0)
//   8   7 x u32  the colours in that order as 0x00BBGGRR (red in the lowest byte); 0 in the
//                slot of a colour not given
// The bootstrap takes each colour given in place of its built-in one; a resource that does not
// hold together is ignored whole.
constexpr int kSplashThemeResourceId = 104;

// RT_RCDATA 105: the setup's record of the bytes its packer wrote, which the packer's
// inspections (--verify, --list, --extract) check the setup against; the bootstrap never reads
// it. 88 bytes, little-endian (tools/pe/setup_record.h):
//   0   "QMSR"         magic
//   4   version        1
//   8   setupLength    the file's length as the packer wrote it
//  12   packageOffset  file offset of the package's first byte (RT_RCDATA 101)
//  16   packageLength  the package's bytes
//  20   reserved       0
//  24   setupDigest    SHA-256 of the file's first setupLength bytes without the package's, with
//                      the PE CheckSum, the certificate-table entry (data directory 4) and both
//                      digests of this record read as zeros
//  56   packageDigest  SHA-256 of the package's bytes behind its 16-byte header, then of the header
// A signer changes only what the setup digest leaves out: the CheckSum, the certificate-table
// entry, and what it appends behind setupLength (zeros up to an 8-byte boundary, the table).
constexpr int kSetupRecordResourceId = 105;

}  // namespace quillmar

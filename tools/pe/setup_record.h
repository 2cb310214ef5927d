// The setup's record of the bytes its packer wrote (resource RT_RCDATA 105, laid out in
// resources/resource_ids.h): the embedding writes it, the inspections check a setup against it.
//
// Together the checks leave no byte of a setup unchecked: the setup digest takes every byte
// the packer wrote except the package's, the PE CheckSum, the certificate-table entry and the
// record's own digests; the package digest takes the package's bytes, also those its decoding
// never reads (the header's reserved word, the chunk index, the padding bits of the DEFLATE
// data); what lies behind the bytes the packer wrote may only be what a signer appends (zeros
// up to an 8-byte boundary and the certificate table the entry names, ending the file); and
// the CheckSum must be the file's, which a signer keeps right and which takes the certificate
// table's bytes and the entry too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pe/sha256.h"

namespace quillmar {

constexpr std::uint32_t kSetupRecordMagic = 0x52534D51;  // "QMSR" read as a little-endian word
constexpr std::uint32_t kSetupRecordVersion = 1;
constexpr std::size_t kSetupRecordSize = 88;
constexpr std::size_t kSetupRecordVersionOffset = 4;
constexpr std::size_t kSetupRecordLengthOffset = 8;           // setupLength
constexpr std::size_t kSetupRecordPackageOffsetOffset = 12;   // packageOffset
constexpr std::size_t kSetupRecordPackageLengthOffset = 16;   // packageLength
constexpr std::size_t kSetupRecordSetupDigestOffset = 24;
constexpr std::size_t kSetupRecordPackageDigestOffset = 56;
constexpr std::uint64_t kCertificateAlignment = 8;  // signers pad the file to this before the table

// The record as the embedding first lays it out: magic and version, every other field zero.
std::vector<std::uint8_t> SetupRecordPlaceholder();

// Where the fields that the setup digest reads as zeros lie in the bytes it is taken over.
struct SetupDigestPlaces {
  std::size_t checksumOffset;       // the PE CheckSum field
  std::size_t securityEntryOffset;  // the certificate-table entry (8 bytes); SIZE_MAX when the image has none
  std::size_t recordOffset;         // the record's first byte
};

// The setup digest of `held`: a setup's first setupLength bytes with its package's bytes left
// out, the fields at `places` (offsets in `held`) read as zeros.
Sha256Digest SetupDigestOf(const std::vector<std::uint8_t>& held, const SetupDigestPlaces& places);

// The package digest: the package's bytes behind its 16-byte header, then the header (the
// packer writes the header once the stream behind it is complete). A package shorter than
// its header is taken as it is.
Sha256Digest PackageDigestOf(const std::uint8_t* package, std::size_t size);

// Fills the record at places.recordOffset of `held` (the setup without its package's bytes):
// the lengths and offsets, then the setup digest over `held`. The package digest stays zero.
void WriteSetupRecord(std::vector<std::uint8_t>* held, const SetupDigestPlaces& places, std::uint32_t setupLength,
                      std::uint32_t packageOffset, std::uint32_t packageLength);

// Writes the package digest into the record at `recordOffset` of `held`.
void WritePackageDigest(std::vector<std::uint8_t>* held, std::size_t recordOffset, const Sha256Digest& digest);

// What a setup's check against its record found, in the order the checks run.
enum class SetupRecordVerdict {
  kMatches,               // every byte is the one its packer wrote, or one a signer may change
  kNoRecord,              // no RT_RCDATA 105: packed before setups carried one
  kDamagedRecord,         // the record has another size or magic, or fields that do not fit the file's layout
  kUnknownVersion,        // a record of a version this packer does not know
  kShorter,               // the file is shorter than setupLength
  kOutsideDiffers,        // the setup digest does not match
  kPackageDiffers,        // the package digest does not match
  kMisplacedCertificate,  // the certificate-table entry names no table appended behind setupLength that ends the file
  kAppended,              // bytes behind setupLength that no certificate-table entry accounts for
  kChecksumDiffers,       // the PE CheckSum is not the file's
};

struct SetupRecordCheck {
  SetupRecordVerdict verdict = SetupRecordVerdict::kNoRecord;
  std::uint32_t version = 0;              // the record's version, when it has one
  std::uint64_t setupLength = 0;          // as recorded
  bool setupDigestMatches = false;        // the setup digest was taken and matches
  bool packageDigestMatches = false;      // the package digest was taken and matches
  std::uint32_t certificateSize = 0;      // the certificate-table entry's size; 0 when the setup is not signed
  std::uint64_t unaccountedBytes = 0;     // kAppended: the bytes behind setupLength that nothing accounts for
  std::uint32_t storedChecksum = 0;       // the PE CheckSum field
  std::uint32_t fileChecksum = 0;         // the CheckSum of the file as it is
};

// Checks the setup exe `file` (a PE image whose resources could be read) against its record.
void CheckSetupRecord(const std::vector<std::uint8_t>& file, SetupRecordCheck* check);

// Why a setup is refused, as a clause about it ("its package differs ..."), followed by what it
// means and what to do; empty for kMatches.
std::string SetupRecordRefusalText(const SetupRecordCheck& check);

}  // namespace quillmar

/*
 * Writes and checks a record, kept as a resource in the setup, of the lengths and SHA-256 digests
 * of what the packer wrote. The packer side starts from SetupRecordPlaceholder, fills in lengths
 * and setup digest with WriteSetupRecord and adds the package digest with WritePackageDigest.
 * CheckSetupRecord rebuilds the setup without its package, computes both digests again and sets a
 * verdict, which SetupRecordRefusalText puts into words. The setup digest reads the checksum, the
 * certificate-table entry and both digests as zeros, so filling those in later does not change it.
 */
#include "tools/pe/setup_record.h"

#include <algorithm>
#include <cstdio>

#include "package/byte_order.h"
#include "package/package_format.h"
#include "resources/resource_ids.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"

namespace quillmar {
namespace {

constexpr std::size_t kChecksumSize = 4;
constexpr std::size_t kSecurityEntrySize = 8;
constexpr std::size_t kDigestsSize = 2 * kSha256Size;  // the setup digest and the package digest

// Takes all of `held` into `hash`, the fields at `places` as zeros.
void HashWithZeros(Sha256* hash, const std::vector<std::uint8_t>& held, const SetupDigestPlaces& places) {
  struct Zeroed {
    std::size_t at;
    std::size_t size;
  };
  // The order of the three fields in the file is not fixed, so they are sorted and the bytes
  // between them hashed in one forward pass. Both digests are adjacent and form one range, the
  // longest, which sets the size of `kZeros`.
  Zeroed zeroed[] = {{places.checksumOffset, kChecksumSize},
                     {places.securityEntryOffset, kSecurityEntrySize},
                     {places.recordOffset + kSetupRecordSetupDigestOffset, kDigestsSize}};
  std::sort(std::begin(zeroed), std::end(zeroed), [](const Zeroed& a, const Zeroed& b) { return a.at < b.at; });
  static const std::uint8_t kZeros[kDigestsSize] = {};
  std::size_t cursor = 0;
  for (const Zeroed& range : zeroed) {
    // A place of SIZE_MAX, used for an image without a certificate-table entry, is skipped here.
    // So is a range that starts inside the one before it, which would make the length below wrap.
    if (range.at >= held.size() || range.at < cursor) continue;
    UpdateSha256(hash, held.data() + cursor, range.at - cursor);
    // Zeros replace the field byte for byte, so the total hashed stays held.size(). With a 4-byte
    // field at 100, bytes 0 to 99 go in, then four zeros, and the cursor stands at 104.
    const std::size_t size = std::min(range.size, held.size() - range.at);
    UpdateSha256(hash, kZeros, size);
    cursor = range.at + size;
  }
  UpdateSha256(hash, held.data() + cursor, held.size() - cursor);
}

bool SameDigest(const std::vector<std::uint8_t>& bytes, std::size_t at, const Sha256Digest& digest) {
  // The caller makes sure that a whole digest lies at `at`; CheckSetupRecord does so by checking
  // the record's size first.
  return std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The record's bytes and where they lie in the file; false when the setup has none.
bool FindRecord(const std::vector<std::uint8_t>& file, const PeImage& image, std::vector<std::uint8_t>* record,
                std::size_t* offset) {
  std::uint32_t size = 0;
  if (!FindResourceData(file, image, kResourceTypeRcData, static_cast<std::uint32_t>(kSetupRecordResourceId), offset, &size)) {
    return false;
  }
  record->assign(file.begin() + static_cast<std::ptrdiff_t>(*offset), file.begin() + static_cast<std::ptrdiff_t>(*offset + size));
  return true;
}

// What lies behind setupLength: nothing but zeros up to the 8-byte boundary and the certificate
// table that the entry names, which ends the file.
SetupRecordVerdict CheckBehindSetup(const std::vector<std::uint8_t>& file, std::uint64_t setupLength, PeDataDirectory certificate,
                                    SetupRecordCheck* check) {
  // The caller has already found the file to be at least `setupLength` long, which the
  // subtractions and ranges below rely on. A length of 1001 rounds up to 1008.
  const std::uint64_t aligned = (setupLength + kCertificateAlignment - 1) / kCertificateAlignment * kCertificateAlignment;
  auto zerosUpTo = [&](std::uint64_t end) {
    return std::all_of(file.begin() + static_cast<std::ptrdiff_t>(setupLength), file.begin() + static_cast<std::ptrdiff_t>(end),
                       [](std::uint8_t b) { return b == 0; });
  };
  if (certificate.address == 0 && certificate.size == 0) {
    const std::uint64_t padding = std::min<std::uint64_t>(file.size(), aligned);
    // A file may end anywhere up to the boundary as long as the extra bytes are zeros. For a setup
    // length of 1001, a file of 1005 bytes with four zeros matches, while one of 1009 bytes
    // reports 8 unaccounted bytes.
    if (file.size() == padding && zerosUpTo(padding)) return SetupRecordVerdict::kMatches;
    check->unaccountedBytes = file.size() - setupLength;
    return SetupRecordVerdict::kAppended;
  }
  // For this data directory the address is a file offset, not an RVA. The sum is taken in 64 bits
  // so that it cannot wrap.
  const std::uint64_t tableEnd = static_cast<std::uint64_t>(certificate.address) + certificate.size;
  // The table has to start between the setup's end and the boundary. zerosUpTo comes last because
  // the tests before it prove that its range lies inside the file.
  if (certificate.address < setupLength || certificate.address > aligned || certificate.size == 0 || tableEnd > file.size() ||
      !zerosUpTo(certificate.address)) {
    return SetupRecordVerdict::kMisplacedCertificate;
  }
  if (tableEnd < file.size()) {
    check->unaccountedBytes = file.size() - tableEnd;
    return SetupRecordVerdict::kAppended;
  }
  return SetupRecordVerdict::kMatches;
}

}  // namespace

// The record has its full size from the start, so the later writes go in place and move nothing.
// Lengths and digests are zeros until then.
std::vector<std::uint8_t> SetupRecordPlaceholder() {
  std::vector<std::uint8_t> record(kSetupRecordSize, 0);
  WriteU32(&record, 0, kSetupRecordMagic);
  WriteU32(&record, kSetupRecordVersionOffset, kSetupRecordVersion);
  return record;
}

Sha256Digest SetupDigestOf(const std::vector<std::uint8_t>& held, const SetupDigestPlaces& places) {
  Sha256 hash = StartSha256();
  HashWithZeros(&hash, held, places);
  return FinishSha256(&hash);
}

Sha256Digest PackageDigestOf(const std::uint8_t* package, std::size_t size) {
  Sha256 hash = StartSha256();
  // The header the packer writes last: the zlib form's 16 bytes, or the second form's.
  const bool secondForm = size >= 4 && ReadLittleEndian32(package) == kPackage2Magic;
  // Everything behind the header is hashed first and the header last, so a packer can hash the
  // body while writing it. For a 100-byte package with a 16-byte header, bytes 16 to 99 go in
  // before 0 to 15. Changing the order would make existing records fail. A package shorter than
  // its header is hashed whole by the second call.
  const std::size_t header = std::min<std::size_t>(size, secondForm ? kPackage2HeaderSize : kPackageHeaderSize);
  UpdateSha256(&hash, package + header, size - header);
  UpdateSha256(&hash, package, header);
  return FinishSha256(&hash);
}

void WriteSetupRecord(std::vector<std::uint8_t>* held, const SetupDigestPlaces& places, std::uint32_t setupLength,
                      std::uint32_t packageOffset, std::uint32_t packageLength) {
  const std::size_t record = places.recordOffset;
  // The three lengths must be in place before the digest is taken, because it covers them. The
  // digest's own field reads as zeros, so storing it afterwards leaves the result valid.
  WriteU32(held, record + kSetupRecordLengthOffset, setupLength);
  WriteU32(held, record + kSetupRecordPackageOffsetOffset, packageOffset);
  WriteU32(held, record + kSetupRecordPackageLengthOffset, packageLength);
  const Sha256Digest digest = SetupDigestOf(*held, places);
  std::copy(digest.begin(), digest.end(), held->begin() + static_cast<std::ptrdiff_t>(record + kSetupRecordSetupDigestOffset));
}

void WritePackageDigest(std::vector<std::uint8_t>* held, std::size_t recordOffset, const Sha256Digest& digest) {
  // Can come after WriteSetupRecord, since the setup digest takes this field as zeros too.
  std::copy(digest.begin(), digest.end(), held->begin() + static_cast<std::ptrdiff_t>(recordOffset + kSetupRecordPackageDigestOffset));
}

void CheckSetupRecord(const std::vector<std::uint8_t>& file, SetupRecordCheck* check) {
  *check = SetupRecordCheck();
  PeImage image;
  std::string ignored;
  if (!ParsePeImage(file, &image, &ignored)) return;
  // Checksums and certificate size are gathered before the record is looked for, so they are
  // filled in for a setup without one as well.
  const std::size_t checksumOffset = ChecksumOffset(image);
  check->storedChecksum = ReadU32(file, checksumOffset);
  check->fileChecksum = ComputePeChecksum(file, checksumOffset);
  const bool hasSecurityEntry = image.dataDirectories.size() > kDataDirectorySecurity;
  const PeDataDirectory certificate = hasSecurityEntry ? image.dataDirectories[kDataDirectorySecurity] : PeDataDirectory{0, 0};
  check->certificateSize = certificate.size;

  std::vector<std::uint8_t> record;
  std::size_t recordOffset = 0;
  // Returning here, as after a failed parse, leaves the verdict at its default.
  if (!FindRecord(file, image, &record, &recordOffset)) return;
  if (record.size() != kSetupRecordSize || ReadU32(record, 0) != kSetupRecordMagic) {
    check->verdict = SetupRecordVerdict::kDamagedRecord;
    return;
  }
  check->version = ReadU32(record, kSetupRecordVersionOffset);
  if (check->version != kSetupRecordVersion) {
    check->verdict = SetupRecordVerdict::kUnknownVersion;
    return;
  }
  // Held in 64 bits so that offset plus length cannot wrap: 0xFFFFFFF0 + 0x20 gives 0x100000010
  // and is then refused as beyond the setup length.
  const std::uint64_t setupLength = ReadU32(record, kSetupRecordLengthOffset);
  const std::uint64_t packageOffset = ReadU32(record, kSetupRecordPackageOffsetOffset);
  const std::uint64_t packageLength = ReadU32(record, kSetupRecordPackageLengthOffset);
  const std::uint64_t packageEnd = packageOffset + packageLength;
  check->setupLength = setupLength;
  // Every field the digest reads as zeros lies outside the package, inside what the packer wrote.
  const std::size_t securityOffset = image.dataDirectoryOffset + 8 * kDataDirectorySecurity;
  auto outsidePackage = [&](std::uint64_t at, std::uint64_t size) {
    // With a setup of 1000 bytes and its package at 600 to 900, a 4-byte field at 596 passes, but
    // one at 598 reaches into the package and fails.
    return at + size <= setupLength && (at + size <= packageOffset || at >= packageEnd);
  };
  if (packageEnd > setupLength || !outsidePackage(checksumOffset, kChecksumSize) ||
      !outsidePackage(recordOffset, kSetupRecordSize) || (hasSecurityEntry && !outsidePackage(securityOffset, kSecurityEntrySize))) {
    check->verdict = SetupRecordVerdict::kDamagedRecord;
    return;
  }
  // Together with the check that the package ends within `setupLength`, this keeps the ranges
  // copied below inside the file.
  if (file.size() < setupLength) {
    check->verdict = SetupRecordVerdict::kShorter;
    return;
  }

  // The setup as the packer held it while the package was written: without the package's bytes.
  std::vector<std::uint8_t> held(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(packageOffset));
  held.insert(held.end(), file.begin() + static_cast<std::ptrdiff_t>(packageEnd),
              file.begin() + static_cast<std::ptrdiff_t>(setupLength));
  // Places behind the package move down by its length: with a package of 300 bytes at 600, file
  // offset 950 becomes 650. A place inside the package would have no counterpart, which
  // outsidePackage has ruled out.
  auto inHeld = [&](std::size_t at) { return at < packageOffset ? at : static_cast<std::size_t>(at - packageLength); };
  const SetupDigestPlaces places{inHeld(checksumOffset), hasSecurityEntry ? inHeld(securityOffset) : SIZE_MAX, inHeld(recordOffset)};
  check->setupDigestMatches = SameDigest(record, kSetupRecordSetupDigestOffset, SetupDigestOf(held, places));
  check->packageDigestMatches = SameDigest(
      record, kSetupRecordPackageDigestOffset,
      PackageDigestOf(file.data() + static_cast<std::ptrdiff_t>(packageOffset), static_cast<std::size_t>(packageLength)));

  // The more exact findings come first. The CheckSum is compared only when all else matches,
  // because it covers the whole file and cannot tell where a difference lies.
  if (!check->setupDigestMatches) {
    check->verdict = SetupRecordVerdict::kOutsideDiffers;
  } else if (!check->packageDigestMatches) {
    check->verdict = SetupRecordVerdict::kPackageDiffers;
  } else {
    check->verdict = CheckBehindSetup(file, setupLength, certificate, check);
    if (check->verdict == SetupRecordVerdict::kMatches && check->storedChecksum != check->fileChecksum) {
      check->verdict = SetupRecordVerdict::kChecksumDiffers;
    }
  }
}

std::string SetupRecordRefusalText(const SetupRecordCheck& check) {
  // Begins with a semicolon because it completes a phrase. The texts for a missing record and an
  // unknown version go without it, as neither shows that bytes have changed.
  const std::string damaged =
      "; it is not the setup its packer wrote, and may fail or crash when it runs. Pack (and sign) the setup again from its "
      "runtime directory.";
  switch (check.verdict) {
    case SetupRecordVerdict::kMatches:
      // An empty text means there is nothing to refuse.
      return {};
    case SetupRecordVerdict::kNoRecord:
      return "it carries no record of the bytes its packer wrote (resource RT_RCDATA 105; packers that wrote none came "
             "before), so damage outside its package cannot be found. Pack the setup again with this packer, or give "
             "--allow-unrecorded to check its package alone.";
    case SetupRecordVerdict::kDamagedRecord:
      return "its record (resource RT_RCDATA 105) is damaged" + damaged;
    case SetupRecordVerdict::kUnknownVersion:
      return "its record (resource RT_RCDATA 105) is of version " + std::to_string(check.version) +
             ", which this packer does not know; check the setup with the packer that made it, or pack the setup again.";
    case SetupRecordVerdict::kShorter:
      return "it is shorter than its packer wrote it (" + std::to_string(check.setupLength) + " bytes)" + damaged;
    case SetupRecordVerdict::kOutsideDiffers:
      return "its bytes outside the package differ from the ones its packer wrote (the SHA-256 of its headers, code, data "
             "and resources does not match its record)" + damaged;
    case SetupRecordVerdict::kPackageDiffers:
      return "its package differs from the one its packer wrote (the package's SHA-256 does not match its record)" + damaged;
    case SetupRecordVerdict::kMisplacedCertificate:
      return "its certificate-table entry (data directory 4) does not name a table appended behind the " +
             std::to_string(check.setupLength) + " bytes its packer wrote and ending the file" + damaged;
    case SetupRecordVerdict::kAppended:
      return "it holds " + std::to_string(check.unaccountedBytes) + (check.unaccountedBytes == 1 ? " byte" : " bytes") +
             " behind the " + std::to_string(check.setupLength) +
             " bytes its packer wrote that no certificate-table entry accounts for (data appended to it)" + damaged;
    case SetupRecordVerdict::kChecksumDiffers: {
      // The formatted text takes 48 characters and a NUL, so it fits; a longer wording needs the
      // size checked again, as snprintf would cut it off.
      char numbers[64];
      std::snprintf(numbers, sizeof(numbers), "0x%08X does not match its bytes (0x%08X)", check.storedChecksum, check.fileChecksum);
      return std::string("its PE CheckSum ") + numbers +
             ": a byte of its headers or of its certificate table is damaged, or a signer did not set the CheckSum" + damaged;
    }
  }
  // Reached only by a value that none of the cases names. The switch has no default label, so a
  // compiler can warn when a new verdict lacks its text.
  return "it is refused";
}

}  // namespace quillmar

/*
 * Builds a table of test packages, sound and damaged, each paired with the step expected to refuse
 * it and wording from the reason. Container damage is written into the finished bytes of a sound
 * package. Archive damage is made in the tar before packing, so the lengths and checksum around it
 * still agree and decoding gets as far as the archive step.
 */
#include "tests/packer/damaged_packages.h"

#include "tests/archive/ustar_writer.h"
#include "tests/bootstrap/test_package.h"

namespace quillmar::test {
namespace {

constexpr std::size_t kCompressedLengthOffset = 4;
constexpr std::size_t kRawLengthOffset = 8;
constexpr std::size_t kStreamOffset = 16;

// Overwrites four existing bytes, low byte first; the vector is not grown, so offset + 4 must lie
// within it.
void PutLittleEndian32(std::vector<std::uint8_t>* bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Starts at the highest byte and shifts it up as lower ones join: 05 01 00 00 gives 0x105.
std::uint32_t LittleEndian32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[offset + i];
  return value;
}

std::vector<std::uint8_t> PackageOf(const std::string& archive) {
  return BuildTestPackage(std::vector<std::uint8_t>(archive.begin(), archive.end()));
}

// Leaves out the end marker so that callers can append further entries; they add the marker
// themselves. The order matters: one case damages a byte at a fixed offset behind the installer,
// and others expect dir/a.txt to be the last good entry.
std::string SoundArchive() {
  std::string tar;
  AppendEntry(&tar, "QuillmarInstaller.exe", "MZ");
  AppendDirectory(&tar, "dir/");
  AppendEntry(&tar, "dir/a.txt", "abc");
  return tar;
}

// The sound archive with one more entry named `name`, and its end marker.
std::vector<std::uint8_t> PackageWithMember(const std::string& name) {
  std::string tar = SoundArchive();
  AppendEntry(&tar, name, "x");
  AppendEndMarker(&tar);
  return PackageOf(tar);
}

// The sound package with the zlib header CMF and a FLG of `flagBits` (FLEVEL and FDICT) whose
// FCHECK makes CMF * 256 + FLG a multiple of 31, unless `breakCheck`.
std::vector<std::uint8_t> WithZlibHeader(std::vector<std::uint8_t> package, std::uint8_t cmf, std::uint8_t flagBits,
                                         bool breakCheck = false) {
  // FCHECK is the low five bits of FLG. With those bits clear in flagBits, at most 30 steps are
  // needed, so the count never carries into FDICT. For CMF 0x78 and flagBits 0, 30720 leaves 30
  // modulo 31, and FLG becomes 0x01.
  std::uint8_t flg = flagBits;
  while ((cmf * 256u + flg) % 31 != 0) ++flg;
  // One past a multiple of 31 leaves remainder 1, so the check fails while method, window and
  // FDICT stay acceptable.
  if (breakCheck) flg = static_cast<std::uint8_t>(flg + 1);
  package[kStreamOffset] = cmf;
  package[kStreamOffset + 1] = flg;
  return package;
}

}  // namespace

// Each row is built from its own copy, so no damage leaks into the next. Labels and reason texts
// are matched to the step at which the bootstrap should stop.
std::vector<DamagedPackage> DamagedPackages() {
  std::string soundTar = SoundArchive();
  AppendEndMarker(&soundTar);
  const std::vector<std::uint8_t> sound = PackageOf(soundTar);
  const std::uint32_t compressedLength = LittleEndian32(sound, kCompressedLengthOffset);
  const std::uint32_t rawLength = LittleEndian32(sound, kRawLengthOffset);
  std::vector<DamagedPackage> cases;
  auto add = [&](const std::string& label, std::vector<std::uint8_t> bytes, RefusalStep step, const std::string& reason) {
    cases.push_back({label, std::move(bytes), step, reason});
  };
  // Returns a copy of the sound package with one 32-bit header field replaced.
  auto changed = [&](std::size_t offset, std::uint32_t value) {
    std::vector<std::uint8_t> bytes = sound;
    PutLittleEndian32(&bytes, offset, value);
    return bytes;
  };

  add("Sound", sound, RefusalStep::kNone, "");
  // The magic is right and only ten bytes are present, so the length alone causes the refusal.
  add("ShorterThanTheHeader", {'Q', 'M', 'B', 'K', 0, 0, 0, 0, 0, 0}, RefusalStep::kHeader, "package header is refused");
  std::vector<std::uint8_t> otherMagic = sound;
  otherMagic[0] = 'K';
  otherMagic[3] = 'Q';
  add("MagicInAnotherOrder", otherMagic, RefusalStep::kHeader, "package header is refused");

  // Five bytes cannot hold the 2-byte zlib header and the 4-byte Adler-32 trailer.
  add("StreamShorterThanItsFraming", changed(kCompressedLengthOffset, 5), RefusalStep::kInflate,
      "compressedLength 5 does not fit");
  add("StreamBeyondThePackage", changed(kCompressedLengthOffset, compressedLength + 1), RefusalStep::kInflate,
      "does not fit the");
  add("NotDeflate", WithZlibHeader(sound, 0x79, 0x00), RefusalStep::kInflate, "is not one the bootstrap decodes");
  add("WindowAbove32KiB", WithZlibHeader(sound, 0x88, 0x00), RefusalStep::kInflate, "is not one the bootstrap decodes");
  add("HeaderCheckFails", WithZlibHeader(sound, 0x78, 0x00, true), RefusalStep::kInflate,
      "is not one the bootstrap decodes");
  add("PresetDictionary", WithZlibHeader(sound, 0x78, 0x20), RefusalStep::kInflate, "preset dictionary (FDICT)");
  std::vector<std::uint8_t> reservedBlock = sound;
  // The first DEFLATE byte follows the two zlib header bytes. Its bits are read from the lowest
  // up, so 0x07 sets BFINAL and both bits of BTYPE, a type DEFLATE reserves.
  reservedBlock[kStreamOffset + 2] = 0x07;  // BFINAL 1, BTYPE 3
  add("ReservedBlockType", reservedBlock, RefusalStep::kInflate, "DEFLATE data are damaged");
  add("RawLengthTooLarge", changed(kRawLengthOffset, rawLength + 512), RefusalStep::kInflate, "decode to fewer than");
  // One byte too little room makes the decoder stop before the data end, which is reported as
  // damage and not as a wrong length.
  add("RawLengthTooSmall", changed(kRawLengthOffset, rawLength - 1), RefusalStep::kInflate, "DEFLATE data are damaged");
  std::vector<std::uint8_t> trailer = sound;
  // The package ends with the Adler-32 trailer, so this flip leaves the compressed data intact.
  trailer.back() ^= 0x01;
  add("ChecksumMismatch", trailer, RefusalStep::kInflate, "Adler-32 does not match");

  std::string badChecksum = soundTar;
  // The installer takes a 512-byte header and one padded data block, so the directory's header
  // starts at 1024; its checksum field lies 148 bytes in.
  badChecksum[1024 + 148] ^= 0x01;  // the directory's header checksum, behind the installer's two blocks
  add("TarHeaderChecksum", PackageOf(badChecksum), RefusalStep::kArchive,
      "archive is damaged after the entry \"QuillmarInstaller.exe\"");
  std::string badSize = SoundArchive();
  badSize += UstarHeader({"b.txt", 0, '0', "", "12x", ""});
  AppendEndMarker(&badSize);
  add("SizeFieldNotOctal", PackageOf(badSize), RefusalStep::kArchive, "archive is damaged after the entry \"dir/a.txt\"");
  std::string pastEnd = SoundArchive();
  // The header announces 4096 bytes, yet neither data nor an end marker follows.
  pastEnd += UstarHeader({"big.bin", 4096, '0', "", "", ""});
  add("DataPastTheEnd", PackageOf(pastEnd), RefusalStep::kArchive, "archive is damaged after the entry \"dir/a.txt\"");

  // A hard link is unpacked as a copy of the earlier file it names; one that names no earlier
  // file is damage, and its own name passes the name rules like any.
  std::string linked = SoundArchive();
  AppendHardLink(&linked, "copy.txt", "dir/a.txt");
  AppendEndMarker(&linked);
  add("HardLinkToAnEarlierFile", PackageOf(linked), RefusalStep::kNone, "");
  std::string brokenLink = SoundArchive();
  AppendHardLink(&brokenLink, "copy.txt", "dir/later.txt");
  // The target does exist, but behind the link, so order alone makes this one fail.
  AppendEntry(&brokenLink, "dir/later.txt", "later");
  AppendEndMarker(&brokenLink);
  add("HardLinkToALaterFile", PackageOf(brokenLink), RefusalStep::kArchive, "archive is damaged after the entry \"dir/a.txt\"");
  std::string outsideLink = SoundArchive();
  // The target is a sound earlier file; only the link's own name is refused.
  AppendHardLink(&outsideLink, "../copy.txt", "dir/a.txt");
  AppendEndMarker(&outsideLink);
  add("HardLinkNamedOutside", PackageOf(outsideLink), RefusalStep::kArchive,
      "member \"../copy.txt\", which the bootstrap refuses: a component that Windows reads as \"..\"");

  add("ParentComponent", PackageWithMember("dir/../../evil.txt"), RefusalStep::kArchive,
      "member \"dir/../../evil.txt\", which the bootstrap refuses: a component that Windows reads as \"..\"");
  // Windows reserves AUX even with an extension, so aux.txt is refused too.
  add("DeviceName", PackageWithMember("aux.txt"), RefusalStep::kArchive,
      "member \"aux.txt\", which the bootstrap refuses: a component names a Windows device");
  add("DriveDesignator", PackageWithMember("C:evil.txt"), RefusalStep::kArchive, "drive or stream designator");
  add("TrailingDot", PackageWithMember("dir/a."), RefusalStep::kArchive, "ends in a dot or blank");
  // The control bytes must appear in the message as the visible text \x01, not raw.
  add("ControlCharacterShownEscaped", PackageWithMember("dir/\x01..\x01/../../x"), RefusalStep::kArchive,
      "member \"dir/\\x01..\\x01/../../x\"");
  return cases;
}

}  // namespace quillmar::test

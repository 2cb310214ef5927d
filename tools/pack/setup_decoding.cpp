#include "tools/pack/setup_decoding.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/process_info.h"
#include "tools/tree/name_display.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"

namespace quillmar {
namespace {

// The archive's buffer; null when the memory cannot be had (a damaged rawLength may ask for
// more than there is), which the decoding reports like the bootstrap's worker does.
std::uint8_t* AllocateArchive(std::uint64_t size, void* context) {
  std::vector<std::uint8_t>& archive = static_cast<SetupDecoding*>(context)->archive;
  if (size > archive.max_size()) return nullptr;
  try {
    archive.assign(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return archive.data();
}

void CollectMember(const TarMember& member, void* context) {
  static_cast<SetupDecoding*>(context)->entries.push_back({member.name, member.typeflag, member.size, member.linkName});
}

std::string HeaderBytes(const std::vector<std::uint8_t>& package) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02X %02X", package[kPackageHeaderSize], package[kPackageHeaderSize + 1]);
  return text;
}

std::string NameRule(MemberNameVerdict verdict) {
  switch (verdict) {
    case MemberNameVerdict::kParentComponent: return "a component that Windows reads as \"..\" would climb out of the runtime directory";
    case MemberNameVerdict::kDesignator: return "':' would make it a drive or stream designator";
    case MemberNameVerdict::kReservedDevice: return "a component names a Windows device";
    case MemberNameVerdict::kTrailingDotOrBlank: return "a component ends in a dot or blank, which Windows strips";
    case MemberNameVerdict::kAccepted: break;
  }
  return "the name is refused";
}

std::string Reason(const std::vector<std::uint8_t>& package, const SetupDecoding& decoded) {
  const PackageDecoding& d = decoded.decoding;
  const bool lzma = d.codec == PackageCodec::kLzma2;
  const std::string rawLength =
      "rawLength " + std::to_string(lzma ? d.header2.rawLength : std::uint64_t{d.header.rawLength}) + " bytes";
  switch (d.verdict) {
    case PackageVerdict::kAccepted:
      return {};
    case PackageVerdict::kBadHeader:
      return "its package header is refused (no \"QMBK\" or \"QMPK\" magic, or fewer bytes than its header)";
    case PackageVerdict::kUnsupportedFormat:
      return "its package is of format version " + std::to_string(d.header2.version) + " with codec " +
             std::to_string(d.header2.codec) + ", which this bootstrap does not read (it reads version " +
             std::to_string(kPackageFormatVersion) + ", codec " + std::to_string(kPackageCodecLzma2) + ": LZMA2)";
    case PackageVerdict::kStreamOutsidePackage:
      if (lzma) {
        return "its dataLength " + std::to_string(d.header2.dataLength) + " does not fit the " +
               std::to_string(package.size() - kPackage2HeaderSize) + " bytes behind the header";
      }
      return "its compressedLength " + std::to_string(d.header.compressedLength) + " does not fit the " +
             std::to_string(package.size() - kPackageHeaderSize) + " bytes behind the header";
    case PackageVerdict::kNoArchiveMemory:
      return "the " + rawLength + " of its archive cannot be had in memory";
    case PackageVerdict::kBadZlibHeader:
      return "its zlib header " + HeaderBytes(package) +
             " is not one the bootstrap decodes (DEFLATE, a window of at most 32 KiB, a valid FCHECK)";
    case PackageVerdict::kPresetDictionary:
      return "its zlib header " + HeaderBytes(package) +
             " asks for a preset dictionary (FDICT), which the bootstrap does not have";
    case PackageVerdict::kDamagedDeflateData:
      return "its DEFLATE data are damaged: they do not decode to " + rawLength;
    case PackageVerdict::kDamagedLzmaData:
      return "its LZMA2 data are damaged: they do not decode to " + rawLength;
    case PackageVerdict::kShortOfRawLength:
      return std::string(lzma ? "its LZMA2 data" : "its DEFLATE data") + " decode to fewer than " + rawLength;
    case PackageVerdict::kChecksumMismatch:
      return lzma ? "its header's Adler-32 does not match the decoded data"
                  : "its zlib stream's Adler-32 does not match the decoded data";
    case PackageVerdict::kDamagedArchive:
      return decoded.entries.empty() ? "its archive is damaged at its first entry"
                                     : "its archive is damaged after the entry " + QuotedName(decoded.entries.back().memberName);
    case PackageVerdict::kRefusedMemberName:
      return "its archive holds the member " + QuotedName(d.memberName) + ", which the bootstrap refuses: " +
             NameRule(d.nameRefusal);
  }
  return "it is refused";
}

}  // namespace

bool FindSetupPackage(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>* package, std::string* error) {
  // An exe begins with "MZ"; anything else is taken for a package as --package-only writes it,
  // and its header is judged as the bootstrap judges it.
  if (file.size() < 2 || std::memcmp(file.data(), "MZ", 2) != 0) {
    *package = file;
    return true;
  }
  PeImage pe;
  std::string why;
  std::vector<ResourceItem> items;
  if (!ParsePeImage(file, &pe, &why) || !ReadResourceItems(file, pe, &items, &why)) {
    *error = why;
    return false;
  }
  for (ResourceItem& item : items) {
    if (item.type.name.empty() && item.type.id == kResourceTypeRcData && item.name.name.empty() &&
        item.name.id == static_cast<std::uint32_t>(kPackageResourceId)) {
      *package = std::move(item.data);
      return true;
    }
  }
  *error = "it has no package (resource RT_RCDATA 101); it is not a packed setup";
  return false;
}

void DecodeSetupPackage(const std::vector<std::uint8_t>& package, SetupDecoding* result) {
  result->archive.clear();
  result->entries.clear();
  if (package.size() > 0xFFFFFFFFu) {
    result->decoding = PackageDecoding();
    result->decoding.verdict = PackageVerdict::kBadHeader;
    return;
  }
  PackageDecodingHooks hooks;
  hooks.allocate = AllocateArchive;
  hooks.member = CollectMember;
  hooks.context = result;
  hooks.decoders = ProcessorCount();
  DecodePackage(package.data(), static_cast<std::uint32_t>(package.size()), hooks, &result->decoding);
}

std::string PackageRefusalText(const std::vector<std::uint8_t>& package, const SetupDecoding& decoded) {
  const std::string reason = Reason(package, decoded);
  if (reason.empty()) return reason;
  const char* outcome = StageOf(decoded.decoding.verdict) == PackageStage::kArchive
                            ? "the bootstrap would stop before writing the tree and exit with 1"
                            : "the bootstrap would stop unpacking and exit with 1";
  return reason + "; " + outcome + ". Pack the setup again from its runtime directory.";
}

}  // namespace quillmar

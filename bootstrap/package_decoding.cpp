/*
 * Takes a package through its header, stream and archive checks and records the first failure as
 * the verdict. DecodePackage gets the output buffer from the caller's hook, inflates into it, then
 * has WalkTar call CheckMember, with ArchiveCheck carrying the state between them. The buffer is
 * stored in the result before the later checks run, so the caller has to release it after a
 * failure too. The allocate hook must be set unless rawLength is 0.
 */
#include "bootstrap/package_decoding.h"

#include "archive/member_placement.h"

namespace quillmar {
namespace {

// A stream too short for its framing gets the same verdict DecodePackage gives when it finds
// compressedLength below 6.
PackageVerdict VerdictOf(ZlibStreamVerdict verdict) {
  switch (verdict) {
    case ZlibStreamVerdict::kDecoded: return PackageVerdict::kAccepted;
    case ZlibStreamVerdict::kTooShort: return PackageVerdict::kStreamOutsidePackage;
    case ZlibStreamVerdict::kBadHeader: return PackageVerdict::kBadZlibHeader;
    case ZlibStreamVerdict::kPresetDictionary: return PackageVerdict::kPresetDictionary;
    case ZlibStreamVerdict::kDamagedData: return PackageVerdict::kDamagedDeflateData;
    case ZlibStreamVerdict::kShortOfRawLength: return PackageVerdict::kShortOfRawLength;
    case ZlibStreamVerdict::kChecksumMismatch: return PackageVerdict::kChecksumMismatch;
  }
  // Reached only by a value outside the enumerators, which then counts as damage and not as
  // accepted.
  return PackageVerdict::kDamagedDeflateData;
}

struct ArchiveCheck {
  const PackageDecodingHooks& hooks;
  PackageDecoding* result;
  bool refused;  // a member name was refused (rather than the walk failing on its own)
};

// False ends the walk at the first refused name; the name and its reason are stored first, for the
// caller to report.
bool CheckMember(const TarMember& member, void* raw) {
  ArchiveCheck& check = *static_cast<ArchiveCheck*>(raw);
  if (check.hooks.member != nullptr) check.hooks.member(member, check.hooks.context);
  // PlaceMember needs somewhere to put the placed name, but only its verdict matters here.
  WideString name;
  MemberNameVerdict refusal = MemberNameVerdict::kAccepted;
  if (PlaceMember(member.name, &name, &refusal) != MemberPlacement::kRefused) return true;
  check.result->memberName = member.name;
  check.result->nameRefusal = refusal;
  check.refused = true;
  return false;
}

void Reach(const PackageDecodingHooks& hooks, PackageStage stage) {
  if (hooks.reached != nullptr) hooks.reached(stage, hooks.context);
}

}  // namespace

// kAccepted falls in with the archive verdicts, as that is the last stage.
PackageStage StageOf(PackageVerdict verdict) {
  switch (verdict) {
    case PackageVerdict::kBadHeader:
      return PackageStage::kHeader;
    case PackageVerdict::kStreamOutsidePackage:
    case PackageVerdict::kNoArchiveMemory:
    case PackageVerdict::kBadZlibHeader:
    case PackageVerdict::kPresetDictionary:
    case PackageVerdict::kDamagedDeflateData:
    case PackageVerdict::kShortOfRawLength:
    case PackageVerdict::kChecksumMismatch:
      return PackageStage::kInflate;
    case PackageVerdict::kAccepted:
    case PackageVerdict::kDamagedArchive:
    case PackageVerdict::kRefusedMemberName:
      break;
  }
  return PackageStage::kArchive;
}

void DecodePackage(const std::uint8_t* package, std::uint32_t size, const PackageDecodingHooks& hooks,
                   PackageDecoding* result) {
  // Clears what an earlier decoding left, so a result can be reused; an archive it still points to
  // must have been released before.
  result->archive = nullptr;
  result->memberName.clear();
  result->nameRefusal = MemberNameVerdict::kAccepted;
  if (!ReadPackageHeader(package, size, &result->header)) {
    result->verdict = PackageVerdict::kBadHeader;
    return;
  }
  Reach(hooks, PackageStage::kInflate);
  // The header test ensured size is at least 16, so the subtraction below cannot wrap. A 100-byte
  // package allows a compressedLength of 6 to 84.
  const PackageHeader& header = result->header;
  // The stream must lie inside the package: a compressedLength that claims more than the
  // package holds is damage, and the decoder never sees bytes beyond it.
  if (header.compressedLength < kZlibFramingSize || header.compressedLength > size - kPackageHeaderSize) {
    result->verdict = PackageVerdict::kStreamOutsidePackage;
    return;
  }
  // An empty archive skips the hook, which is promised a size above 0, and the decoder accepts the
  // null output.
  if (header.rawLength != 0) {
    result->archive = hooks.allocate(header.rawLength, hooks.context);
    if (result->archive == nullptr) {
      result->verdict = PackageVerdict::kNoArchiveMemory;
      return;
    }
  }
  result->verdict = VerdictOf(DecodeZlibStream(package + kPackageHeaderSize, header.compressedLength, result->archive,
                                               header.rawLength));
  if (result->verdict != PackageVerdict::kAccepted) return;
  Reach(hooks, PackageStage::kArchive);
  ArchiveCheck check{hooks, result, false};
  if (!WalkTar(result->archive, header.rawLength, CheckMember, &check)) {
    // WalkTar returns false for both causes; `refused` tells a rejected name from a damaged
    // archive.
    result->verdict = check.refused ? PackageVerdict::kRefusedMemberName : PackageVerdict::kDamagedArchive;
  }
}

}  // namespace quillmar

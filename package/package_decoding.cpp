#include "package/package_decoding.h"

#include "archive/member_placement.h"
#include "package/chunk_decoding.h"
#include "package/chunk_index.h"

namespace quillmar {
namespace {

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
  return PackageVerdict::kDamagedDeflateData;
}

struct ArchiveCheck {
  const PackageDecodingHooks& hooks;
  PackageDecoding* result;
  bool refused;  // a member name was refused (rather than the walk failing on its own)
};

bool CheckMember(const TarMember& member, void* raw) {
  ArchiveCheck& check = *static_cast<ArchiveCheck*>(raw);
  if (check.hooks.member != nullptr) check.hooks.member(member, check.hooks.context);
  WideString name;
  MemberNameVerdict refusal = MemberNameVerdict::kAccepted;
  if (PlaceMember(member.name, &name, &refusal) != MemberPlacement::kRefused) return true;
  check.result->memberName = member.name;
  check.result->nameRefusal = refusal;
  check.refused = true;
  return false;
}

// The fast way to an accepted stream: the chunks of a package with a chunk index decoded on
// several threads, and the checks of DecodeZlibStream passed. False when that is not the way
// (one decoder, no index) or anything fails on it; the stream is then decoded as one, and that
// decode gives the verdict.
bool DecodedInChunks(const std::uint8_t* package, std::uint32_t size, const PackageHeader& header,
                     std::uint32_t decoders, std::uint8_t* archive) {
  ChunkIndex index;
  if (decoders <= 1 || !ReadChunkIndex(package, size, header, &index)) return false;
  const std::uint8_t* stream = package + kPackageHeaderSize;
  if (!ZlibHeaderAcceptable(stream[0], stream[1])) return false;
  std::uint32_t adler = 0;
  if (!DecodeChunks(stream + kZlibHeaderSize, index, archive, header.rawLength, decoders, &adler)) return false;
  return adler == ReadZlibTrailer(stream, header.compressedLength);
}

void Reach(const PackageDecodingHooks& hooks, PackageStage stage) {
  if (hooks.reached != nullptr) hooks.reached(stage, hooks.context);
}

}  // namespace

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
  result->archive = nullptr;
  result->memberName.clear();
  result->nameRefusal = MemberNameVerdict::kAccepted;
  if (!ReadPackageHeader(package, size, &result->header)) {
    result->verdict = PackageVerdict::kBadHeader;
    return;
  }
  Reach(hooks, PackageStage::kInflate);
  const PackageHeader& header = result->header;
  // The stream must lie inside the package: a compressedLength that claims more than the
  // package holds is damage, and the decoder never sees bytes beyond it.
  if (header.compressedLength < kZlibFramingSize || header.compressedLength > size - kPackageHeaderSize) {
    result->verdict = PackageVerdict::kStreamOutsidePackage;
    return;
  }
  if (header.rawLength != 0) {
    result->archive = hooks.allocate(header.rawLength, hooks.context);
    if (result->archive == nullptr) {
      result->verdict = PackageVerdict::kNoArchiveMemory;
      return;
    }
  }
  const std::uint8_t* stream = package + kPackageHeaderSize;
  result->verdict = DecodedInChunks(package, size, header, hooks.decoders, result->archive)
                        ? PackageVerdict::kAccepted
                        : VerdictOf(DecodeZlibStream(stream, header.compressedLength, result->archive, header.rawLength));
  if (result->verdict != PackageVerdict::kAccepted) return;
  Reach(hooks, PackageStage::kArchive);
  ArchiveCheck check{hooks, result, false};
  if (!WalkTar(result->archive, header.rawLength, CheckMember, &check)) {
    result->verdict = check.refused ? PackageVerdict::kRefusedMemberName : PackageVerdict::kDamagedArchive;
  }
}

}  // namespace quillmar

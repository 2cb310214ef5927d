#include "package/package_decoding.h"

#include "archive/member_placement.h"
#include "package/chunk_decoding.h"
#include "package/chunk_index.h"
#include "package/lzma2_stream.h"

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

PackageVerdict VerdictOf(Lzma2StreamVerdict verdict) {
  switch (verdict) {
    case Lzma2StreamVerdict::kDecoded: return PackageVerdict::kAccepted;
    case Lzma2StreamVerdict::kDamagedData: return PackageVerdict::kDamagedLzmaData;
    case Lzma2StreamVerdict::kShortOfRawLength: return PackageVerdict::kShortOfRawLength;
    case Lzma2StreamVerdict::kChecksumMismatch: return PackageVerdict::kChecksumMismatch;
  }
  return PackageVerdict::kDamagedLzmaData;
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

// The same for the LZMA2 data: the pieces on several threads, their Adler-32 the header's.
bool DecodedInPieces(const std::uint8_t* package, std::uint32_t size, const Package2Header& header,
                     std::uint32_t decoders, std::uint8_t* archive) {
  PieceIndex index;
  if (decoders <= 1 || !ReadPieceIndex(package, size, header, &index)) return false;
  std::uint32_t adler = 0;
  if (!DecodeLzma2Pieces(package + kPackage2HeaderSize, index, archive, header.rawLength, header.filter, decoders,
                         &adler)) {
    return false;
  }
  return adler == header.adler32;
}

void Reach(const PackageDecodingHooks& hooks, PackageStage stage) {
  if (hooks.reached != nullptr) hooks.reached(stage, hooks.context);
}

}  // namespace

PackageStage StageOf(PackageVerdict verdict) {
  switch (verdict) {
    case PackageVerdict::kBadHeader:
      return PackageStage::kHeader;
    case PackageVerdict::kUnsupportedFormat:
      return PackageStage::kFormat;
    case PackageVerdict::kStreamOutsidePackage:
    case PackageVerdict::kNoArchiveMemory:
    case PackageVerdict::kBadZlibHeader:
    case PackageVerdict::kPresetDictionary:
    case PackageVerdict::kDamagedDeflateData:
    case PackageVerdict::kDamagedLzmaData:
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

namespace {

// The archive's buffer for `rawLength` bytes; false (with the verdict set) when it cannot be had.
bool AllocateArchive(const PackageDecodingHooks& hooks, std::uint64_t rawLength, PackageDecoding* result) {
  result->rawLength = rawLength;
  if (rawLength == 0) return true;
  result->archive = hooks.allocate(rawLength, hooks.context);
  if (result->archive != nullptr) return true;
  result->verdict = PackageVerdict::kNoArchiveMemory;
  return false;
}

// The zlib form, once its header has passed: the stream, in chunks where the index holds, else
// as one.
void DecodeZlibForm(const std::uint8_t* package, std::uint32_t size, const PackageDecodingHooks& hooks,
                    PackageDecoding* result) {
  const PackageHeader& header = result->header;
  // The stream must lie inside the package: a compressedLength that claims more than the
  // package holds is damage, and the decoder never sees bytes beyond it.
  if (header.compressedLength < kZlibFramingSize || header.compressedLength > size - kPackageHeaderSize) {
    result->verdict = PackageVerdict::kStreamOutsidePackage;
    return;
  }
  if (!AllocateArchive(hooks, header.rawLength, result)) return;
  const std::uint8_t* stream = package + kPackageHeaderSize;
  result->verdict = DecodedInChunks(package, size, header, hooks.decoders, result->archive)
                        ? PackageVerdict::kAccepted
                        : VerdictOf(DecodeZlibStream(stream, header.compressedLength, result->archive, header.rawLength));
}

// The second form, once its header has been read: the LZMA2 data, in pieces where the index
// holds, else as one stream.
void DecodeLzma2Form(const std::uint8_t* package, std::uint32_t size, const PackageDecodingHooks& hooks,
                     PackageDecoding* result) {
  const Package2Header& header = result->header2;
  if (header.dataLength == 0 || header.dataLength > size - kPackage2HeaderSize) {
    result->verdict = PackageVerdict::kStreamOutsidePackage;
    return;
  }
  // No LZMA2 data give more than kMostLzma2Expansion bytes per byte: a rawLength beyond that is
  // damage, found before its buffer is asked for.
  if (header.rawLength / kMostLzma2Expansion > header.dataLength) {
    result->rawLength = header.rawLength;
    result->verdict = PackageVerdict::kDamagedLzmaData;
    return;
  }
  if (!AllocateArchive(hooks, header.rawLength, result)) return;
  result->verdict =
      DecodedInPieces(package, size, header, hooks.decoders, result->archive)
          ? PackageVerdict::kAccepted
          : VerdictOf(DecodeLzma2Stream(package + kPackage2HeaderSize, header.dataLength, result->archive,
                                        header.rawLength, PieceFilter{header.filter, header.pieceRawSize},
                                        header.adler32));
}

}  // namespace

void DecodePackage(const std::uint8_t* package, std::uint32_t size, const PackageDecodingHooks& hooks,
                   PackageDecoding* result) {
  result->archive = nullptr;
  result->memberName.clear();
  result->nameRefusal = MemberNameVerdict::kAccepted;
  result->rawLength = 0;
  if (ReadPackageHeader(package, size, &result->header)) {
    result->codec = PackageCodec::kDeflate;
    Reach(hooks, PackageStage::kInflate);
    DecodeZlibForm(package, size, hooks, result);
  } else {
    switch (ReadPackage2Header(package, size, &result->header2)) {
      case Package2HeaderVerdict::kNotThisForm:
        result->verdict = PackageVerdict::kBadHeader;
        return;
      case Package2HeaderVerdict::kUnsupported:
        result->codec = PackageCodec::kLzma2;
        result->verdict = PackageVerdict::kUnsupportedFormat;
        return;
      case Package2HeaderVerdict::kRead:
        break;
    }
    result->codec = PackageCodec::kLzma2;
    Reach(hooks, PackageStage::kInflate);
    DecodeLzma2Form(package, size, hooks, result);
  }
  if (result->verdict != PackageVerdict::kAccepted) return;
  Reach(hooks, PackageStage::kArchive);
  ArchiveCheck check{hooks, result, false};
  if (!WalkTar(result->archive, result->rawLength, CheckMember, &check)) {
    result->verdict = check.refused ? PackageVerdict::kRefusedMemberName : PackageVerdict::kDamagedArchive;
  }
}

}  // namespace quillmar

#include "tools/pack/package_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "package/package_format.h"
#include "package/package_writer.h"
#include "platform/process_info.h"
#include "tools/pack/deflate_chunk.h"
#include "tools/pack/lzma_piece.h"
#include "tools/pack/lzma_setting.h"
#include "tools/host/host_io.h"
#include "tools/pe/pe_image.h"
#include "tools/tree/identical_files.h"
#include "tools/tree/tar_writer.h"
#include "tools/host/tree_file.h"

namespace quillmar {
namespace {

constexpr std::size_t kChunksAhead = 4;  // chunks held besides one per compression thread
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0xDA};  // as CompressZlibStream writes it

// LZMA2 pieces: enough of them for the bootstrap's decoding threads, none smaller than
// kSmallestLzma2Piece (a piece's dictionary is the piece, and smaller ones cost size).
constexpr std::uint64_t kLzma2PiecesWanted = 8;            // the most decoding threads of the bootstrap
constexpr std::uint64_t kSmallestLzma2Piece = 4ull << 20;
constexpr std::uint64_t kLzma2PieceGranule = 1ull << 20;

// The archive bytes per chunk (DEFLATE) or piece (LZMA2) for an archive of `archiveSize` bytes.
std::uint64_t ChunkSizeFor(const CompressionSettings& settings, std::uint64_t archiveSize) {
  if (settings.codec != PackageCodec::kLzma2) return kCompressionChunkSize;
  if (settings.best) return std::max<std::uint64_t>(archiveSize, 1);
  const std::uint64_t share = (archiveSize + kLzma2PiecesWanted - 1) / kLzma2PiecesWanted;
  const std::uint64_t rounded = (share + kLzma2PieceGranule - 1) / kLzma2PieceGranule * kLzma2PieceGranule;
  return std::max(kSmallestLzma2Piece, rounded);
}

// One chunk of the archive on its way from the reader to the file.
struct Chunk {
  std::vector<std::uint8_t> bytes;     // the chunk's archive bytes
  std::vector<std::uint8_t> deflate;   // the compressed chunk, once `compressed`
  uLong adler = 0;                     // Adler-32 of the chunk alone
  bool compressed = false;             // set by the compression thread that took it
  std::size_t size = 0;                // the chunk's archive bytes, once `compressed`
};

// What the reader, the compression threads and the writer share; guarded by `mutex`.
struct Pipeline {
  std::mutex mutex;
  std::condition_variable changed;                // any change below
  std::map<std::size_t, std::unique_ptr<Chunk>> filled;  // filled chunks not yet written, by index
  std::deque<std::size_t> waiting;                // filled chunks no compression thread has taken
  std::size_t held = 0;                           // chunks between being started and being written
  std::size_t limit = 0;                          // most chunks held at once
  std::size_t chunkSize = kCompressionChunkSize;  // archive bytes per chunk, the last one holding the rest
  PackageCodec codec = PackageCodec::kDeflate;    // how the chunks are compressed
  Lzma2Setting lzma;                              // with LZMA2: how every piece is encoded
  bool compress = true;                           // false: the writer takes chunks uncompressed (--best)
  bool readerDone = false;                        // the reader has handed on its last chunk (or stopped)
  bool failed = false;                            // a step failed; everybody stops
  std::string error;                              // the first failure's reason

  void Fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failed) error = why;
    failed = true;
    changed.notify_all();
  }
};

// The reader's side: fills the archive's bytes chunk by chunk, in order.
struct ChunkFiller {
  Pipeline* pipeline = nullptr;
  std::size_t chunkCount = 0;      // chunks of the whole archive
  std::size_t nextIndex = 0;       // index of `current`
  std::unique_ptr<Chunk> current;  // the chunk being filled; null between chunks
  std::size_t used = 0;            // archive bytes in `current`

  // Room in the chunk being filled, starting a new one (and waiting until it may) when needed.
  // Null when the pipeline failed.
  std::uint8_t* Room(std::size_t* size) {
    if (!current) {
      std::unique_lock<std::mutex> lock(pipeline->mutex);
      pipeline->changed.wait(lock, [&] { return pipeline->failed || pipeline->held < pipeline->limit; });
      if (pipeline->failed) return nullptr;
      ++pipeline->held;
      lock.unlock();
      current = std::make_unique<Chunk>();
      current->bytes.resize(pipeline->chunkSize);
      used = 0;
    }
    *size = pipeline->chunkSize - used;
    return current->bytes.data() + used;
  }

  // `size` bytes were put into the room; a full chunk goes on.
  void Took(std::size_t size) {
    used += size;
    if (used == pipeline->chunkSize) Hand();
  }

  // Hands the chunk being filled on, full or (the archive's last) not.
  void Hand() {
    if (!current) return;
    current->bytes.resize(used);
    std::lock_guard<std::mutex> lock(pipeline->mutex);
    if (!pipeline->compress) {
      current->compressed = true;
      current->size = used;
    }
    pipeline->filled.emplace(nextIndex, std::move(current));
    if (pipeline->compress) pipeline->waiting.push_back(nextIndex);
    ++nextIndex;
    pipeline->changed.notify_all();
  }

  // Appends `size` bytes from `data` (zeros when null).
  bool Append(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      std::size_t room = 0;
      std::uint8_t* at = Room(&room);
      if (at == nullptr) return false;
      const std::size_t step = std::min(room, size);
      if (data != nullptr) {
        std::memcpy(at, data, step);
        data += step;
      } else {
        std::memset(at, 0, step);
      }
      Took(step);
      size -= step;
    }
    return true;
  }
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Reads one file of the tree into the archive through its one handle.
bool AppendFile(ChunkFiller& filler, const TreeEntry& entry, const PackageStreamSettings& settings, std::string* error) {
  const bool opened = &entry == settings.openEntry;
  TreeFile file = opened ? settings.openFile : TreeFile{};
  std::string why;
  if (!opened && !OpenTreeFile(entry.source, entry.identity, entry.size, &file, &why)) {
    *error = Quoted(entry.memberName) + ": " + why;
    return false;
  }
  std::uint64_t offset = 0;
  std::uint64_t digest = kEmptyContentDigest;
  bool ok = true;
  while (ok && offset < entry.size) {
    std::size_t room = 0;
    std::uint8_t* at = filler.Room(&room);
    if (at == nullptr) {
      ok = false;
      break;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room, entry.size - offset));
    const std::int64_t got = ReadTreeFile(file, offset, at, want, &why);
    if (got <= 0) {
      *error = Quoted(entry.memberName) + ": " +
               (got < 0 ? why : "changed size while it was packed (listed with " + std::to_string(entry.size) + " bytes)");
      ok = false;
      break;
    }
    if (entry.hasCopies) digest = ExtendContentDigest(digest, at, static_cast<std::size_t>(got));
    filler.Took(static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
  }
  // Files linked to this one are stored as its bytes: bytes changed since they were compared
  // would give those files content they never had.
  if (ok && entry.hasCopies && digest != entry.digest) {
    *error = Quoted(entry.memberName) + ": changed while it was packed (its bytes differ from those it was found " +
             "identical by; identical files are stored as links to it)";
    ok = false;
  }
  if (ok) {
    // A file that grew after it was listed would be cut short: refused.
    std::uint8_t probe = 0;
    if (ReadTreeFile(file, entry.size, &probe, 1, &why) != 0) {
      *error = Quoted(entry.memberName) + ": changed size while it was packed (listed with " + std::to_string(entry.size) + " bytes)";
      ok = false;
    }
  }
  if (!opened) CloseTreeFile(&file);
  return ok;
}

// The reader thread: the archive in order, headers, data, padding and the end blocks.
void ReadArchive(const RuntimeTree& tree, const PackageStreamSettings& settings, ChunkFiller& filler, Pipeline& pipeline) {
  std::vector<std::uint8_t> headers;
  std::string error;
  for (const TreeEntry& entry : tree.entries) {
    // A file identical to an earlier one is a hard link to it: its header alone, no data.
    const bool link = !entry.linkName.empty();
    headers.assign(static_cast<std::size_t>(TarMemberSpan(entry.memberName, 0, entry.linkName)), 0);
    const char typeflag = entry.isDirectory ? kTarTypeDirectory : link ? kTarTypeHardLink : kTarTypeRegular;
    const std::uint64_t headerBytes =
        WriteTarMemberHeaders(entry.memberName, link ? 0 : entry.size, typeflag, headers.data(), entry.linkName);
    if (!filler.Append(headers.data(), static_cast<std::size_t>(headerBytes))) return;
    if (entry.isDirectory || link || entry.size == 0) continue;
    if (!AppendFile(filler, entry, settings, &error)) {
      pipeline.Fail(error);
      return;
    }
    const std::uint64_t padding = TarEntrySpan(entry.size) - kTarBlockSize - entry.size;
    if (!filler.Append(nullptr, static_cast<std::size_t>(padding))) return;
  }
  if (!filler.Append(nullptr, static_cast<std::size_t>(kTarEndMarkerSize))) return;
  filler.Hand();
}

// A compression thread: takes filled chunks and deflates them.
void CompressChunks(Pipeline& pipeline, std::size_t chunkCount) {
  std::unique_lock<std::mutex> lock(pipeline.mutex);
  while (true) {
    pipeline.changed.wait(lock, [&] { return pipeline.failed || !pipeline.waiting.empty() || pipeline.readerDone; });
    if (pipeline.failed || pipeline.waiting.empty()) return;
    const std::size_t index = pipeline.waiting.front();
    pipeline.waiting.pop_front();
    Chunk* chunk = pipeline.filled.at(index).get();
    lock.unlock();
    const std::uint8_t* data = chunk->bytes.data();
    const std::size_t size = chunk->bytes.size();
    std::string why;
    const bool last = index + 1 == chunkCount;
    const bool ok = pipeline.codec == PackageCodec::kLzma2 ? CompressLzma2Piece(pipeline.lzma, data, size, last, &chunk->deflate, &why)
                                                           : CompressChunk(data, size, last, &chunk->deflate, &why);
    chunk->adler = adler32(adler32(0, nullptr, 0), data, static_cast<uInt>(size));
    chunk->deflate.shrink_to_fit();  // the compressor sized it for the worst case
    std::vector<std::uint8_t>().swap(chunk->bytes);  // the writer needs only the compressed bytes and the size
    chunk->size = size;
    lock.lock();
    if (!ok) {
      if (!pipeline.failed) pipeline.error = why;
      pipeline.failed = true;
    }
    chunk->compressed = true;
    pipeline.changed.notify_all();
  }
}

// The file being written, with the checksum words and the digest of what went into it. The
// package's header is written last, so the digest takes it last, as the package digest does.
struct PackageWriter {
  std::FILE* file;
  std::uint64_t offset;              // file offset of the next byte
  std::size_t checksumOffset;        // the PE CheckSum field's file offset, SIZE_MAX for none
  std::uint64_t checksumWords = 0;   // PeChecksumWords of the bytes written
  Sha256 digest = StartSha256();     // the bytes written, in the order they were written
  bool Write(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return true;
    checksumWords += PeChecksumWords(data, size, offset, checksumOffset);
    UpdateSha256(&digest, data, size);
    offset += size;
    return std::fwrite(data, 1, size, file) == size;
  }
};

void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

bool ReadTreeEntry(const TreeEntry& entry, std::vector<std::uint8_t>* bytes, HeldTreeFile* held, std::string* error) {
  CloseTreeFile(&held->file);
  std::string why;
  if (!OpenTreeFile(entry.source, entry.identity, entry.size, &held->file, &why)) {
    *error = Quoted(entry.memberName) + ": " + why;
    return false;
  }
  bytes->assign(static_cast<std::size_t>(entry.size), 0);
  std::uint64_t offset = 0;
  while (offset < entry.size) {
    const std::int64_t got = ReadTreeFile(held->file, offset, bytes->data() + offset, static_cast<std::size_t>(entry.size - offset), &why);
    if (got <= 0) {
      *error = Quoted(entry.memberName) + ": " + (got < 0 ? why : "changed size since it was listed");
      CloseTreeFile(&held->file);
      return false;
    }
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

namespace {

// What the writer makes of the chunks as they come, in archive order.
struct WrittenChunks {
  std::uint64_t done = 0;                  // archive bytes taken so far
  uLong adler = 1;                         // Adler-32 of those bytes (chunks combined)
  std::vector<std::uint64_t> chunkStarts;  // where each chunk after the first begins in the compressed data
  std::vector<std::uint8_t> whole;         // --best: the archive itself, compressed at the end
  bool written = true;                     // every write so far went through
};

// The writer: takes the chunks in archive order as they are compressed and writes them behind
// the zlib header or as the LZMA2 data (with --best and DEFLATE, gathers the archive instead).
// Stops when the pipeline fails.
void WriteChunks(Pipeline& pipeline, std::size_t chunkCount, bool best, const PackageStreamSettings& settings,
                 PackageWriter& writer, WrittenChunks* out) {
  if (pipeline.codec == PackageCodec::kDeflate) out->written = writer.Write(kZlibHeader, sizeof(kZlibHeader));
  const std::uint64_t deflateOffset = writer.offset;  // where the compressed data begin in the file
  for (std::size_t index = 0; index < chunkCount; ++index) {
    std::unique_ptr<Chunk> chunk;
    {
      std::unique_lock<std::mutex> lock(pipeline.mutex);
      pipeline.changed.wait(lock, [&] {
        const auto found = pipeline.filled.find(index);
        return pipeline.failed || (found != pipeline.filled.end() && found->second->compressed);
      });
      if (pipeline.failed) break;
      chunk = std::move(pipeline.filled.at(index));
      pipeline.filled.erase(index);
    }
    const std::size_t size = chunk->size;
    if (best) {
      out->whole.insert(out->whole.end(), chunk->bytes.begin(), chunk->bytes.end());
    } else {
      out->adler = index == 0 ? chunk->adler : adler32_combine(out->adler, chunk->adler, static_cast<z_off_t>(size));
      if (index > 0) out->chunkStarts.push_back(writer.offset - deflateOffset);
      if (out->written) out->written = writer.Write(chunk->deflate.data(), chunk->deflate.size());
      if (!out->written) pipeline.Fail("cannot write the package: " + ErrorText(errno));
    }
    out->done += size;
    chunk.reset();
    {
      std::lock_guard<std::mutex> lock(pipeline.mutex);
      --pipeline.held;
      pipeline.changed.notify_all();
    }
    if (settings.progress) settings.progress(out->done);
  }
}

// The end both forms share: the index behind the data, then the header at the package's start
// (written last, as only now its lengths are known), and the result. `dataSize`: the bytes
// behind the header so far.
bool WriteIndexAndHeader(const std::vector<std::uint8_t>& index, const std::uint8_t* header, std::size_t headerSize,
                         std::uint64_t dataSize, bool written, std::uint64_t archiveSize, std::FILE* file,
                         const PackageStreamSettings& settings, PackageWriter& writer, PackageStreamResult* result,
                         std::string* error) {
  written = written && writer.Write(index.data(), index.size());
  const std::uint64_t end = writer.offset;
  writer.offset = settings.fileOffset;
  written = written && SeekHostFile(file, settings.fileOffset) && writer.Write(header, headerSize) && SeekHostFile(file, end);
  if (!written) {
    *error = "cannot write the package: " + ErrorText(errno);
    return false;
  }
  result->archiveSize = archiveSize;
  result->packageSize = headerSize + dataSize + index.size();
  result->checksumWords = writer.checksumWords;
  result->packageDigest = FinishSha256(&writer.digest);
  return true;
}

bool TooLarge(std::uint64_t packageSize, std::string* error) {
  if (packageSize <= 0xFFFFFFFFull) return false;
  *error = "the compressed package would be 4 GiB or more";
  return true;
}

// The second form's end: the piece index behind the LZMA2 data, and the header at the start.
bool WriteLzma2End(WrittenChunks& chunks, std::uint64_t archiveSize, std::uint64_t pieceSize, std::uint16_t filter,
                   std::FILE* file, const PackageStreamSettings& settings, PackageWriter& writer, PackageStreamResult* result,
                   std::string* error) {
  const std::uint64_t dataLength = writer.offset - settings.fileOffset - kPackage2HeaderSize;
  const std::vector<std::uint8_t> pieceIndex = PieceIndexBytes(chunks.chunkStarts, pieceSize);
  if (TooLarge(kPackage2HeaderSize + dataLength + pieceIndex.size(), error)) return false;
  std::uint8_t header[kPackage2HeaderSize];
  PutPackage2Header(header, archiveSize, dataLength, static_cast<std::uint32_t>(chunks.adler), filter, pieceSize);
  return WriteIndexAndHeader(pieceIndex, header, sizeof(header), dataLength, chunks.written, archiveSize, file, settings,
                             writer, result, error);
}

// Behind the chunks: the stream's end (the Adler-32 trailer, or with --best the whole stream
// compressed in one piece), the chunk index, and the header at the package's start.
bool WriteStreamEnd(WrittenChunks& chunks, std::uint64_t archiveSize, std::FILE* file, const PackageStreamSettings& settings,
                    PackageWriter& writer, PackageStreamResult* result, std::string* error) {
  bool written = chunks.written;
  if (settings.compression.best) {
    std::vector<std::uint8_t> stream;
    if (!CompressZlibStream(chunks.whole.data(), chunks.whole.size(), settings.compression, &stream, nullptr, error)) {
      return false;
    }
    std::vector<std::uint8_t>().swap(chunks.whole);
    // The stream's own header is written already.
    written = written && writer.Write(stream.data() + sizeof(kZlibHeader), stream.size() - sizeof(kZlibHeader));
  } else {
    std::uint8_t trailer[4];
    PutBigEndian32(trailer, static_cast<std::uint32_t>(chunks.adler));
    written = written && writer.Write(trailer, sizeof(trailer));
  }
  const std::uint64_t streamSize = writer.offset - settings.fileOffset - kPackageHeaderSize;
  const std::vector<std::uint32_t> chunkStarts(chunks.chunkStarts.begin(), chunks.chunkStarts.end());
  const std::vector<std::uint8_t> chunkIndex = ChunkIndexBytes(chunkStarts, static_cast<std::uint32_t>(kCompressionChunkSize));
  if (TooLarge(kPackageHeaderSize + streamSize + chunkIndex.size(), error)) return false;
  std::uint8_t header[kPackageHeaderSize];
  PutPackageHeader(header, static_cast<std::uint32_t>(streamSize), static_cast<std::uint32_t>(archiveSize));
  return WriteIndexAndHeader(chunkIndex, header, sizeof(header), streamSize, written, archiveSize, file, settings, writer,
                             result, error);
}

}  // namespace

bool WritePackageStream(const RuntimeTree& tree, std::FILE* file, const PackageStreamSettings& settings,
                        PackageStreamResult* result, std::string* error) {
  const std::uint64_t archiveSize = tree.archiveSize;
  const bool lzma = settings.compression.codec == PackageCodec::kLzma2;
  if (lzma && !Lzma2Available()) {
    *error = "--compression lzma needs a packer built with liblzma (the Linux build); this one has none";
    return false;
  }
  const std::uint64_t chunkSize = ChunkSizeFor(settings.compression, archiveSize);
  const std::size_t chunkCount = static_cast<std::size_t>(std::max<std::uint64_t>(1, (archiveSize + chunkSize - 1) / chunkSize));
  // With DEFLATE, --best gathers the archive and compresses it whole at the end; LZMA2's --best
  // is one piece, compressed as it fills.
  const bool best = settings.compression.best && !lzma;
  const unsigned allowed = settings.compression.threads != 0 ? settings.compression.threads : ProcessorCount();
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(allowed, chunkCount));

  Pipeline pipeline;
  pipeline.compress = !best;
  pipeline.codec = settings.compression.codec;
  if (lzma) {
    std::vector<std::vector<std::uint8_t>> samples;
    if (!ReadLzma2Samples(tree, settings.openEntry, settings.openFile, &samples, error)) return false;
    pipeline.lzma = ChooseLzma2Setting(samples, allowed);
    // --best: one piece whose dictionary reaches back over more of the archive.
    if (settings.compression.best) pipeline.lzma.largestDictionary = kBestLzma2Dictionary;
  }
  pipeline.chunkSize = static_cast<std::size_t>(chunkSize);
  pipeline.limit = best ? kChunksAhead : threads + (lzma ? 1 : kChunksAhead);
  ChunkFiller filler;
  filler.pipeline = &pipeline;
  filler.chunkCount = chunkCount;

  const std::uint64_t headerSize = lzma ? kPackage2HeaderSize : kPackageHeaderSize;
  PackageWriter writer{file, settings.fileOffset + headerSize, settings.checksumOffset};
  if (!SeekHostFile(file, writer.offset)) {
    *error = "cannot write the package: the output cannot be positioned";
    return false;
  }
  std::thread reader([&] {
    ReadArchive(tree, settings, filler, pipeline);
    std::lock_guard<std::mutex> lock(pipeline.mutex);
    pipeline.readerDone = true;
    pipeline.changed.notify_all();
  });
  std::vector<std::thread> compressors;
  for (unsigned t = 0; !best && t < threads; ++t) compressors.emplace_back([&] { CompressChunks(pipeline, chunkCount); });
  WrittenChunks chunks;
  WriteChunks(pipeline, chunkCount, best, settings, writer, &chunks);
  reader.join();
  for (std::thread& compressor : compressors) compressor.join();
  if (pipeline.failed) {
    *error = pipeline.error;
    return false;
  }
  if (chunks.done != archiveSize) {
    *error = "the archive came out at " + std::to_string(chunks.done) + " bytes, not the " + std::to_string(archiveSize) +
             " listed";
    return false;
  }
  if (lzma) return WriteLzma2End(chunks, archiveSize, chunkSize, pipeline.lzma.filter, file, settings, writer, result, error);
  return WriteStreamEnd(chunks, archiveSize, file, settings, writer, result, error);
}

}  // namespace quillmar

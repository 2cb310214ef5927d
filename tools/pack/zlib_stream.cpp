#include "tools/pack/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/process_info.h"
#include "tools/pack/deflate_chunk.h"
#include "tools/pack/lzma_piece.h"

namespace quillmar {
namespace {

constexpr std::uint8_t kZlibHeader[2] = {0x78, 0xDA};  // DEFLATE with a 32 KiB window, strongest level, no dictionary
constexpr std::size_t kAdlerSlice = 1u << 30;   // zlib counts in 32-bit units

uLong AdlerOf(const std::uint8_t* data, std::size_t size) {
  uLong sum = adler32(0, nullptr, 0);
  for (std::size_t offset = 0; offset < size; offset += kAdlerSlice) {
    sum = adler32(sum, data + offset, static_cast<uInt>(std::min(kAdlerSlice, size - offset)));
  }
  return sum;
}

void AppendBigEndian32(std::vector<std::uint8_t>* out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<std::uint8_t>(value >> shift));
}

unsigned ThreadCount(const CompressionSettings& settings, std::size_t chunks) {
  unsigned threads = settings.threads != 0 ? settings.threads : ProcessorCount();
  return static_cast<unsigned>(std::min<std::size_t>(threads, chunks));
}

}  // namespace

std::string ZlibStreamCompressorName(const CompressionSettings& settings) {
  if (settings.codec == PackageCodec::kLzma2) {
    if (settings.best) return Lzma2CompressorName() + " in one piece on one thread";
    const unsigned threads = settings.threads != 0 ? settings.threads : ProcessorCount();
    return Lzma2CompressorName() + " on up to " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
  }
  if (settings.best) return WholeCompressorName() + " on one thread";
  const unsigned threads = settings.threads != 0 ? settings.threads : ProcessorCount();
  return ChunkCompressorName() + " on " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

bool CompressZlibStream(const std::uint8_t* data, std::size_t size, const CompressionSettings& settings,
                        std::vector<std::uint8_t>* stream, std::vector<std::uint32_t>* chunkStarts, std::string* error,
                        const std::function<void(std::uint64_t)>& progress) {
  stream->assign(kZlibHeader, kZlibHeader + 2);
  if (chunkStarts != nullptr) chunkStarts->clear();
  if (settings.best) {
    std::vector<std::uint8_t> deflate;
    if (!CompressWhole(data, size, &deflate, error)) return false;
    stream->insert(stream->end(), deflate.begin(), deflate.end());
    AppendBigEndian32(stream, static_cast<std::uint32_t>(AdlerOf(data, size)));
    return true;
  }

  const std::size_t chunks = std::max<std::size_t>(1, (size + kCompressionChunkSize - 1) / kCompressionChunkSize);
  std::vector<std::vector<std::uint8_t>> pieces(chunks);
  std::vector<uLong> sums(chunks);
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> bytesDone{0};
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t finished = 0;
  bool failed = false;
  std::string firstError;

  auto work = [&] {
    while (true) {
      const std::size_t i = next.fetch_add(1);
      if (i >= chunks) return;
      const std::size_t start = i * kCompressionChunkSize;
      const std::size_t length = std::min(kCompressionChunkSize, size - start);
      std::string why;
      const bool ok = CompressChunk(data + start, length, i + 1 == chunks, &pieces[i], &why);
      sums[i] = AdlerOf(data + start, length);
      bytesDone.fetch_add(length);
      std::lock_guard<std::mutex> lock(mutex);
      ++finished;
      if (!ok && !failed) {
        failed = true;
        firstError = why;
        next.store(chunks);  // the other threads stop after their current chunk
      }
      changed.notify_one();
    }
  };
  std::vector<std::thread> threads;
  const unsigned count = ThreadCount(settings, chunks);
  for (unsigned t = 0; t < count; ++t) threads.emplace_back(work);
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (finished < chunks && !failed) {
      changed.wait_for(lock, std::chrono::milliseconds(200));
      if (progress) {
        lock.unlock();
        progress(bytesDone.load());
        lock.lock();
      }
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (failed) {
    *error = firstError;
    return false;
  }

  std::size_t total = stream->size() + 4;
  for (const auto& piece : pieces) total += piece.size();
  stream->reserve(total);
  uLong adler = sums[0];
  for (std::size_t i = 0; i < chunks; ++i) {
    if (i > 0 && chunkStarts != nullptr) chunkStarts->push_back(static_cast<std::uint32_t>(stream->size() - sizeof(kZlibHeader)));
    stream->insert(stream->end(), pieces[i].begin(), pieces[i].end());
    if (i > 0) {
      const std::size_t length = std::min(kCompressionChunkSize, size - i * kCompressionChunkSize);
      adler = adler32_combine(adler, sums[i], static_cast<z_off_t>(length));
    }
    std::vector<std::uint8_t>().swap(pieces[i]);
  }
  AppendBigEndian32(stream, static_cast<std::uint32_t>(adler));
  return true;
}

}  // namespace quillmar

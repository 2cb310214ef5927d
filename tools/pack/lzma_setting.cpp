#include "tools/pack/lzma_setting.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace quillmar {

std::vector<Lzma2Setting> Lzma2Candidates() {
  std::vector<Lzma2Setting> candidates;
  for (const std::uint16_t filter : {kPackageFilterX86, kPackageFilterNone}) {
    Lzma2Setting text;
    text.filter = filter;
    Lzma2Setting code = text;
    code.literalContextBits = 1;
    code.positionBits = 0;
    candidates.push_back(text);
    candidates.push_back(code);
  }
  return candidates;
}

namespace {

// Up to `size` bytes of `file` from `offset` on into `slice` (fewer where the file ends); false
// with `why` set when a read fails.
bool ReadSlice(const TreeFile& file, std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>* slice,
               std::string* why) {
  slice->resize(size);
  std::size_t got = 0;
  while (got < size) {
    const std::int64_t read = ReadTreeFile(file, offset + got, slice->data() + got, size - got, why);
    if (read < 0) return false;
    if (read == 0) break;  // the file shrank: packing it refuses it
    got += static_cast<std::size_t>(read);
  }
  slice->resize(got);
  return true;
}

}  // namespace

bool ReadLzma2Samples(const RuntimeTree& tree, const TreeEntry* openEntry, const TreeFile& openFile,
                      std::vector<std::vector<std::uint8_t>>* samples, std::string* error) {
  samples->clear();
  std::uint64_t total = 0;
  for (const TreeEntry& entry : tree.entries) {
    if (!entry.isDirectory && entry.linkName.empty()) total += entry.size;
  }
  if (total == 0) return true;
  const std::uint64_t size = std::min<std::uint64_t>(kLzma2SampleSize, (total + kLzma2Samples - 1) / kLzma2Samples);
  std::uint64_t before = 0;  // bytes of the files before `entry`
  std::size_t next = 0;      // the next slice to take
  for (const TreeEntry& entry : tree.entries) {
    if (entry.isDirectory || !entry.linkName.empty() || entry.size == 0) continue;
    const std::uint64_t end = before + entry.size;
    HeldTreeFile held;  // the entry's own handle, opened for its first slice
    const TreeFile* file = &entry == openEntry ? &openFile : nullptr;
    // Slice j starts at the middle of the j-th of kLzma2Samples equal spans of the files' bytes.
    for (; next < kLzma2Samples; ++next) {
      const std::uint64_t start = (2 * next + 1) * total / (2 * kLzma2Samples);
      if (start >= end) break;
      std::string why;
      if (file == nullptr) {
        if (!OpenTreeFile(entry.source, entry.identity, entry.size, &held.file, &why)) {
          *error = "\"" + entry.memberName + "\": " + why;
          return false;
        }
        file = &held.file;
      }
      const std::uint64_t offset = start - before;
      std::vector<std::uint8_t> slice;
      if (!ReadSlice(*file, offset, static_cast<std::size_t>(std::min<std::uint64_t>(size, entry.size - offset)), &slice,
                     &why)) {
        *error = "\"" + entry.memberName + "\": " + why;
        return false;
      }
      samples->push_back(std::move(slice));
    }
    before = end;
  }
  return true;
}

Lzma2Setting ChooseLzma2Setting(const std::vector<std::vector<std::uint8_t>>& samples, unsigned threads) {
  const std::vector<Lzma2Setting> candidates = Lzma2Candidates();
  const std::size_t trials = candidates.size() * samples.size();
  std::vector<std::size_t> sizes(trials, 0);
  std::atomic<std::size_t> nextTrial{0};
  const auto work = [&] {
    for (std::size_t trial = nextTrial++; trial < trials; trial = nextTrial++) {
      const std::vector<std::uint8_t>& sample = samples[trial % samples.size()];
      const std::size_t taken = Lzma2TrialSize(candidates[trial / samples.size()], sample.data(), sample.size());
      // A trial the library could not run counts as the worst case, so it is never chosen for it.
      sizes[trial] = taken != 0 ? taken : 2 * sample.size() + 64;
    }
  };
  std::vector<std::thread> helpers;
  const unsigned wanted = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(trials, 1))));
  for (unsigned t = 1; t < wanted; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  std::size_t chosen = 0;
  std::uint64_t fewest = UINT64_MAX;
  for (std::size_t c = 0; c < candidates.size() && !samples.empty(); ++c) {
    std::uint64_t bytes = 0;
    for (std::size_t s = 0; s < samples.size(); ++s) bytes += sizes[c * samples.size() + s];
    if (bytes < fewest) {
      fewest = bytes;
      chosen = c;
    }
  }
  return candidates[chosen];
}

}  // namespace quillmar

// Deterministic test data of a few kinds, the same on every platform: random bytes, text made
// of words, and binary records like those of executables and tables.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quillmar::test {

enum class DataKind { kRandom, kText, kBinary };

inline std::uint32_t NextRandom(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<std::uint32_t>(state >> 33);
}

inline std::vector<std::uint8_t> MakeTestData(DataKind kind, std::size_t size, std::uint64_t seed) {
  std::vector<std::uint8_t> data;
  data.reserve(size);
  std::uint64_t state = seed * 2654435761u + 1;
  static const char* const kWords[] = {
      "the ",    "return ", "int ",    "static ", "const ",  "void ",   "{\n",     "}\n",
      "if (",    ") ",      "for ",    "while ",  "struct ", "char* ",  "size ",   "=",
      "== ",     "; ",      "// ",     "value",   "count",   "index",   "buffer",  "length",
      "\n    ",  "#include <", ">\n",   "0x",      "1",       "42",      "NULL",    "self."};
  constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
  while (data.size() < size) {
    std::uint32_t r = NextRandom(state);
    switch (kind) {
      case DataKind::kRandom:
        data.push_back(static_cast<std::uint8_t>(r));
        break;
      case DataKind::kText: {
        // Skewed word choice, so some words are much more common than others.
        std::uint32_t pick = (r % kWordCount) * ((r >> 8) % kWordCount) / kWordCount;
        for (const char* c = kWords[pick]; *c != 0 && data.size() < size; ++c) data.push_back(static_cast<std::uint8_t>(*c));
        break;
      }
      case DataKind::kBinary: {
        // Records: a small counter, an address-like word, zero padding and now and then a
        // run of one byte or a copy from a little earlier.
        std::uint32_t choice = r % 16;
        if (choice < 8) {
          std::uint32_t word = (r >> 4) & 0xFFF;
          for (int k = 0; k < 4; ++k) data.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
        } else if (choice < 11) {
          for (std::uint32_t k = 0; k < (r >> 8) % 24; ++k) data.push_back(0);
        } else if (choice < 13) {
          std::uint8_t b = static_cast<std::uint8_t>(r >> 16);
          for (std::uint32_t k = 0; k < (r >> 4) % 300; ++k) data.push_back(b);
        } else if (data.size() > 64) {
          std::size_t back = 1 + (r >> 4) % (data.size() < 40000 ? data.size() - 1 : 40000);
          std::size_t len = 3 + (r >> 20) % 200;
          std::size_t start = data.size() - back;
          for (std::size_t k = 0; k < len; ++k) data.push_back(data[start + k]);
        } else {
          data.push_back(static_cast<std::uint8_t>(r >> 24));
        }
        break;
      }
    }
  }
  data.resize(size);
  return data;
}

// The golden streams: made by zlib on the host, committed, decoded on every platform.
struct GoldenStream {
  const char* name;   // file name under tests/inflate/data, without ".deflate"
  DataKind kind;      // what the decoded data is
  std::size_t size;   // decoded size
  std::uint64_t seed; // generator seed
  int level;          // zlib level it was made with
  int strategy;       // zlib strategy (0 default, 1 filtered, 2 Huffman only, 3 RLE, 4 fixed)
};

inline void PrintTo(const GoldenStream& g, std::ostream* os) { *os << g.name; }

inline const std::vector<GoldenStream>& GoldenStreams() {
  static const std::vector<GoldenStream> kStreams = {
      {"text_level1", DataKind::kText, 100000, 1, 1, 0},
      {"text_level6", DataKind::kText, 100000, 2, 6, 0},
      {"text_level9_filtered", DataKind::kText, 100000, 3, 9, 1},
      {"binary_level6", DataKind::kBinary, 150000, 4, 6, 0},
      {"binary_huffman_only", DataKind::kBinary, 30000, 5, 6, 2},
      {"binary_rle", DataKind::kBinary, 60000, 6, 6, 3},
      {"binary_fixed", DataKind::kBinary, 60000, 7, 6, 4},
      {"random_level0_stored", DataKind::kRandom, 20000, 8, 0, 0},
      {"random_level6", DataKind::kRandom, 20000, 9, 6, 0},
  };
  return kStreams;
}

}  // namespace quillmar::test

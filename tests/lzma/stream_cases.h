// The named table of hand-made LZMA2 streams: every edge of the chunk layer and of the LZMA
// symbols, each with the exact result expected. Shared by the stream test (every platform) and
// the liblzma test, which checks that liblzma agrees with each verdict.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lzma/lzma_failure.h"
#include "lzma/range_decoder.h"
#include "tests/lzma/lzma2_writer.h"

namespace quillmar::test {

// A stream and the bytes its chunks produce (the builder's model; empty for raw bytes).
struct Made {
  Bytes stream;    // the LZMA2 stream
  Bytes expected;  // what its chunks decode to
};

// Output room, as a number of bytes or relative to the expected output.
constexpr std::int64_t kRoom = -1;      // the expected size and 64 bytes more
constexpr std::int64_t kExact = -2;     // exactly the expected size
constexpr std::int64_t kOneShort = -3;  // one byte less than the expected size

struct StreamCase {
  const char* name;                   // the test's name
  std::function<Made()> make;         // builds the stream
  std::int64_t capacity;              // output room: bytes, or kRoom, kExact, kOneShort
  Lzma2Failure failure;               // why the decode fails; kNone: it succeeds
  std::optional<std::string> output;  // on success, the bytes written out by hand; else the builder's
  bool ok() const { return failure == Lzma2Failure::kNone; }
  std::uint64_t Capacity(const Made& made) const {
    std::uint64_t size = output ? output->size() : made.expected.size();
    if (capacity == kRoom) return size + 64;
    if (capacity == kExact) return size;
    if (capacity == kOneShort) return size - 1;
    return static_cast<std::uint64_t>(capacity);
  }
};

inline void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Deterministic bytes that no match model shortens much.
inline Bytes Noise(std::size_t size, std::uint32_t seed) {
  Bytes data(size);
  std::uint64_t state = seed * 2654435761u + 1;
  for (std::uint8_t& b : data) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    b = static_cast<std::uint8_t>(state >> 56);
  }
  return data;
}

// `count` bytes of "abab...".
inline std::string Alternating(std::size_t count) {
  std::string s;
  for (std::size_t k = 0; k < count; ++k) s += k % 2 == 0 ? 'a' : 'b';
  return s;
}

// An LZMA chunk with a dictionary reset and the default properties, its sizes as given.
inline void AppendChunkWithSizes(Bytes& stream, const ChunkParts& parts, std::uint32_t unpacked, std::uint32_t packed) {
  AppendLzmaHeader(stream, kResetDictionary, unpacked, packed, Properties{}.Byte());
  stream.insert(stream.end(), parts.packed.begin(), parts.packed.end());
}

inline std::vector<StreamCase> StreamCases() {
  constexpr Lzma2Failure kNone = Lzma2Failure::kNone;
  constexpr Lzma2Failure kTruncatedInput = Lzma2Failure::kTruncatedInput;
  constexpr Lzma2Failure kTrailingBytes = Lzma2Failure::kTrailingBytes;
  constexpr Lzma2Failure kBadControl = Lzma2Failure::kBadControl;
  constexpr Lzma2Failure kNoDictionaryReset = Lzma2Failure::kNoDictionaryReset;
  constexpr Lzma2Failure kNoProperties = Lzma2Failure::kNoProperties;
  constexpr Lzma2Failure kBadProperties = Lzma2Failure::kBadProperties;
  constexpr Lzma2Failure kOutputFull = Lzma2Failure::kOutputFull;
  constexpr Lzma2Failure kBadRangeStart = Lzma2Failure::kBadRangeStart;
  constexpr Lzma2Failure kPackedDataShort = Lzma2Failure::kPackedDataShort;
  constexpr Lzma2Failure kBadDistance = Lzma2Failure::kBadDistance;
  constexpr Lzma2Failure kMatchPastChunk = Lzma2Failure::kMatchPastChunk;
  constexpr Lzma2Failure kPackedDataLeft = Lzma2Failure::kPackedDataLeft;
  constexpr Lzma2Failure kRangeNotFinished = Lzma2Failure::kRangeNotFinished;

  std::vector<StreamCase> cases;
  auto add = [&](const char* name, std::int64_t capacity, Lzma2Failure failure, std::optional<std::string> output,
                 std::function<Made()> make) {
    cases.push_back({name, std::move(make), capacity, failure, std::move(output)});
  };
  auto raw = [](Bytes b) { return [b] { return Made{b, {}}; }; };
  auto built = [](std::function<void(Lzma2Builder&)> build) {
    return [build] {
      Lzma2Builder b;
      build(b);
      return Made{b.stream, b.expected};
    };
  };
  // One LZMA chunk with a dictionary reset and the default properties, built by `symbols`,
  // its header and packed bytes edited before the end marker.
  auto oneChunk = [](std::function<void(LzmaWriter&)> symbols,
                     std::function<void(Bytes& stream, ChunkParts& parts)> edit) {
    return [symbols, edit] {
      Lzma2Builder b;
      b.BeginLzma(kResetDictionary);
      symbols(b.w);
      ChunkParts parts = b.FinishLzma();
      edit(b.stream, parts);
      b.End();
      return Made{b.stream, b.expected};
    };
  };
  auto hello = [](LzmaWriter& w) { w.Literals("hello"); };

  // The chunk layer.
  add("EmptyStream", 0, kNone, "", raw({0x00}));
  add("EmptyStreamWithRoom", 16, kNone, "", raw({0x00}));
  add("EmptyInput", 16, kTruncatedInput, {}, raw({}));
  add("TrailingByteAfterEndMarker", 16, kTrailingBytes, {}, raw({0x00, 0x00}));
  add("TrailingBytesAfterChunks", 16, kTrailingBytes, {}, raw({0x01, 0x00, 0x01, 'a', 'b', 0x00, 'x', 'y'}));
  add("UncompressedWithReset", kExact, kNone, "hello", raw({0x01, 0x00, 0x04, 'h', 'e', 'l', 'l', 'o', 0x00}));
  add("UncompressedFirstWithoutReset", 16, kNoDictionaryReset, {}, raw({0x02, 0x00, 0x01, 'h', 'i', 0x00}));
  add("UncompressedThenUncompressed", kRoom, kNone, "abcd",
      raw({0x01, 0x00, 0x01, 'a', 'b', 0x02, 0x00, 0x01, 'c', 'd', 0x00}));
  add("UncompressedLargest", kExact, kNone, {}, built([](Lzma2Builder& b) {
        Bytes data = Noise(65536, 1);
        b.Uncompressed(true, std::string(data.begin(), data.end()));
        b.End();
      }));
  add("UncompressedSizeCut", 16, kTruncatedInput, {}, raw({0x01, 0x00}));
  add("UncompressedDataCut", 16, kTruncatedInput, {}, raw({0x01, 0x00, 0x04, 'h', 'e'}));
  add("MissingEndMarker", 16, kTruncatedInput, {}, raw({0x01, 0x00, 0x01, 'a', 'b'}));
  add("UncompressedOneTooLarge", 4, kOutputFull, {}, raw({0x01, 0x00, 0x04, 'h', 'e', 'l', 'l', 'o', 0x00}));
  add("UncompressedSecondChunkOneTooLarge", 3, kOutputFull, {},
      raw({0x01, 0x00, 0x01, 'a', 'b', 0x02, 0x00, 0x01, 'c', 'd', 0x00}));
  add("BadControl03", 16, kBadControl, {}, raw({0x03, 0x00, 0x00, 'a', 0x00}));
  add("BadControl40", 16, kBadControl, {}, raw({0x40, 0x00, 0x00, 'a', 0x00}));
  add("BadControl7F", 16, kBadControl, {}, raw({0x7F, 0x00, 0x00, 'a', 0x00}));
  add("BadControlAfterChunk", 16, kBadControl, {}, raw({0x01, 0x00, 0x01, 'a', 'b', 0x03, 0x00}));

  // Which chunk may come first, and when properties must come.
  auto lzmaFirst = [](int mode) {
    return [mode] {
      Lzma2Builder b;
      b.BeginLzma(kResetDictionary);
      b.w.Literals("hello");
      ChunkParts parts = b.FinishLzma();
      AppendLzmaHeader(b.stream, mode, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()),
                       Properties{}.Byte());
      b.stream.insert(b.stream.end(), parts.packed.begin(), parts.packed.end());
      b.End();
      return Made{b.stream, b.expected};
    };
  };
  add("LzmaFirstResettingNothing", kRoom, kNoDictionaryReset, {}, lzmaFirst(kResetNothing));
  add("LzmaFirstResettingState", kRoom, kNoDictionaryReset, {}, lzmaFirst(kResetState));
  add("LzmaFirstWithNewProperties", kRoom, kNoDictionaryReset, {}, lzmaFirst(kResetStateAndProperties));
  add("LzmaFirstResettingDictionary", kRoom, kNone, "hello", lzmaFirst(kResetDictionary));
  auto afterUncompressedReset = [](int mode) {
    return [mode] {
      Lzma2Builder b;
      b.Uncompressed(true, "ab");
      b.BeginLzma(kResetStateAndProperties);
      b.w.Literals("cd");
      ChunkParts parts = b.FinishLzma();
      AppendLzmaHeader(b.stream, mode, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()),
                       Properties{}.Byte());
      b.stream.insert(b.stream.end(), parts.packed.begin(), parts.packed.end());
      b.End();
      return Made{b.stream, b.expected};
    };
  };
  add("LzmaWithoutPropertiesAfterUncompressedReset", kRoom, kNoProperties, {}, afterUncompressedReset(kResetNothing));
  add("StateResetWithoutPropertiesAfterUncompressedReset", kRoom, kNoProperties, {},
      afterUncompressedReset(kResetState));
  add("NewPropertiesAfterUncompressedReset", kRoom, kNone, "abcd", afterUncompressedReset(kResetStateAndProperties));
  add("LzmaWithoutPropertiesAfterUncompressedWithoutReset", kRoom, kNone, "abcdef", built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("ab");
        b.EndLzma();
        b.Uncompressed(false, "cd");
        b.BeginLzma(kResetNothing);
        b.w.Literals("ef");
        b.EndLzma();
        b.End();
      }));

  // Properties.
  auto withProperties = [](std::uint8_t byte) {
    return [byte] {
      Lzma2Builder b;
      b.BeginLzma(kResetDictionary);
      b.w.Literals("hello");
      ChunkParts parts = b.FinishLzma();
      AppendLzmaHeader(b.stream, kResetDictionary, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()), byte);
      b.stream.insert(b.stream.end(), parts.packed.begin(), parts.packed.end());
      b.End();
      return Made{b.stream, b.expected};
    };
  };
  add("Properties225", kRoom, kBadProperties, {}, withProperties(225));
  add("PropertiesLc8Lp4Pb4", kRoom, kBadProperties, {}, withProperties(224));
  add("PropertiesLc4Lp1", kRoom, kBadProperties, {}, withProperties(Properties{4, 1, 2}.Byte()));
  add("PropertiesLc5Lp0", kRoom, kBadProperties, {}, withProperties(Properties{5, 0, 0}.Byte()));
  auto propertiesRun = [](Properties p) {
    return [p] {
      Lzma2Builder b;
      b.BeginLzma(kResetDictionary, p);
      b.w.Literals("properties choose the literal coders and the contexts: ");
      b.w.Match(54, 20);
      b.w.Literals("ABCDEFGHIJKLMNOP");
      b.w.Rep(0, 7);
      b.w.ShortRep();
      b.w.Literals("Q!");
      b.EndLzma();
      b.End();
      return Made{b.stream, b.expected};
    };
  };
  add("PropertiesLc0Lp0Pb0", kExact, kNone, {}, propertiesRun({0, 0, 0}));
  add("PropertiesLc4Lp0Pb4", kExact, kNone, {}, propertiesRun({4, 0, 4}));
  add("PropertiesLc0Lp4Pb4", kExact, kNone, {}, propertiesRun({0, 4, 4}));  // byte 216, the largest valid
  add("PropertiesLc1Lp3Pb1", kExact, kNone, {}, propertiesRun({1, 3, 1}));
  add("PropertiesLc2Lp2Pb3", kExact, kNone, {}, propertiesRun({2, 2, 3}));

  // LZMA chunk headers and sizes.
  add("LzmaHeaderCut", 16, kTruncatedInput, {}, raw({0xE0, 0x00, 0x04, 0x00}));
  add("LzmaPropertiesByteCut", 16, kTruncatedInput, {}, raw({0xE0, 0x00, 0x04, 0x00, 0x08}));
  add("LzmaPackedPastInput", 16, kTruncatedInput, {}, oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()) + 2);
      }));
  add("LzmaOneTooLarge", kOneShort, kOutputFull, "hello", oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()));
      }));
  add("LzmaExactFit", kExact, kNone, "hello", oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()));
      }));
  add("LzmaSecondChunkOneTooLarge", 9, kOutputFull, {}, built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("hello");
        b.EndLzma();
        b.BeginLzma(kResetNothing);
        b.w.Literals("world");
        b.EndLzma();
        b.End();
      }));
  add("LargestLzmaChunk", kExact, kNone, std::string(kMaxChunkUnpackedSize, 'a'), built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literal('a');
        std::uint32_t left = kMaxChunkUnpackedSize - 1;
        b.w.Match(0, kMatchMaxLength);
        left -= kMatchMaxLength;
        while (left >= kMatchMinLength) {
          std::uint32_t length = left < kMatchMaxLength ? left : kMatchMaxLength;
          b.w.Rep(0, length);
          left -= length;
        }
        if (left == 1) b.w.ShortRep();
        b.EndLzma();
        b.End();
      }));
  add("LzmaChunkNearLargestPacked", kExact, kNone, {}, built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        for (std::uint8_t byte : Noise(62000, 2)) b.w.Literal(byte);
        b.EndLzma();
        b.End();
      }));

  // The range code's start and end.
  add("RangeFirstByteNotZero", kRoom, kBadRangeStart, {}, oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        parts.packed[0] = 0x01;
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()));
      }));
  add("RangeCodeAllOnes", kRoom, kBadRangeStart, {}, oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        for (int k = 1; k < 5; ++k) parts.packed[k] = 0xFF;
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()));
      }));
  add("PackedSizeFour", kRoom, kPackedDataShort, {}, oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        parts.packed.resize(4);
        AppendChunkWithSizes(stream, parts, parts.unpacked, 4);
      }));
  add("PackedSizeOneShort", kRoom, kPackedDataShort, {}, oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()) - 1);
      }));
  add("PackedSizeOneLong", kRoom, kPackedDataLeft, {}, oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        parts.packed.push_back(0x00);
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()));
      }));
  add("UnpackedSizeOneShortAfterLiteral", kRoom, kPackedDataLeft, {},
      oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        AppendChunkWithSizes(stream, parts, parts.unpacked - 1, static_cast<std::uint32_t>(parts.packed.size()));
      }));
  add("UnpackedSizeOneShortInsideMatch", kRoom, kMatchPastChunk, {},
      oneChunk([](LzmaWriter& w) {
                 w.Literals("abc");
                 w.Match(2, 3);
               },
               [](Bytes& stream, ChunkParts& parts) {
                 AppendChunkWithSizes(stream, parts, parts.unpacked - 1, static_cast<std::uint32_t>(parts.packed.size()));
               }));
  add("UnpackedSizeOneLong", kRoom, kPackedDataShort, {}, oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        AppendChunkWithSizes(stream, parts, parts.unpacked + 1, static_cast<std::uint32_t>(parts.packed.size()));
      }));
  // A chunk of a few hundred packed bytes, so that the decoder takes most of them straight from
  // the input and the last ones from the buffer it moves a chunk's tail into before a symbol
  // could read past the packed bytes: the packed size one short, a longest symbol's worth
  // short, half, one long; and the longest symbol there is (the farthest distance, the longest
  // length) as the chunk's last.
  auto longChunk = [](LzmaWriter& w) {
    for (std::uint8_t byte : Noise(300, 3)) w.Literal(byte);
    w.Match(40, 20);
    w.Rep(0, 9);
    for (std::uint8_t byte : Noise(60, 4)) w.Literal(byte);
  };
  add("LongChunkPackedSizeOneShort", kRoom, kPackedDataShort, {}, oneChunk(longChunk, [](Bytes& stream, ChunkParts& parts) {
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()) - 1);
      }));
  add("LongChunkPackedSizeSymbolShort", kRoom, kPackedDataShort, {},
      oneChunk(longChunk, [](Bytes& stream, ChunkParts& parts) {
        AppendChunkWithSizes(stream, parts, parts.unpacked,
                             static_cast<std::uint32_t>(parts.packed.size()) - kMaxSymbolPackedBytes);
      }));
  add("LongChunkPackedSizeHalf", kRoom, kPackedDataShort, {}, oneChunk(longChunk, [](Bytes& stream, ChunkParts& parts) {
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()) / 2);
      }));
  add("LongChunkPackedSizeOneLong", kRoom, kPackedDataLeft, {}, oneChunk(longChunk, [](Bytes& stream, ChunkParts& parts) {
        parts.packed.push_back(0x00);
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()));
      }));
  add("LongChunkLongestSymbolLast", kRoom, kBadDistance, {}, built([longChunk](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        longChunk(b.w);
        b.w.Match(kEndMarkerDistance - 1, kMatchMaxLength);
        b.EndLzma();
        b.End();
      }));
  add("RangeCodeNotZeroAtEnd", kRoom, kRangeNotFinished, {}, oneChunk(hello, [](Bytes& stream, ChunkParts& parts) {
        std::uint8_t& last = parts.packed.back();
        last = static_cast<std::uint8_t>(last == 0xFF ? last - 1 : last + 1);
        AppendChunkWithSizes(stream, parts, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()));
      }));
  add("EndOfPayloadMarker", kRoom, kBadDistance, {}, built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("hello");
        b.w.Match(kEndMarkerDistance, 2);
        b.EndLzma();
        b.End();
      }));

  // Distances against the dictionary.
  auto symbolsAtStart = [](std::function<void(LzmaWriter&)> symbols) {
    return [symbols] {
      Lzma2Builder b;
      b.BeginLzma(kResetDictionary);
      symbols(b.w);
      b.EndLzma();
      b.End();
      return Made{b.stream, b.expected};
    };
  };
  add("MatchAtStart", kRoom, kBadDistance, {}, symbolsAtStart([](LzmaWriter& w) { w.Match(0, 2); }));
  add("ShortRepAtStart", kRoom, kBadDistance, {}, symbolsAtStart([](LzmaWriter& w) { w.ShortRep(); }));
  add("RepAtStart", kRoom, kBadDistance, {}, symbolsAtStart([](LzmaWriter& w) { w.Rep(0, 2); }));
  add("Rep3AtStart", kRoom, kBadDistance, {}, symbolsAtStart([](LzmaWriter& w) { w.Rep(3, 5); }));
  add("MatchReachingOneTooFar", kRoom, kBadDistance, {}, symbolsAtStart([](LzmaWriter& w) {
        w.Literals("abc");
        w.Match(3, 2);
      }));
  add("MatchReachingToStart", kRoom, kNone, "abcabc", symbolsAtStart([](LzmaWriter& w) {
        w.Literals("abc");
        w.Match(2, 3);
      }));
  add("MatchPastChunkEnd", kRoom, kMatchPastChunk, {}, oneChunk(
                                                          [](LzmaWriter& w) {
                                                            w.Literals("abc");
                                                            w.Match(2, 9);
                                                          },
                                                          [](Bytes& stream, ChunkParts& parts) {
                                                            AppendChunkWithSizes(stream, parts, 8,
                                                                   static_cast<std::uint32_t>(parts.packed.size()));
                                                          }));
  add("MatchesAtEveryDistanceSlot", kExact, kNone, {}, built([](Lzma2Builder& b) {
        // 4 MiB of dictionary from uncompressed chunks, then a match at the lowest and the highest
        // distance of every slot that reaches into it, each after a literal.
        for (std::uint32_t k = 0; k < 64; ++k) {
          Bytes data = Noise(65536, 10 + k);
          b.Uncompressed(k == 0, std::string(data.begin(), data.end()));
        }
        b.BeginLzma(kResetStateAndProperties);
        for (std::uint32_t slot = 0; slot < 2 * 22; ++slot) {
          std::uint32_t low = slot < 4 ? slot : (2 | (slot & 1)) << ((slot >> 1) - 1);
          std::uint32_t high = slot < 4 ? slot : low + (1u << ((slot >> 1) - 1)) - 1;
          b.w.Literal(static_cast<std::uint8_t>(slot));
          b.w.Match(low, 2 + slot % 5);
          b.w.Literal(static_cast<std::uint8_t>(~slot));
          b.w.Match(high, 2 + (slot + 2) % 7);
        }
        b.EndLzma();
        b.End();
      }));
  // Four matches fill rep0..rep3 with 4, 9, 15 and 0 (zero-based) in that order of age; the
  // repeats then take rep3, rep2, rep1 and rep0 in turn, each moving its distance to the front.
  add("RepeatsTakeEachDistance", kExact, kNone, "abcdefghijklmnopabijpaaaijaamnopa", symbolsAtStart([](LzmaWriter& w) {
        w.Literals("abcdefghijklmnop");
        w.Match(15, 2);  // "ab"; reps 15 0 0 0
        w.Match(9, 2);   // "ij"; reps 9 15 0 0
        w.Match(4, 2);   // "pa"; reps 4 9 15 0
        w.Match(0, 2);   // "aa"; reps 0 4 9 15
        w.Rep(3, 2);     // 15: "ij"; reps 15 0 4 9
        w.Rep(2, 2);     // 4: "aa"; reps 4 15 0 9
        w.Rep(1, 2);     // 15: "mn"; reps 15 4 0 9
        w.Rep(0, 2);     // 15: "op"
        w.ShortRep();    // 15: "a"
      }));
  // Literals after each kind of match, matched against the byte at rep0: the first agrees with
  // it in every bit, the second differs in its top bit, the third in its lowest, the fourth
  // follows a short repeat.
  add("MatchedLiterals", kExact, kNone, "xyzwxyzwxyzw" "\xF8" "yzv" "\xF8" "x", symbolsAtStart([](LzmaWriter& w) {
        w.Literals("xyzw");
        w.Match(3, 4);    // "xyzw"
        w.Literal('x');   // against 'x': agrees
        w.Rep(0, 3);      // "yzw"
        w.Literal(0xF8);  // against 'x' (0x78): differs in the top bit
        w.Rep(0, 2);      // "yz"
        w.Literal('v');   // against 'w': differs in the lowest bit
        w.ShortRep();     // 0xF8
        w.Literal('x');   // against 'y'
      }));
  add("ShortRepAfterMatch", kExact, kNone, "abcabca", symbolsAtStart([](LzmaWriter& w) {
        w.Literals("abc");
        w.Match(2, 3);
        w.ShortRep();
      }));

  // Lengths at each boundary of the two length coders: 2..9 low, 10..17 mid, 18..273 high.
  auto matchLength = [](std::uint32_t length) {
    return [length](LzmaWriter& w) {
      w.Literals("ab");
      w.Match(1, length);
    };
  };
  auto repLength = [](std::uint32_t length) {
    return [length](LzmaWriter& w) {
      w.Literals("ab");
      w.Match(1, 2);
      w.Rep(0, length);
    };
  };
  add("MatchLength2", kExact, kNone, Alternating(4), symbolsAtStart(matchLength(2)));
  add("MatchLength9", kExact, kNone, Alternating(11), symbolsAtStart(matchLength(9)));
  add("MatchLength10", kExact, kNone, Alternating(12), symbolsAtStart(matchLength(10)));
  add("MatchLength17", kExact, kNone, Alternating(19), symbolsAtStart(matchLength(17)));
  add("MatchLength18", kExact, kNone, Alternating(20), symbolsAtStart(matchLength(18)));
  add("MatchLength273", kExact, kNone, Alternating(275), symbolsAtStart(matchLength(273)));
  add("RepLength2", kExact, kNone, Alternating(6), symbolsAtStart(repLength(2)));
  add("RepLength9", kExact, kNone, Alternating(13), symbolsAtStart(repLength(9)));
  add("RepLength10", kExact, kNone, Alternating(14), symbolsAtStart(repLength(10)));
  add("RepLength17", kExact, kNone, Alternating(21), symbolsAtStart(repLength(17)));
  add("RepLength18", kExact, kNone, Alternating(22), symbolsAtStart(repLength(18)));
  add("RepLength273", kExact, kNone, Alternating(277), symbolsAtStart(repLength(273)));

  // Resets in mid-stream.
  add("DictionaryResetByLzmaChunk", kExact, kNone, "abcxxx", built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("abc");
        b.EndLzma();
        b.BeginLzma(kResetDictionary);
        b.w.Literal('x');
        b.w.Match(0, 2);
        b.EndLzma();
        b.End();
      }));
  // After a reset the byte before the first literal counts as 0: the first 'x' adapts the coder
  // of bytes below 0x20 (lc 3), which the 'x' after 0x01 then uses.
  add("FirstLiteralAfterResetFollowsZero", kExact, kNone, "abcx\x01x\x01x", built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("abc");
        b.EndLzma();
        b.BeginLzma(kResetDictionary);
        b.w.Literals("x\x01x\x01x");
        b.EndLzma();
        b.End();
      }));
  add("MatchAcrossLzmaDictionaryReset", kRoom, kBadDistance, {}, built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("abc");
        b.EndLzma();
        b.BeginLzma(kResetDictionary);
        b.w.Literal('x');
        b.w.Match(1, 2);
        b.EndLzma();
        b.End();
      }));
  add("MatchUpToUncompressedDictionaryReset", kExact, kNone, "abcdede", built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("abc");
        b.EndLzma();
        b.Uncompressed(true, "de");
        b.BeginLzma(kResetStateAndProperties);
        b.w.Match(1, 2);
        b.EndLzma();
        b.End();
      }));
  add("MatchAcrossUncompressedDictionaryReset", kRoom, kBadDistance, {}, built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("abc");
        b.EndLzma();
        b.Uncompressed(true, "de");
        b.BeginLzma(kResetStateAndProperties);
        b.w.Match(2, 2);
        b.EndLzma();
        b.End();
      }));
  add("MatchIntoEarlierChunks", kExact, kNone, "abchelloabchello", built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("abc");
        b.EndLzma();
        b.Uncompressed(false, "hello");
        b.BeginLzma(kResetNothing);
        b.w.Match(7, 8);
        b.EndLzma();
        b.End();
      }));
  // rep0 is 2 after the first chunk; a state reset sets it back to 0, a chunk without one keeps it.
  add("StateResetSetsDistancesBack", kExact, kNone, "abcdbcddd", built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("abcd");
        b.w.Match(2, 3);
        b.EndLzma();
        b.BeginLzma(kResetState);
        b.w.Rep(0, 2);
        b.EndLzma();
        b.End();
      }));
  add("NoResetKeepsDistances", kExact, kNone, "abcdbcdbc", built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary);
        b.w.Literals("abcd");
        b.w.Match(2, 3);
        b.EndLzma();
        b.BeginLzma(kResetNothing);
        b.w.Rep(0, 2);
        b.EndLzma();
        b.End();
      }));
  add("NewPropertiesMidStream", kExact, kNone, {}, built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary, {3, 0, 2});
        b.w.Literals("hello, world; ");
        b.EndLzma();
        b.BeginLzma(kResetStateAndProperties, {0, 2, 1});
        b.w.Literals("hello");
        b.w.Match(13, 7);
        b.w.Literals("!!");
        b.EndLzma();
        b.End();
      }));
  // The position that selects contexts counts the uncompressed chunk's three bytes, and starts
  // again at a dictionary reset.
  add("PositionCountsUncompressedBytes", kExact, kNone, {}, built([](Lzma2Builder& b) {
        b.Uncompressed(true, "abc");
        b.BeginLzma(kResetStateAndProperties, {0, 2, 2});
        b.w.Literals("positions pick the coders: abcabcabc");
        b.w.Match(2, 5);
        b.w.Literals("xyz");
        b.w.Rep(0, 3);
        b.EndLzma();
        b.End();
      }));
  add("PositionStartsAgainAtDictionaryReset", kExact, kNone, {}, built([](Lzma2Builder& b) {
        b.BeginLzma(kResetDictionary, {0, 2, 2});
        b.w.Literals("abc");
        b.EndLzma();
        b.BeginLzma(kResetDictionary, {0, 2, 2});
        b.w.Literals("positions pick the coders: abcabcabc");
        b.w.Match(2, 5);
        b.w.Literals("xyz");
        b.EndLzma();
        b.End();
      }));
  return cases;
}

}  // namespace quillmar::test

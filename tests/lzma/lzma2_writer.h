// A test-only LZMA symbol encoder and LZMA2 chunk builder: streams with exactly the symbols
// and chunk headers a test wants, valid or not. The writer keeps its own copy of the model
// (state, distances, probabilities, position) so that literals are coded in the right context
// and matched against the right byte, and the bytes the decoder should produce.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lzma/lzma_constants.h"
#include "tests/lzma/range_encoder.h"

namespace quillmar::test {

using Bytes = std::vector<std::uint8_t>;

// lc, lp, pb and their properties byte.
struct Properties {
  std::uint32_t lc = 3;  // literal context bits
  std::uint32_t lp = 0;  // literal position bits
  std::uint32_t pb = 2;  // position bits
  std::uint8_t Byte() const { return static_cast<std::uint8_t>((pb * 5 + lp) * 9 + lc); }
};

// What an LZMA chunk resets, as bits 5-6 of its control byte say.
enum ResetMode { kResetNothing = 0, kResetState = 1, kResetStateAndProperties = 2, kResetDictionary = 3 };

struct LengthModel {
  std::uint16_t choice = kProbabilityStart;                                  // 1: length 10 or more
  std::uint16_t choice2 = kProbabilityStart;                                 // 1: length 18 or more
  std::vector<std::uint16_t> low = std::vector<std::uint16_t>(16 * 8, kProbabilityStart);  // per position state, 2..9
  std::vector<std::uint16_t> mid = std::vector<std::uint16_t>(16 * 8, kProbabilityStart);  // per position state, 10..17
  std::vector<std::uint16_t> high = std::vector<std::uint16_t>(256, kProbabilityStart);    // 18..273
};

struct LzmaWriter {
  Properties properties;                    // the properties in force
  std::vector<std::uint16_t> isMatch;       // [state * 16 + position state]
  std::vector<std::uint16_t> isRep;         // [state]
  std::vector<std::uint16_t> isRepG0;       // [state]
  std::vector<std::uint16_t> isRepG1;       // [state]
  std::vector<std::uint16_t> isRepG2;       // [state]
  std::vector<std::uint16_t> isRep0Long;    // [state * 16 + position state]
  std::vector<std::uint16_t> slot;          // [length state * 64 + node]
  std::vector<std::uint16_t> special;       // reverse trees of slots 4..13
  std::vector<std::uint16_t> align;         // the align tree
  LengthModel matchLength;                  // lengths of matches
  LengthModel repLength;                    // lengths of repeated matches
  std::vector<std::uint16_t> literal;       // 0x300 per literal coder
  std::uint32_t state = 0;                  // 0..11
  std::uint32_t rep[4] = {0, 0, 0, 0};      // zero-based distances rep0..rep3
  Bytes dictionary;                         // the bytes since the last dictionary reset
  std::uint32_t chunkBytes = 0;             // bytes the current chunk's symbols produce
  RangeEncoder rc;                          // the current chunk's range coder

  void ResetState(const Properties& p) {
    properties = p;
    auto fresh = [](std::size_t n) { return std::vector<std::uint16_t>(n, kProbabilityStart); };
    isMatch = fresh(12 * 16);
    isRep = isRepG0 = isRepG1 = isRepG2 = fresh(12);
    isRep0Long = fresh(12 * 16);
    slot = fresh(4 * 64);
    special = fresh(kSpecialDistanceProbabilities);
    align = fresh(16);
    matchLength = LengthModel{};
    repLength = LengthModel{};
    literal = fresh(static_cast<std::size_t>(0x300) << (p.lc + p.lp));
    state = 0;
    for (std::uint32_t& r : rep) r = 0;
  }

  std::uint32_t PositionState() const { return static_cast<std::uint32_t>(dictionary.size()) & ((1u << properties.pb) - 1); }

  // The byte `distance` + 1 back in the dictionary, 0 where there is none (the decoder fails first).
  std::uint8_t Back(std::uint64_t distance) const {
    return distance < dictionary.size() ? dictionary[dictionary.size() - 1 - distance] : 0;
  }

  void Put(std::uint8_t byte) {
    dictionary.push_back(byte);
    ++chunkBytes;
  }

  // A literal: plain after a literal, matched against the byte at rep0 after a match.
  void Literal(std::uint8_t byte) {
    std::uint32_t posState = PositionState();
    rc.Bit(isMatch[state * 16 + posState], 0);
    std::uint32_t previous = dictionary.empty() ? 0 : dictionary.back();
    std::uint32_t position = static_cast<std::uint32_t>(dictionary.size()) & ((1u << properties.lp) - 1);
    std::uint16_t* coder = literal.data() + 0x300 * ((position << properties.lc) + (previous >> (8 - properties.lc)));
    std::uint32_t node = 1;
    bool matched = state >= 7;
    std::uint32_t matchByte = Back(rep[0]);
    for (int k = 7; k >= 0; --k) {
      std::uint32_t bit = (byte >> k) & 1;
      if (matched) {
        std::uint32_t matchBit = (matchByte >> k) & 1;
        rc.Bit(coder[((1 + matchBit) << 8) + node], bit);
        matched = matchBit == bit;
      } else {
        rc.Bit(coder[node], bit);
      }
      node = (node << 1) | bit;
    }
    Put(byte);
    state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
  }

  void Literals(const std::string& text) {
    for (char c : text) Literal(static_cast<std::uint8_t>(c));
  }

  void Length(LengthModel& m, std::uint32_t length, std::uint32_t posState) {
    std::uint32_t l = length - kMatchMinLength;
    if (l < 8) {
      rc.Bit(m.choice, 0);
      rc.BitTree(&m.low[posState * 8], 3, l);
    } else if (l < 16) {
      rc.Bit(m.choice, 1);
      rc.Bit(m.choice2, 0);
      rc.BitTree(&m.mid[posState * 8], 3, l - 8);
    } else {
      rc.Bit(m.choice, 1);
      rc.Bit(m.choice2, 1);
      rc.BitTree(m.high.data(), 8, l - 16);
    }
  }

  // The slot of a zero-based distance: its top two bits and their place.
  static std::uint32_t SlotOf(std::uint32_t distance) {
    if (distance < 4) return distance;
    int top = 31 - __builtin_clz(distance);
    return static_cast<std::uint32_t>(2 * top) + ((distance >> (top - 1)) & 1);
  }

  void Distance(std::uint32_t distance, std::uint32_t length) {
    std::uint32_t lengthState = length - kMatchMinLength < 4 ? length - kMatchMinLength : 3;
    std::uint32_t s = SlotOf(distance);
    rc.BitTree(&slot[lengthState * 64], 6, s);
    if (s < 4) return;
    int bits = static_cast<int>(s >> 1) - 1;
    std::uint32_t base = (2 | (s & 1)) << bits;
    std::uint32_t extra = distance - base;
    if (s < 14) {
      rc.ReverseBitTree(&special[base - s], bits, extra);
    } else {
      rc.DirectBits(extra >> 4, bits - 4);
      rc.ReverseBitTree(align.data(), 4, extra & 15);
    }
  }

  // Appends what a match of `length` at zero-based `distance` produces (zeros where it reaches
  // before the dictionary: the decoder fails there).
  void Copy(std::uint32_t distance, std::uint32_t length) {
    for (std::uint32_t k = 0; k < length; ++k) Put(Back(distance));
  }

  // A match: `length` bytes (2..273) from zero-based `distance` (distance + 1 bytes back).
  void Match(std::uint32_t distance, std::uint32_t length) {
    std::uint32_t posState = PositionState();
    rc.Bit(isMatch[state * 16 + posState], 1);
    rc.Bit(isRep[state], 0);
    Length(matchLength, length, posState);
    Distance(distance, length);
    rep[3] = rep[2];
    rep[2] = rep[1];
    rep[1] = rep[0];
    rep[0] = distance;
    state = state < 7 ? 7 : 10;
    Copy(distance, length);
  }

  // A repeated match at rep[which] (0..3), moved to the front.
  void Rep(int which, std::uint32_t length) {
    std::uint32_t posState = PositionState();
    rc.Bit(isMatch[state * 16 + posState], 1);
    rc.Bit(isRep[state], 1);
    if (which == 0) {
      rc.Bit(isRepG0[state], 0);
      rc.Bit(isRep0Long[state * 16 + posState], 1);
    } else {
      rc.Bit(isRepG0[state], 1);
      if (which == 1) {
        rc.Bit(isRepG1[state], 0);
      } else {
        rc.Bit(isRepG1[state], 1);
        rc.Bit(isRepG2[state], which == 3 ? 1 : 0);
      }
      std::uint32_t distance = rep[which];
      for (int k = which; k > 0; --k) rep[k] = rep[k - 1];
      rep[0] = distance;
    }
    Length(repLength, length, posState);
    state = state < 7 ? 8 : 11;
    Copy(rep[0], length);
  }

  // One byte at rep0.
  void ShortRep() {
    std::uint32_t posState = PositionState();
    rc.Bit(isMatch[state * 16 + posState], 1);
    rc.Bit(isRep[state], 1);
    rc.Bit(isRepG0[state], 0);
    rc.Bit(isRep0Long[state * 16 + posState], 0);
    state = state < 7 ? 9 : 11;
    Copy(rep[0], 1);
  }
};

// An LZMA chunk's parts once its symbols are written.
struct ChunkParts {
  std::uint32_t unpacked;  // bytes its symbols produce
  Bytes packed;            // the range coder's bytes
};

// LZMA2 headers by hand.
inline void AppendLzmaHeader(Bytes& stream, int resetMode, std::uint32_t unpacked, std::uint32_t packed,
                             std::uint8_t properties) {
  stream.push_back(static_cast<std::uint8_t>(0x80 | resetMode << 5 | ((unpacked - 1) >> 16)));
  stream.push_back(static_cast<std::uint8_t>((unpacked - 1) >> 8));
  stream.push_back(static_cast<std::uint8_t>(unpacked - 1));
  stream.push_back(static_cast<std::uint8_t>((packed - 1) >> 8));
  stream.push_back(static_cast<std::uint8_t>(packed - 1));
  if (resetMode >= kResetStateAndProperties) stream.push_back(properties);
}

inline void AppendUncompressedChunk(Bytes& stream, bool reset, const Bytes& data) {
  stream.push_back(reset ? 0x01 : 0x02);
  stream.push_back(static_cast<std::uint8_t>((data.size() - 1) >> 8));
  stream.push_back(static_cast<std::uint8_t>(data.size() - 1));
  stream.insert(stream.end(), data.begin(), data.end());
}

// A whole LZMA2 stream, chunk by chunk, with the bytes it decodes to.
struct Lzma2Builder {
  LzmaWriter w;     // the symbol writer of the current LZMA chunk
  Bytes stream;     // the stream so far
  Bytes expected;   // every byte the stream's chunks produce
  int mode = 0;     // the current LZMA chunk's reset mode
  std::size_t expectedStart = 0;  // where the current LZMA chunk's bytes begin in w.dictionary

  // Starts an LZMA chunk; its symbols then go to `w`.
  void BeginLzma(int resetMode, Properties properties = {}) {
    mode = resetMode;
    if (resetMode == kResetDictionary) w.dictionary.clear();
    if (resetMode >= kResetStateAndProperties) w.ResetState(properties);
    else if (resetMode == kResetState) w.ResetState(w.properties);
    w.chunkBytes = 0;
    expectedStart = w.dictionary.size();
  }

  // Ends the symbols of the current LZMA chunk and gives its parts, leaving the stream as it is.
  ChunkParts FinishLzma() {
    expected.insert(expected.end(), w.dictionary.begin() + static_cast<std::ptrdiff_t>(expectedStart), w.dictionary.end());
    return ChunkParts{w.chunkBytes, w.rc.Finish()};
  }

  // Ends the current LZMA chunk and appends it with its true sizes.
  void EndLzma() {
    ChunkParts parts = FinishLzma();
    AppendLzmaHeader(stream, mode, parts.unpacked, static_cast<std::uint32_t>(parts.packed.size()), w.properties.Byte());
    stream.insert(stream.end(), parts.packed.begin(), parts.packed.end());
  }

  void Uncompressed(bool reset, const std::string& text) {
    Bytes data(text.begin(), text.end());
    if (reset) w.dictionary.clear();
    w.dictionary.insert(w.dictionary.end(), data.begin(), data.end());
    expected.insert(expected.end(), data.begin(), data.end());
    AppendUncompressedChunk(stream, reset, data);
  }

  void End() { stream.push_back(0x00); }
};

}  // namespace quillmar::test

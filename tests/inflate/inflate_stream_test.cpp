// Hand-made streams for the edge cases of the format, each run through both decoders.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/inflate/bit_writer.h"
#include "tests/inflate/decoders.h"

namespace quillmar {
namespace {

using test::BitWriter;
using test::FixedDistance;
using test::FixedLiteral;
using Bytes = std::vector<std::uint8_t>;

void Header(BitWriter& w, int final, int type) {
  w.Bits(final, 1);  // BFINAL
  w.Bits(type, 2);   // BTYPE
}

void FixedText(BitWriter& w, const std::string& text) {
  for (char c : text) FixedLiteral(w, static_cast<std::uint8_t>(c));
}

// Starts a dynamic block whose code-length code gives all 19 code-length symbols length 5,
// so code-length symbol s is sent as the 5-bit code s.
void DynamicStart(BitWriter& w, int final, int hlit, int hdist) {
  Header(w, final, 2);
  w.Bits(hlit, 5);   // HLIT: hlit + 257 literal/length lengths
  w.Bits(hdist, 5);  // HDIST: hdist + 1 distance lengths
  w.Bits(15, 4);     // HCLEN: 15 + 4 = 19 code-length code lengths follow
  for (int j = 0; j < 19; ++j) w.Bits(5, 3);
}

void CodeLengthSymbol(BitWriter& w, int symbol) { w.Code(symbol, 5); }

// A dynamic block header that sends every length as its own code-length symbol.
void DynamicHeader(BitWriter& w, int final, const Bytes& literalLengths, const Bytes& distanceLengths) {
  DynamicStart(w, final, static_cast<int>(literalLengths.size()) - 257, static_cast<int>(distanceLengths.size()) - 1);
  for (std::uint8_t length : literalLengths) CodeLengthSymbol(w, length);
  for (std::uint8_t length : distanceLengths) CodeLengthSymbol(w, length);
}

// Lengths for `count` symbols, all 0 except the listed ones.
Bytes Lengths(int count, std::initializer_list<std::pair<int, int>> coded) {
  Bytes lengths(count, 0);
  for (auto [symbol, length] : coded) lengths[symbol] = static_cast<std::uint8_t>(length);
  return lengths;
}

// Sends `symbol` with the canonical code of `lengths`.
void Symbol(BitWriter& w, const Bytes& lengths, int symbol) {
  std::vector<std::uint32_t> codes = test::CanonicalCodes(lengths);
  w.Code(codes[symbol], lengths[symbol]);
}

struct StreamCase {
  const char* name;
  std::function<Bytes()> stream;
  std::uint64_t capacity;
  InflateFailure failure;  // why both decoders fail; kNone: they succeed
  std::string output;      // on success the produced bytes; on failure the bytes written before it
  bool ok() const { return failure == InflateFailure::kNone; }
};

constexpr InflateFailure kNone = InflateFailure::kNone;
constexpr InflateFailure kTruncatedInput = InflateFailure::kTruncatedInput;
constexpr InflateFailure kBadBlockType = InflateFailure::kBadBlockType;
constexpr InflateFailure kBadStoredLength = InflateFailure::kBadStoredLength;
constexpr InflateFailure kNoLengthToRepeat = InflateFailure::kNoLengthToRepeat;
constexpr InflateFailure kIncompleteCode = InflateFailure::kIncompleteCode;
constexpr InflateFailure kBadSymbol = InflateFailure::kBadSymbol;
constexpr InflateFailure kBadDistance = InflateFailure::kBadDistance;
constexpr InflateFailure kOutputFull = InflateFailure::kOutputFull;

std::vector<StreamCase> Cases() {
  std::vector<StreamCase> cases;
  auto add = [&](const char* name, std::uint64_t capacity, InflateFailure failure, std::string output,
                 std::function<Bytes()> stream) {
    cases.push_back({name, std::move(stream), capacity, failure, std::move(output)});
  };
  auto bytes = [](Bytes b) { return [b] { return b; }; };

  add("EmptyInput", 16, kTruncatedInput, "", bytes({}));
  add("FixedEndOfBlockOnly", 0, kNone, "", bytes({0x03, 0x00}));
  add("FixedEndOfBlockOnlyWithRoom", 16, kNone, "", bytes({0x03, 0x00}));
  add("StoredEmpty", 0, kNone, "", bytes({0x01, 0x00, 0x00, 0xFF, 0xFF}));
  add("StoredBadComplement", 16, kBadStoredLength, "", bytes({0x01, 0x00, 0x00, 0xFF, 0xFE}));
  add("StoredTwoBytesThenFixedEnd", 2, kNone, "hi", bytes({0x00, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i', 0x03, 0x00}));
  add("StoredDoesNotFitCopiesNothing", 1, kOutputFull, "", bytes({0x00, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i', 0x03, 0x00}));
  add("StoredLengthFieldsCut", 16, kTruncatedInput, "", bytes({0x01, 0x00, 0x00, 0xFF}));
  add("StoredDataCut", 16, kTruncatedInput, "", bytes({0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b'}));
  add("StoredDataExactlyAtEnd", 3, kNone, "abc", bytes({0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}));
  add("TrailingBytesIgnored", 16, kNone, "", bytes({0x03, 0x00, 0xFF, 0xFF, 0x12}));

  add("StoredAfterFixedRealigns", 16, kNone, "ab", [] {
    BitWriter w;
    Header(w, 0, 1);
    FixedText(w, "a");
    FixedLiteral(w, 256);
    Header(w, 1, 0);  // the stored header shares the byte; the rest of it is dropped
    w.Bits(0x7F, 3);  // junk bits before the boundary
    w.Byte(1).Byte(0).Byte(0xFE).Byte(0xFF).Byte('b');  // LEN 1, NLEN, data
    return w.bytes;
  });
  add("FixedLiterals", 16, kNone, "abc", [] {
    BitWriter w;
    Header(w, 1, 1);
    FixedText(w, "abc");
    FixedLiteral(w, 256);
    return w.bytes;
  });
  add("NonFinalLastBlock", 16, kTruncatedInput, "a", [] {
    BitWriter w;
    Header(w, 0, 1);
    FixedText(w, "a");
    FixedLiteral(w, 256);
    return w.bytes;
  });
  add("BlockType3", 16, kBadBlockType, "", [] {
    BitWriter w;
    Header(w, 1, 3);
    w.Bits(0, 16);
    return w.bytes;
  });
  add("BlockType3AfterBlock", 16, kBadBlockType, "a", [] {
    BitWriter w;
    Header(w, 0, 1);
    FixedText(w, "a");
    FixedLiteral(w, 256);
    Header(w, 1, 3);
    w.Bits(0, 16);
    return w.bytes;
  });

  auto abcMatch = [](int distanceSymbol) {
    return [distanceSymbol] {
      BitWriter w;
      Header(w, 1, 1);
      FixedText(w, "abc");
      FixedLiteral(w, 257);  // length 3, no extra bits
      FixedDistance(w, distanceSymbol);
      FixedLiteral(w, 256);
      return w.bytes;
    };
  };
  add("DistanceEqualsPosition", 6, kNone, "abcabc", abcMatch(2));          // distance 3
  add("DistanceOnePastPosition", 16, kBadDistance, "abc", abcMatch(3));          // distance 4
  add("OutputExactlyFull", 6, kNone, "abcabc", abcMatch(2));
  add("OutputLarger", 106, kNone, "abcabc", abcMatch(2));
  add("OutputOneShortWritesNothingOfTheMatch", 5, kOutputFull, "abc", abcMatch(2));
  add("OutputOneShortOfLiterals", 2, kOutputFull, "ab", abcMatch(2));

  add("HistoryReachesIntoStoredBlock", 6, kNone, "xyxyxy", [] {
    BitWriter w;
    Header(w, 0, 0);
    w.Byte(2).Byte(0).Byte(0xFD).Byte(0xFF).Byte('x').Byte('y');  // stored "xy"
    Header(w, 1, 1);
    FixedLiteral(w, 258);  // length 4
    FixedDistance(w, 1);   // distance 2
    FixedLiteral(w, 256);
    return w.bytes;
  });
  add("Length258FromOneLiteral", 259, kNone, std::string(259, 'x'), [] {
    BitWriter w;
    Header(w, 1, 1);
    FixedText(w, "x");
    FixedLiteral(w, 285);  // length 258
    FixedDistance(w, 0);   // distance 1
    FixedLiteral(w, 256);
    return w.bytes;
  });
  add("Symbol284WithExtra31Is258", 259, kNone, std::string(259, 'x'), [] {
    BitWriter w;
    Header(w, 1, 1);
    FixedText(w, "x");
    FixedLiteral(w, 284);  // base 227
    w.Bits(31, 5);         // extra 31: 258
    FixedDistance(w, 0);
    FixedLiteral(w, 256);
    return w.bytes;
  });
  add("DistanceWithExtraBits", 12, kNone, "abcdefgcdefg", [] {
    BitWriter w;
    Header(w, 1, 1);
    FixedText(w, "abcdefg");
    FixedLiteral(w, 259);  // length 5
    FixedDistance(w, 4);   // base 5, one extra bit
    w.Bits(0, 1);          // distance 5
    FixedLiteral(w, 256);
    return w.bytes;
  });
  for (int symbol : {286, 287}) {
    add(symbol == 286 ? "FixedLiteral286" : "FixedLiteral287", 16, kBadSymbol, "a", [symbol] {
      BitWriter w;
      Header(w, 1, 1);
      FixedText(w, "a");
      FixedLiteral(w, symbol);
      w.Bits(0, 20);
      return w.bytes;
    });
  }
  for (int symbol : {30, 31}) {
    add(symbol == 30 ? "FixedDistance30" : "FixedDistance31", 16, kIncompleteCode, "a", [symbol] {
      BitWriter w;
      Header(w, 1, 1);
      FixedText(w, "a");
      FixedLiteral(w, 257);
      FixedDistance(w, symbol);
      w.Bits(0, 20);
      return w.bytes;
    });
  }

  // HLIT = HDIST = 31: 288 literal/length lengths of 9 bits and 32 distance lengths of 5.
  const Bytes wideLiterals(288, 9);
  const Bytes wideDistances(32, 5);
  // Failing streams get zero bits behind them, so they fail on the symbol, not on the input end.
  auto wide = [=](std::function<void(BitWriter&)> body, int padding) {
    return [=] {
      BitWriter w;
      DynamicHeader(w, 1, wideLiterals, wideDistances);
      body(w);
      w.Bits(0, padding);
      return w.bytes;
    };
  };
  add("DynamicHlitHdist31Accepted", 4, kNone, "aaaa", wide([=](BitWriter& w) {
        Symbol(w, wideLiterals, 'a');
        Symbol(w, wideLiterals, 257);   // length 3
        Symbol(w, wideDistances, 0);    // distance 1
        Symbol(w, wideLiterals, 256);
      }, 0));
  for (int symbol : {286, 287}) {
    add(symbol == 286 ? "DynamicLiteral286" : "DynamicLiteral287", 16, kBadSymbol, "a", wide([=](BitWriter& w) {
          Symbol(w, wideLiterals, 'a');
          Symbol(w, wideLiterals, symbol);
        }, 24));
  }
  for (int symbol : {30, 31}) {
    add(symbol == 30 ? "DynamicDistance30" : "DynamicDistance31", 16, kBadSymbol, "a", wide([=](BitWriter& w) {
          Symbol(w, wideLiterals, 'a');
          Symbol(w, wideLiterals, 257);
          Symbol(w, wideDistances, symbol);
        }, 24));
  }

  add("RepeatSixteenFirst", 16, kNoLengthToRepeat, "", [] {
    BitWriter w;
    DynamicStart(w, 1, 0, 0);
    CodeLengthSymbol(w, 16);
    w.Bits(0, 2);
    w.Bits(0, 32);
    return w.bytes;
  });
  add("RepeatRunCutAtTheTotal", 1, kNone, "a", [] {
    // 258 lengths: 'a' and 256 get 1 bit; the one distance length comes from a run of 138 zeros.
    BitWriter w;
    DynamicStart(w, 1, 0, 0);
    CodeLengthSymbol(w, 18); w.Bits(97 - 11, 7);   // lengths 0..96 are 0
    CodeLengthSymbol(w, 1);                        // 'a' (97): 1
    CodeLengthSymbol(w, 18); w.Bits(127, 7);       // 98..235: 138 zeros
    CodeLengthSymbol(w, 18); w.Bits(20 - 11, 7);   // 236..255: 20 zeros
    CodeLengthSymbol(w, 1);                        // 256: 1
    CodeLengthSymbol(w, 18); w.Bits(127, 7);       // 138 zeros where one length is left
    w.Code(0, 1);                                  // 'a'
    w.Code(1, 1);                                  // end of block
    return w.bytes;
  });
  add("RepeatSixteenRunsIntoDistances", 5, kNone, "aaaaa", [] {
    // 258 literal/length and 2 distance lengths: 'a' 1 bit, 256 and 257 2 bits; a 16 after
    // 257 repeats its 2 into both distance lengths and is cut there.
    BitWriter w;
    DynamicStart(w, 1, 1, 1);
    CodeLengthSymbol(w, 18); w.Bits(97 - 11, 7);   // 0..96
    CodeLengthSymbol(w, 1);                        // 'a'
    CodeLengthSymbol(w, 18); w.Bits(127, 7);       // 98..235
    CodeLengthSymbol(w, 18); w.Bits(20 - 11, 7);   // 236..255
    CodeLengthSymbol(w, 2);                        // 256
    CodeLengthSymbol(w, 2);                        // 257
    CodeLengthSymbol(w, 16); w.Bits(0, 2);         // 3 times 2, only 2 fit
    w.Code(0, 1);                                  // 'a'
    w.Code(0, 1);                                  // 'a'
    w.Code(3, 2);                                  // 257: length 3
    w.Code(1, 2);                                  // distance symbol 1: distance 2
    w.Code(2, 2);                                  // end of block
    return w.bytes;
  });

  // An incomplete literal/length code: 'a' is 0, 256 is 10, and 11 begins no code.
  const Bytes incomplete = Lengths(257, {{'a', 1}, {256, 2}});
  add("IncompleteCodeDecodes", 2, kNone, "aa", [=] {
    BitWriter w;
    DynamicHeader(w, 1, incomplete, Bytes{1});
    Symbol(w, incomplete, 'a');
    Symbol(w, incomplete, 'a');
    Symbol(w, incomplete, 256);
    return w.bytes;
  });
  add("IncompleteCodeUnusedPrefixFails", 16, kIncompleteCode, "a", [=] {
    BitWriter w;
    DynamicHeader(w, 1, incomplete, Bytes{1});
    Symbol(w, incomplete, 'a');
    w.Code(3, 2);
    w.Bits(0, 20);
    return w.bytes;
  });
  add("IncompleteCodeUnusedPrefixAtInputEnd", 16, kTruncatedInput, "a", [=] {
    BitWriter w;
    DynamicHeader(w, 1, incomplete, Bytes{1});
    Symbol(w, incomplete, 'a');
    w.Code(3, 2);
    return w.bytes;
  });
  // Over-subscribed: 256 is 0, 'a' 10, 'b' 11; 'c' has a 2-bit length too but no room.
  const Bytes oversubscribed = Lengths(257, {{256, 1}, {'a', 2}, {'b', 2}, {'c', 2}});
  add("OverSubscribedCodeShorterCodesWin", 2, kNone, "ab", [=] {
    BitWriter w;
    DynamicHeader(w, 1, oversubscribed, Bytes{1});
    w.Code(2, 2);  // 'a'
    w.Code(3, 2);  // 'b'
    w.Code(0, 1);  // end of block
    return w.bytes;
  });
  // Three 1-bit distance codes: 0 is distance 1, 1 is distance 2, the third never comes out.
  const Bytes matchLiterals = Lengths(258, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}});
  add("OverSubscribedDistanceCode", 5, kNone, "ababa", [=] {
    BitWriter w;
    DynamicHeader(w, 1, matchLiterals, Bytes{1, 1, 1});
    Symbol(w, matchLiterals, 'a');
    Symbol(w, matchLiterals, 'b');
    Symbol(w, matchLiterals, 257);  // length 3
    w.Code(1, 1);                   // distance 2
    Symbol(w, matchLiterals, 256);
    return w.bytes;
  });
  add("EmptyDistanceCodeFailsOnMatch", 16, kIncompleteCode, "ab", [=] {
    BitWriter w;
    DynamicHeader(w, 1, matchLiterals, Bytes{0});
    Symbol(w, matchLiterals, 'a');
    Symbol(w, matchLiterals, 'b');
    Symbol(w, matchLiterals, 257);
    w.Bits(0, 20);
    return w.bytes;
  });
  add("NoEndOfBlockCodeNeverEnds", 16, kTruncatedInput, std::string(12, 'a'), [] {
    const Bytes onlyA = Lengths(257, {{'a', 1}});
    BitWriter w;
    DynamicHeader(w, 1, onlyA, Bytes{1});  // 1364 bits
    w.Code(0, 12);  // twelve times 'a' up to the byte boundary, then the input ends
    return w.bytes;
  });
  add("EmptyLiteralCodeFails", 16, kIncompleteCode, "", [] {
    BitWriter w;
    DynamicHeader(w, 1, Bytes(257, 0), Bytes{1});
    w.Bits(0, 20);
    return w.bytes;
  });
  // Codes 1 to 15 bits deep in both alphabets, long enough for the table-driven main loop:
  // literals 'a'..'m' take 1..13 bits, end of block 14, 'z' and length 3 (257) 15 bits; the
  // distance code gives distance 1 (symbol 0) a 15-bit code. A third 15-bit symbol in each
  // alphabet (258, distance symbol 16) is over-subscribed surplus that never comes out.
  Bytes deepLiterals(259, 0);
  for (int k = 0; k < 13; ++k) deepLiterals['a' + k] = static_cast<std::uint8_t>(k + 1);
  deepLiterals[256] = 14;
  deepLiterals['z'] = 15;
  deepLiterals[257] = 15;
  deepLiterals[258] = 15;
  Bytes deepDistances(17, 0);
  for (int k = 1; k <= 14; ++k) deepDistances[k] = static_cast<std::uint8_t>(k);
  deepDistances[0] = 15;
  deepDistances[15] = 15;
  deepDistances[16] = 15;
  const int deepGroups = 40;
  // One group: the 14 literals, then a match of length 3 at distance 1.
  auto deepGroup = [=](BitWriter& w, const Bytes& literals) {
    for (int k = 0; k < 13; ++k) Symbol(w, literals, 'a' + k);
    Symbol(w, literals, 'z');
    Symbol(w, literals, 257);
    Symbol(w, deepDistances, 0);
  };
  std::string deepText;
  for (int g = 0; g < deepGroups; ++g) deepText += "abcdefghijklmzzzz";
  add("DeepCodesInTheMainLoop", deepText.size(), kNone, deepText, [=] {
    BitWriter w;
    DynamicHeader(w, 1, deepLiterals, deepDistances);
    for (int g = 0; g < deepGroups; ++g) deepGroup(w, deepLiterals);
    Symbol(w, deepLiterals, 256);
    return w.bytes;
  });
  // Without an end-of-block code the 15-bit codes have room for four: 'z', 257 and 258 take
  // three, and the fourth pattern begins no code. Sent well inside the main loop's margins,
  // it fails there.
  Bytes incompleteDeep = deepLiterals;
  incompleteDeep[256] = 0;
  add("UnusedDeepCodeFailsInTheMainLoop", deepText.size(), kIncompleteCode, deepText.substr(0, 15 * 17), [=] {
    BitWriter w;
    DynamicHeader(w, 1, incompleteDeep, deepDistances);
    for (int g = 0; g < 15; ++g) deepGroup(w, incompleteDeep);
    w.Code(test::CanonicalCodes(incompleteDeep)[258] + 1, 15);
    for (int k = 0; k < 16; ++k) w.Bits(0, 16);
    return w.bytes;
  });
  add("DynamicHeaderCut", 16, kTruncatedInput, "", [] {
    BitWriter w;
    DynamicStart(w, 1, 0, 0);
    CodeLengthSymbol(w, 8);
    return w.bytes;
  });
  return cases;
}

struct DecoderCase {
  test::Decoder decoder;
  StreamCase stream;
};

void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.decoder.name << " " << c.stream.name; }

class InflateStream : public testing::TestWithParam<DecoderCase> {};

TEST_P(InflateStream, GivesTheExpectedResult) {
  const DecoderCase& c = GetParam();
  Bytes stream = c.stream.stream();
  test::Outcome outcome = test::RunDecoder(c.decoder.inflate, stream, c.stream.capacity);
  ASSERT_EQ(outcome.ok, c.stream.ok());
  // The same call with the reason: the same result, and the expected cause.
  test::Outcome reasoned = test::RunDecoderWithReason(c.decoder, stream, c.stream.capacity);
  EXPECT_EQ(reasoned.ok, outcome.ok);
  EXPECT_EQ(reasoned.produced, outcome.produced);
  EXPECT_EQ(reasoned.output, outcome.output);
  EXPECT_STREQ(test::FailureName(reasoned.failure), test::FailureName(c.stream.failure));
  std::uint64_t written = c.stream.output.size();
  if (outcome.ok) {
    EXPECT_EQ(outcome.produced, written);
  } else {
    EXPECT_EQ(outcome.produced, test::kProducedUntouched);
  }
  ASSERT_LE(written, c.stream.capacity);
  EXPECT_EQ(std::string(outcome.output.begin(), outcome.output.begin() + written), c.stream.output);
  for (std::uint64_t i = written; i < c.stream.capacity; ++i) {
    ASSERT_EQ(outcome.output[i], test::kOutputFill) << "byte " << i << " was touched";
  }
}

std::vector<DecoderCase> AllCases() {
  std::vector<DecoderCase> all;
  for (const test::Decoder& decoder : test::Decoders()) {
    for (const StreamCase& c : Cases()) all.push_back({decoder, c});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(HandMade, InflateStream, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<DecoderCase>& info) {
                           return std::string(info.param.decoder.name) + "_" + info.param.stream.name;
                         });

// Every cut of a hand-made stream that uses all its bytes fails for want of input and leaves
// *produced alone.
TEST(InflateStreamCut, EveryCutFails) {
  for (const test::Decoder& decoder : test::Decoders()) {
    for (const StreamCase& c : Cases()) {
      if (!c.ok()) continue;
      Bytes stream = c.stream();
      if (std::string(c.name) == "TrailingBytesIgnored") continue;
      for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        Bytes shorter(stream.begin(), stream.begin() + cut);
        test::Outcome outcome = test::RunDecoder(decoder.inflate, shorter, c.capacity);
        EXPECT_FALSE(outcome.ok) << decoder.name << " " << c.name << " cut at " << cut;
        EXPECT_EQ(outcome.produced, test::kProducedUntouched);
        EXPECT_STREQ(test::FailureName(test::RunDecoderWithReason(decoder, shorter, c.capacity).failure),
                     "TruncatedInput")
            << decoder.name << " " << c.name << " cut at " << cut;
      }
    }
  }
}

}  // namespace
}  // namespace quillmar

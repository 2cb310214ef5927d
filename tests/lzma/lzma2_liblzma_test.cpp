// liblzma-made LZMA2 streams of real and synthetic data decode to the same bytes, with
// liblzma's raw decoder as the control; independent streams decode each into its own span of
// one buffer; and liblzma agrees with every verdict of the hand-made table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/inflate/test_data.h"
#include "tests/lzma/decode_outcome.h"
#include "tests/lzma/liblzma_support.h"
#include "tests/lzma/stream_cases.h"

namespace quillmar {
namespace {

using test::Bytes;
using test::DataKind;
using test::LzmaEncoding;

// Long runs of a few bytes with short noisy stretches between them.
Bytes Runs(std::size_t size, std::uint64_t seed) {
  Bytes data;
  std::uint64_t state = seed;
  while (data.size() < size) {
    std::uint32_t r = test::NextRandom(state);
    std::size_t run = 1 + r % 2000;
    for (std::size_t k = 0; k < run && data.size() < size; ++k) data.push_back(static_cast<std::uint8_t>(r >> 24));
    for (std::uint32_t k = 0; k < (r >> 8) % 16 && data.size() < size; ++k) {
      data.push_back(static_cast<std::uint8_t>(test::NextRandom(state)));
    }
  }
  return data;
}

// The repository's own source files, in a fixed order, joined.
Bytes ProjectFiles() {
  std::vector<std::filesystem::path> paths;
  for (const char* folder : {"inflate", "lzma", "bootstrap", "archive", "platform", "package", "tools", "tests"}) {
    std::filesystem::path root = std::filesystem::path(QUILLMAR_SOURCE_DIR) / folder;
    if (!std::filesystem::is_directory(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h" || extension == ".py")) {
        paths.push_back(entry.path());
      }
    }
  }
  std::sort(paths.begin(), paths.end());
  Bytes data;
  for (const auto& path : paths) {
    std::ifstream file(path, std::ios::binary);
    data.insert(data.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return data;
}

// Decodes `stream` into exactly data.size() bytes and into more room: the same bytes as
// `data` and as liblzma's decoder; one byte less room fails with the output full.
void ExpectDecodes(const Bytes& stream, const Bytes& data) {
  ASSERT_FALSE(stream.empty()) << "liblzma made no stream";
  for (std::uint64_t room : {std::uint64_t{0}, std::uint64_t{100}}) {
    test::Outcome outcome = test::RunLzma2(stream, data.size() + room);
    ASSERT_TRUE(outcome.ok) << test::FailureName(outcome.failure);
    ASSERT_EQ(outcome.produced, data.size());
    ASSERT_TRUE(std::equal(data.begin(), data.end(), outcome.output.begin()));
    ASSERT_TRUE(std::all_of(outcome.output.begin() + static_cast<std::ptrdiff_t>(data.size()), outcome.output.end(),
                            [](std::uint8_t b) { return b == test::kOutputFill; }));
  }
  Bytes control(data.size() + 1);
  std::size_t consumed = 0, produced = 0;
  ASSERT_TRUE(test::LiblzmaDecode(stream.data(), stream.size(), control.data(), control.size(),
                                  static_cast<std::uint32_t>(std::max<std::size_t>(data.size(), 4096)), &consumed,
                                  &produced));
  ASSERT_EQ(produced, data.size());
  ASSERT_EQ(consumed, stream.size());
  ASSERT_TRUE(std::equal(data.begin(), data.end(), control.begin()));
  if (!data.empty()) {
    test::Outcome shortOutcome = test::RunLzma2(stream, data.size() - 1);
    EXPECT_FALSE(shortOutcome.ok);
    EXPECT_STREQ(test::FailureName(shortOutcome.failure), "OutputFull");
    EXPECT_EQ(shortOutcome.produced, test::kProducedUntouched);
  }
}

const char* KindName(DataKind kind) {
  switch (kind) {
    case DataKind::kRandom: return "Random";
    case DataKind::kText: return "Text";
    case DataKind::kBinary: return "Binary";
  }
  return "";
}

struct PresetCase {
  DataKind kind;         // what the data is
  std::uint32_t preset;  // 0..9, with or without LZMA_PRESET_EXTREME
};

void PrintTo(const PresetCase& c, std::ostream* os) { *os << KindName(c.kind) << " " << c.preset; }

class Lzma2Presets : public testing::TestWithParam<PresetCase> {};

TEST_P(Lzma2Presets, SameBytesAsTheInput) {
  const PresetCase& c = GetParam();
  Bytes data = test::MakeTestData(c.kind, 400000, c.preset + 17);
  LzmaEncoding e;
  e.preset = c.preset;
  ExpectDecodes(test::LiblzmaEncode(data, e), data);
}

std::vector<PresetCase> PresetCases() {
  std::vector<PresetCase> cases;
  for (DataKind kind : {DataKind::kRandom, DataKind::kText, DataKind::kBinary}) {
    for (std::uint32_t preset = 0; preset <= 9; ++preset) {
      cases.push_back({kind, preset});
      cases.push_back({kind, preset | LZMA_PRESET_EXTREME});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(PresetsAndData, Lzma2Presets, testing::ValuesIn(PresetCases()),
                         [](const testing::TestParamInfo<PresetCase>& info) {
                           return std::string(KindName(info.param.kind)) + "_Preset" +
                                  std::to_string(info.param.preset & ~LZMA_PRESET_EXTREME) +
                                  ((info.param.preset & LZMA_PRESET_EXTREME) ? "e" : "");
                         });

// Every lc, lp and pb the chunk layer allows, over several dictionary sizes.
TEST(Lzma2Properties, EveryLcLpPb) {
  Bytes data = test::MakeTestData(DataKind::kBinary, 120000, 5);
  Bytes text = test::MakeTestData(DataKind::kText, 80000, 6);
  data.insert(data.end(), text.begin(), text.end());
  const std::uint32_t dictionaries[] = {4096, 65536, 1u << 20};
  int k = 0;
  for (int lc = 0; lc <= 4; ++lc) {
    for (int lp = 0; lc + lp <= 4; ++lp) {
      for (int pb = 0; pb <= 4; ++pb) {
        LzmaEncoding e;
        e.preset = (k % 3 == 0) ? 9 : (k % 3 == 1 ? 1 : 6);
        e.lc = lc;
        e.lp = lp;
        e.pb = pb;
        e.dictSize = dictionaries[k++ % 3];
        SCOPED_TRACE("lc " + std::to_string(lc) + " lp " + std::to_string(lp) + " pb " + std::to_string(pb));
        ExpectDecodes(test::LiblzmaEncode(data, e), data);
      }
    }
  }
}

TEST(Lzma2RealData, ProjectFiles) {
  Bytes data = ProjectFiles();
  ASSERT_GT(data.size(), 100000u);
  for (std::uint32_t preset : {0u, 6u, 9u | LZMA_PRESET_EXTREME}) {
    LzmaEncoding e;
    e.preset = preset;
    SCOPED_TRACE("preset " + std::to_string(preset));
    ExpectDecodes(test::LiblzmaEncode(data, e), data);
  }
}

// The first 8 MiB of the benchmark corpus (bench/make-corpus), when it has been made.
TEST(Lzma2RealData, BenchCorpus) {
  std::ifstream file(std::string(QUILLMAR_BENCH_CORPUS_DIR) + "/corpus.tar", std::ios::binary);
  if (!file) GTEST_SKIP() << "no benchmark corpus in " QUILLMAR_BENCH_CORPUS_DIR " (bench/make-corpus makes it)";
  Bytes data(8u << 20);
  file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<std::size_t>(file.gcount()));
  for (std::uint32_t preset : {1u, 6u}) {
    LzmaEncoding e;
    e.preset = preset;
    SCOPED_TRACE("preset " + std::to_string(preset));
    ExpectDecodes(test::LiblzmaEncode(data, e), data);
  }
}

TEST(Lzma2Synthetic, RunsAndEmpty) {
  Bytes runs = Runs(700000, 3);
  for (std::uint32_t preset : {0u, 5u, 9u}) {
    LzmaEncoding e;
    e.preset = preset;
    ExpectDecodes(test::LiblzmaEncode(runs, e), runs);
  }
  Bytes zeros(3u << 20, 0);  // more than one chunk's largest unpacked size of one byte
  ExpectDecodes(test::LiblzmaEncode(zeros, LzmaEncoding{}), zeros);
  ExpectDecodes(test::LiblzmaEncode(Bytes{}, LzmaEncoding{}), Bytes{});
  Bytes one = {'x'};
  ExpectDecodes(test::LiblzmaEncode(one, LzmaEncoding{}), one);
}

// One stream whose chunks end at sync flushes and change lc, lp and pb between them (new
// properties without a dictionary reset), random stretches giving uncompressed chunks.
TEST(Lzma2Synthetic, FlushedPiecesWithChangingProperties) {
  Bytes data;
  for (int k = 0; k < 12; ++k) {
    Bytes piece = test::MakeTestData(k % 3 == 0 ? DataKind::kRandom : k % 3 == 1 ? DataKind::kText : DataKind::kBinary,
                                     30000 + 7000 * k, 40 + k);
    data.insert(data.end(), piece.begin(), piece.end());
  }
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  ASSERT_EQ(lzma_raw_encoder(&strm, filters), LZMA_OK);
  Bytes stream(data.size() * 2 + 65536);
  strm.next_out = stream.data();
  strm.avail_out = stream.size();
  std::size_t at = 0;
  for (int piece = 0; at < data.size(); ++piece) {
    std::size_t n = std::min<std::size_t>(45000, data.size() - at);
    strm.next_in = data.data() + at;
    strm.avail_in = n;
    at += n;
    bool last = at == data.size();
    lzma_ret ret = lzma_code(&strm, last ? LZMA_FINISH : LZMA_SYNC_FLUSH);
    ASSERT_EQ(ret, LZMA_STREAM_END) << "piece " << piece;
    if (!last) {
      options.lc = static_cast<std::uint32_t>(piece % 5);
      options.lp = static_cast<std::uint32_t>((piece / 2) % (5 - options.lc));
      options.pb = static_cast<std::uint32_t>((piece * 3) % 5);
      ASSERT_EQ(lzma_filters_update(&strm, filters), LZMA_OK);
    }
  }
  stream.resize(stream.size() - strm.avail_out);
  lzma_end(&strm);
  ExpectDecodes(stream, data);
}

// A long input packed as independent streams, each starting with a dictionary reset, decoded
// each into its own span of one buffer: the same bytes as the whole, and as each piece alone.
TEST(Lzma2Chunked, IndependentStreamsIntoSpansOfOneBuffer) {
  Bytes whole = test::MakeTestData(DataKind::kBinary, 1500000, 77);
  Bytes text = test::MakeTestData(DataKind::kText, 900000, 78);
  whole.insert(whole.end(), text.begin(), text.end());
  for (std::size_t piece : {std::size_t{1} << 18, std::size_t{1000003}}) {
    std::vector<Bytes> streams;
    for (std::size_t at = 0; at < whole.size(); at += piece) {
      std::size_t n = std::min(piece, whole.size() - at);
      LzmaEncoding e;
      e.preset = 6;
      streams.push_back(test::LiblzmaEncode(whole.data() + at, n, e));
      ASSERT_FALSE(streams.back().empty());
      ASSERT_TRUE(streams.back()[0] == 0x01 || streams.back()[0] >= 0xE0) << "a piece starts with a dictionary reset";
    }
    Bytes output(whole.size(), test::kOutputFill);
    for (std::size_t k = 0; k < streams.size(); ++k) {
      std::size_t at = k * piece;
      std::size_t n = std::min(piece, whole.size() - at);
      std::uint64_t produced = 0;
      ASSERT_TRUE(Lzma2DecodeRaw(streams[k].data(), streams[k].size(), output.data() + at, n, &produced));
      ASSERT_EQ(produced, n);
    }
    EXPECT_EQ(output, whole) << "pieces of " << piece;
    // A piece's stream never reaches into the span before its own.
    Bytes alone(piece);
    std::uint64_t produced = 0;
    ASSERT_TRUE(Lzma2DecodeRaw(streams[1].data(), streams[1].size(), alone.data(), alone.size(), &produced));
    EXPECT_TRUE(std::equal(alone.begin(), alone.begin() + static_cast<std::ptrdiff_t>(produced),
                           whole.begin() + static_cast<std::ptrdiff_t>(piece)));
  }
}

// Every cut of a few real streams fails for want of input, *produced untouched.
TEST(Lzma2Cut, EveryStepOfRealStreams) {
  struct Cut {
    DataKind kind;
    std::size_t size;
    std::uint32_t preset;
    std::size_t step;
  };
  const Cut cuts[] = {{DataKind::kText, 3000, 6, 1}, {DataKind::kRandom, 2000, 0, 1}, {DataKind::kBinary, 300000, 9, 61}};
  for (const Cut& c : cuts) {
    Bytes data = test::MakeTestData(c.kind, c.size, c.size);
    LzmaEncoding e;
    e.preset = c.preset;
    Bytes stream = test::LiblzmaEncode(data, e);
    for (std::size_t length = 0; length < stream.size(); length += c.step) {
      test::Outcome outcome = test::RunLzma2(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length)),
                                             data.size());
      ASSERT_FALSE(outcome.ok) << "cut at " << length;
      ASSERT_EQ(outcome.produced, test::kProducedUntouched);
      ASSERT_STREQ(test::FailureName(outcome.failure), "TruncatedInput") << "cut at " << length;
    }
  }
}

// liblzma agrees with every verdict of the hand-made table: it decodes what the table says
// decodes, to the same bytes, and refuses what the table says fails. liblzma stops at the end
// marker, so a stream counts as accepted by it only when it reached the marker with every input
// byte used.
TEST(Lzma2HandMadeAgainstLiblzma, SameVerdicts) {
  for (const test::StreamCase& c : test::StreamCases()) {
    test::Made made = c.make();
    std::uint64_t capacity = c.Capacity(made);
    Bytes control(capacity + 1);
    std::size_t consumed = 0, produced = 0;
    bool reachedEnd = test::LiblzmaDecode(made.stream.data(), made.stream.size(), control.data(), control.size(),
                                          static_cast<std::uint32_t>(std::max<std::uint64_t>(capacity, 4096)),
                                          &consumed, &produced);
    bool controlOk = reachedEnd && consumed == made.stream.size() && produced <= capacity;
    test::Outcome outcome = test::RunLzma2(made.stream, capacity);
    EXPECT_EQ(controlOk, outcome.ok) << c.name;
    if (controlOk && outcome.ok) {
      ASSERT_EQ(produced, outcome.produced) << c.name;
      EXPECT_TRUE(std::equal(control.begin(), control.begin() + static_cast<std::ptrdiff_t>(produced),
                             outcome.output.begin()))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace quillmar

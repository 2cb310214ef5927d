// Decoding speed of InflateRaw beside zlib and libdeflate on the same zlib stream, each into a
// preallocated buffer of the raw size. Usage: quillmar-inflate-bench CORPUS.zlib [benchmark flags]
// After the benchmarks it prints, one per line, the best MB/s (10^6 bytes of output per second)
// of each decoder, the ratios of InflateRaw to the other two, the GB/s of one Adler-32 pass over
// the decoded bytes, and what the check costs as a share of InflateRaw's time: folded in block
// by block (as the bootstrap does it) and as a separate pass.
// With --paired=N instead: N rounds of one InflateRaw decode and one libdeflate decode back to
// back (which goes first alternates), and the median over the rounds of each round's ratio,
// which a machine whose speed drifts from minute to minute moves far less than a ratio of bests.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inflate/adler32.h"
#include "inflate/inflate.h"
#include "inflate/reference/inflate_reference.h"

namespace {

std::vector<std::uint8_t> g_stream;        // the whole zlib stream
std::vector<std::uint8_t> g_expected;      // the raw data, as zlib decodes it
std::vector<std::uint8_t> g_output;        // the preallocated output buffer
double g_bestSeconds[6] = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9};  // per decoder, the fastest whole decode

// The decoders; the Adler-32 as one pass over the decoded bytes; and InflateRaw with the
// checksum folded in block by block, as the bootstrap decodes the package.
enum Decoder { kInflateRaw, kZlib, kLibdeflate, kReference, kAdler32, kInflateChecked };
std::uint32_t g_expectedAdler = 0;  // zlib's adler32 of the raw data

__attribute__((noinline)) bool DecodeOnce(Decoder decoder) {
  const std::uint8_t* deflate = g_stream.data() + 2;
  std::size_t deflateLength = g_stream.size() - 6;
  switch (decoder) {
    case kInflateRaw:
    case kReference: {
      std::uint64_t produced = 0;
      auto inflate = decoder == kInflateRaw ? quillmar::InflateRaw : quillmar::InflateRawReference;
      return inflate(deflate, deflateLength, g_output.data(), g_output.size(), &produced) && produced == g_output.size();
    }
    case kZlib: {
      z_stream z{};
      inflateInit2(&z, -15);
      z.next_in = const_cast<Bytef*>(deflate);
      z.avail_in = static_cast<uInt>(deflateLength);
      z.next_out = g_output.data();
      z.avail_out = static_cast<uInt>(g_output.size());
      int result = inflate(&z, Z_FINISH);
      inflateEnd(&z);
      return result == Z_STREAM_END && z.total_out == g_output.size();
    }
    case kInflateChecked: {
      std::uint64_t produced = 0;
      std::uint32_t adler = quillmar::kAdler32Start;
      return quillmar::InflateRawWithAdler32(deflate, deflateLength, g_output.data(), g_output.size(), &produced,
                                             &adler) &&
             produced == g_output.size() && adler == g_expectedAdler;
    }
    case kAdler32:
      return quillmar::Adler32(quillmar::kAdler32Start, g_output.data(), g_output.size()) == g_expectedAdler;
    case kLibdeflate: {
      static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
      std::size_t produced = 0;
      return libdeflate_deflate_decompress(decompressor, deflate, deflateLength, g_output.data(), g_output.size(),
                                           &produced) == LIBDEFLATE_SUCCESS &&
             produced == g_output.size();
    }
  }
  return false;
}

void BM_Decode(benchmark::State& state, Decoder decoder) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    bool ok = DecodeOnce(decoder);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("decode failed");
      break;
    }
    g_bestSeconds[decoder] = std::min(g_bestSeconds[decoder], seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_output.size()));
  if (std::memcmp(g_output.data(), g_expected.data(), g_output.size()) != 0) state.SkipWithError("wrong bytes");
}

// Seconds of one decode; a negative figure when it failed or gave other bytes.
double TimeOneDecode(Decoder decoder) {
  auto start = std::chrono::steady_clock::now();
  bool ok = DecodeOnce(decoder);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ok && std::memcmp(g_output.data(), g_expected.data(), g_output.size()) == 0 ? seconds : -1;
}

// The median over `rounds` rounds of libdeflate's seconds over InflateRaw's in the same round.
int RunPaired(int rounds) {
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    double ours, theirs;
    if (round % 2 == 0) {
      ours = TimeOneDecode(kInflateRaw);
      theirs = TimeOneDecode(kLibdeflate);
    } else {
      theirs = TimeOneDecode(kLibdeflate);
      ours = TimeOneDecode(kInflateRaw);
    }
    if (ours < 0 || theirs < 0) {
      std::fprintf(stderr, "a paired decode failed\n");
      return 1;
    }
    ratios.push_back(theirs / ours);
  }
  std::sort(ratios.begin(), ratios.end());
  double median = rounds % 2 == 1 ? ratios[rounds / 2] : (ratios[rounds / 2 - 1] + ratios[rounds / 2]) / 2;
  std::printf("ratio_vs_libdeflate_paired %.3f\n", median);
  std::printf("ratio_vs_libdeflate_paired_range %.3f %.3f\n", ratios.front(), ratios.back());
  return 0;
}

double MegabytesPerSecond(Decoder decoder) { return static_cast<double>(g_output.size()) / 1e6 / g_bestSeconds[decoder]; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS.zlib [--reference | --once=NAME | --paired=N] [benchmark flags]\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  g_stream.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  bool withReference = false;
  const char* once = nullptr;  // --once=NAME: one decode by that decoder and nothing else
  int paired = 0;              // --paired=N: N paired rounds and nothing else
  std::vector<char*> args = {argv[0]};
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--reference") withReference = true;
    else if (arg.rfind("--once=", 0) == 0) once = argv[i] + 7;
    else if (arg.rfind("--paired=", 0) == 0) paired = std::max(1, std::atoi(argv[i] + 9));
    else args.push_back(argv[i]);
  }
  // The raw size: decode once with zlib into a growing buffer.
  {
    z_stream z{};
    inflateInit(&z);
    z.next_in = g_stream.data();
    z.avail_in = static_cast<uInt>(g_stream.size());
    std::vector<std::uint8_t> chunk(1 << 20);
    int result = Z_OK;
    while (result == Z_OK) {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      result = inflate(&z, Z_NO_FLUSH);
      g_expected.insert(g_expected.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END) {
      std::fprintf(stderr, "%s is not a zlib stream\n", argv[1]);
      return 1;
    }
  }
  g_output.assign(g_expected.size(), 0);
  g_expectedAdler = static_cast<std::uint32_t>(adler32_z(adler32_z(0, nullptr, 0), g_expected.data(), g_expected.size()));
  if (once != nullptr) {
    // For instruction counting: the decode is DecodeOnce, the rest is set-up.
    const std::string name = once;
    Decoder decoder = name == "zlib"         ? kZlib
                      : name == "libdeflate" ? kLibdeflate
                      : name == "reference"  ? kReference
                      : name == "checked"    ? kInflateChecked
                                             : kInflateRaw;
    bool ok = DecodeOnce(decoder) && std::memcmp(g_output.data(), g_expected.data(), g_output.size()) == 0;
    std::printf("%s %s\n", once, ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
  }
  if (paired > 0) return RunPaired(paired);
  std::printf("corpus: %zu compressed bytes, %zu raw bytes\n", g_stream.size(), g_expected.size());

  benchmark::RegisterBenchmark("InflateRaw", BM_Decode, kInflateRaw)->Unit(benchmark::kMillisecond)->MinTime(3);
  benchmark::RegisterBenchmark("InflateRawWithAdler32", BM_Decode, kInflateChecked)->Unit(benchmark::kMillisecond)->MinTime(3);
  benchmark::RegisterBenchmark("zlib", BM_Decode, kZlib)->Unit(benchmark::kMillisecond)->MinTime(3);
  benchmark::RegisterBenchmark("libdeflate", BM_Decode, kLibdeflate)->Unit(benchmark::kMillisecond)->MinTime(3);
  // Over the output buffer after the decoders wrote it, as in the bootstrap.
  benchmark::RegisterBenchmark("Adler32", BM_Decode, kAdler32)->Unit(benchmark::kMillisecond)->MinTime(1);
  if (withReference) {
    benchmark::RegisterBenchmark("InflateRawReference", BM_Decode, kReference)->Unit(benchmark::kMillisecond)->MinTime(3);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("inflate_mb_s %.1f\n", MegabytesPerSecond(kInflateRaw));
  std::printf("zlib_mb_s %.1f\n", MegabytesPerSecond(kZlib));
  std::printf("libdeflate_mb_s %.1f\n", MegabytesPerSecond(kLibdeflate));
  std::printf("checked_mb_s %.1f\n", MegabytesPerSecond(kInflateChecked));
  if (withReference) std::printf("reference_mb_s %.1f\n", MegabytesPerSecond(kReference));
  std::printf("ratio_vs_zlib %.3f\n", MegabytesPerSecond(kInflateRaw) / MegabytesPerSecond(kZlib));
  std::printf("ratio_vs_libdeflate %.3f\n", MegabytesPerSecond(kInflateRaw) / MegabytesPerSecond(kLibdeflate));
  std::printf("adler32_gb_s %.2f\n", MegabytesPerSecond(kAdler32) / 1000);
  // What the check adds to the decode: the checked decode against the plain one.
  std::printf("adler32_share_of_decode %.4f\n",
              (g_bestSeconds[kInflateChecked] - g_bestSeconds[kInflateRaw]) / g_bestSeconds[kInflateRaw]);
  std::printf("adler32_separate_pass_share %.4f\n", g_bestSeconds[kAdler32] / g_bestSeconds[kInflateRaw]);
  return 0;
}

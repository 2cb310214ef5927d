// Decoding speed of Lzma2DecodeRaw beside liblzma's raw LZMA2 decoder on one raw LZMA2
// stream, each into a preallocated buffer of the raw size, on one thread.
// Usage: quillmar-lzma-bench CORPUS.lzma2 [--paired=N] [--dict=BYTES] [--once=NAME]
// N rounds (default 11) of one decode each, back to back, which of the two goes first
// alternating; then, one per line: the best MB/s (10^6 bytes of output per second) of each
// decoder, and the median over the rounds of each round's ratio (liblzma's seconds over ours)
// with the lowest and highest of them. A machine whose speed drifts from minute to minute moves
// the ratio of neighbours far less than a ratio of bests.
// liblzma decodes with a dictionary of --dict bytes (default 8 MiB, what the corpus was made
// with), as a decoder that reads the container's header would; ours needs none, since its
// output is its dictionary. --once=NAME (ours or liblzma) decodes once, for instruction counts.
#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lzma/lzma2_decoder.h"

namespace {

std::vector<std::uint8_t> g_stream;    // the raw LZMA2 stream
std::vector<std::uint8_t> g_expected;  // the raw data, as liblzma decodes it
std::vector<std::uint8_t> g_output;    // the preallocated output buffer
std::uint32_t g_dictSize = 8u << 20;   // liblzma's dictionary

enum Decoder { kOurs, kLiblzma };

// liblzma's raw LZMA2 decoder, set up, run over the whole stream and ended, into `output`.
bool LiblzmaDecode(std::uint8_t* output, std::size_t capacity, std::size_t* produced) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  options.dict_size = g_dictSize;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&strm, filters) != LZMA_OK) return false;
  strm.next_in = g_stream.data();
  strm.avail_in = g_stream.size();
  strm.next_out = output;
  strm.avail_out = capacity;
  lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  *produced = capacity - strm.avail_out;
  lzma_end(&strm);
  return ret == LZMA_STREAM_END;
}

__attribute__((noinline)) bool DecodeOnce(Decoder decoder) {
  if (decoder == kOurs) {
    std::uint64_t produced = 0;
    return quillmar::Lzma2DecodeRaw(g_stream.data(), g_stream.size(), g_output.data(), g_output.size(), &produced) &&
           produced == g_output.size();
  }
  std::size_t produced = 0;
  return LiblzmaDecode(g_output.data(), g_output.size(), &produced) && produced == g_output.size();
}

// Seconds of one decode; a negative figure when it failed or gave other bytes.
double TimeOneDecode(Decoder decoder) {
  std::memset(g_output.data(), 0, g_output.size());  // every decode writes pages already there
  auto start = std::chrono::steady_clock::now();
  bool ok = DecodeOnce(decoder);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ok && std::memcmp(g_output.data(), g_expected.data(), g_output.size()) == 0 ? seconds : -1;
}

int RunPaired(int rounds) {
  std::vector<double> ratios;
  double bestOurs = 1e9, bestTheirs = 1e9;
  for (int round = 0; round < rounds; ++round) {
    double ours, theirs;
    if (round % 2 == 0) {
      ours = TimeOneDecode(kOurs);
      theirs = TimeOneDecode(kLiblzma);
    } else {
      theirs = TimeOneDecode(kLiblzma);
      ours = TimeOneDecode(kOurs);
    }
    if (ours < 0 || theirs < 0) {
      std::fprintf(stderr, "a paired decode failed (%s)\n", ours < 0 ? "ours" : "liblzma");
      return 1;
    }
    std::fprintf(stderr, "round %d: ours %.3f s, liblzma %.3f s, ratio %.3f\n", round + 1, ours, theirs, theirs / ours);
    bestOurs = std::min(bestOurs, ours);
    bestTheirs = std::min(bestTheirs, theirs);
    ratios.push_back(theirs / ours);
  }
  std::sort(ratios.begin(), ratios.end());
  double median = rounds % 2 == 1 ? ratios[rounds / 2] : (ratios[rounds / 2 - 1] + ratios[rounds / 2]) / 2;
  double megabytes = static_cast<double>(g_output.size()) / 1e6;
  std::printf("lzma_mb_s %.1f\n", megabytes / bestOurs);
  std::printf("liblzma_mb_s %.1f\n", megabytes / bestTheirs);
  std::printf("ratio_lzma_vs_liblzma %.3f\n", median);
  std::printf("ratio_lzma_vs_liblzma_range %.3f %.3f\n", ratios.front(), ratios.back());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS.lzma2 [--paired=N] [--dict=BYTES] [--once=ours|liblzma]\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  g_stream.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  int rounds = 11;
  const char* once = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--paired=", 0) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    else if (arg.rfind("--dict=", 0) == 0) g_dictSize = static_cast<std::uint32_t>(std::strtoul(argv[i] + 7, nullptr, 10));
    else if (arg.rfind("--once=", 0) == 0) once = argv[i] + 7;
    else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  // The raw size and bytes: liblzma into a buffer that grows until the stream fits.
  for (std::size_t capacity = g_stream.size() * 4 + 4096;; capacity *= 2) {
    g_expected.assign(capacity + 1, 0);
    std::size_t produced = 0;
    bool ok = LiblzmaDecode(g_expected.data(), g_expected.size(), &produced);
    if (ok) {
      g_expected.resize(produced);
      break;
    }
    if (produced <= capacity) {
      std::fprintf(stderr, "%s is not a raw LZMA2 stream that liblzma decodes\n", argv[1]);
      return 1;
    }
  }
  g_output.assign(g_expected.size(), 0);
  if (once != nullptr) {
    // For instruction counting: the decode is DecodeOnce, the rest is set-up.
    bool ok = DecodeOnce(std::string(once) == "liblzma" ? kLiblzma : kOurs) &&
              std::memcmp(g_output.data(), g_expected.data(), g_output.size()) == 0;
    std::printf("%s %s\n", once, ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
  }
  std::printf("corpus: %zu compressed bytes, %zu raw bytes\n", g_stream.size(), g_expected.size());
  return RunPaired(rounds);
}

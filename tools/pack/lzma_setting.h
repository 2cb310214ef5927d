// The LZMA2 encoder setting of one package, chosen by trial: a few slices of the tree's files
// encoded quickly under each candidate, and the candidate that gives the fewest bytes taken for
// every piece. The branch filter helps most executables and costs a little where the same code
// stands at many places (its calls' absolute targets then differ) or on other data; the
// literal and position bits suit text (lc 3, pb 2) or code of unaligned instructions (lc 1,
// pb 0). On the trees measured (bench/README.md) the samples ranked the candidates as the
// whole trees do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/host/tree_file.h"
#include "tools/pack/lzma_piece.h"
#include "tools/tree/runtime_tree.h"

namespace quillmar {

constexpr std::size_t kLzma2Samples = 16;              // slices taken from the tree's files
constexpr std::size_t kLzma2SampleSize = 1u << 20;     // bytes per slice, at most
constexpr std::uint64_t kBestLzma2Dictionary = 192ull << 20;  // --best: the dictionary reaches this far back

// The candidates in the order a tie is settled: today's setting (filter, lc 3, lp 0, pb 2) first.
std::vector<Lzma2Setting> Lzma2Candidates();

// kLzma2Samples slices of up to kLzma2SampleSize bytes each, spread evenly over the bytes of the
// tree's regular files (those stored as links left out), each read from where it starts on (a
// short file gives a short slice). `openEntry` is read through `openFile`, which is open already.
// False with `error` set ("\"NAME\": reason") when a file cannot be opened or read.
bool ReadLzma2Samples(const RuntimeTree& tree, const TreeEntry* openEntry, const TreeFile& openFile,
                      std::vector<std::vector<std::uint8_t>>* samples, std::string* error);

// The candidate under which the samples take the fewest bytes (Lzma2TrialSize), tried on up to
// `threads` threads; the same for any thread count. The first candidate when there are no samples.
Lzma2Setting ChooseLzma2Setting(const std::vector<std::vector<std::uint8_t>>& samples, unsigned threads);

}  // namespace quillmar

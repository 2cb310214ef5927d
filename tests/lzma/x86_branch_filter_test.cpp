// The x86 branch filter against liblzma's: data filtered by liblzma's BCJ x86 encoder (inside a
// raw [x86, LZMA2] chain, start offset 0) and decoded by LZMA2 alone come back to the original
// through X86BranchDecode, for real x86 code, for data dense in E8/E9 opcodes of every kind, and
// for data without any.
#include <gtest/gtest.h>
#include <lzma.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lzma/x86_branch_filter.h"

namespace quillmar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// liblzma's filtered bytes of `data`: [x86, LZMA2] encoded, then LZMA2 alone decoded.
Bytes FilteredByLiblzma(const Bytes& data) {
  lzma_options_lzma lzma2;
  lzma_lzma_preset(&lzma2, 1);
  lzma_options_bcj bcj{};
  bcj.start_offset = 0;
  const lzma_filter both[] = {{LZMA_FILTER_X86, &bcj}, {LZMA_FILTER_LZMA2, &lzma2}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes encoded(data.size() + data.size() / 8 + 1024);
  std::size_t written = 0;
  EXPECT_EQ(lzma_raw_buffer_encode(both, nullptr, data.data(), data.size(), encoded.data(), &written, encoded.size()),
            LZMA_OK);
  const lzma_filter alone[] = {{LZMA_FILTER_LZMA2, &lzma2}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes filtered(data.size() + 1);  // never empty: liblzma takes no null buffer
  std::size_t in = 0;
  std::size_t out = 0;
  EXPECT_EQ(lzma_raw_buffer_decode(alone, nullptr, encoded.data(), &in, written, filtered.data(), &out, filtered.size()),
            LZMA_OK);
  filtered.resize(out);
  return filtered;
}

Bytes Program() {
  std::ifstream file("/proc/self/exe", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Opcodes packed close together with displacements near and far, so that every state of the
// filter's memory of the last 5 bytes comes up.
Bytes DenseOpcodes() {
  Bytes data;
  std::uint32_t seed = 3;
  while (data.size() < 300000) {
    seed = seed * 1103515245 + 12345;
    const std::uint32_t choice = seed >> 24;
    if (choice < 96) {
      data.push_back(choice & 1 ? 0xE8 : 0xE9);
    } else if (choice < 160) {
      data.push_back(choice & 1 ? 0x00 : 0xFF);
    } else {
      data.push_back(static_cast<std::uint8_t>(seed >> 8));
    }
  }
  return data;
}

TEST(X86BranchFilter, UndoesLiblzmasFilter) {
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"this program's own code", Program()},
      {"dense opcodes", DenseOpcodes()},
      {"text without opcodes", Bytes(100000, 'a')},
      {"shorter than an instruction", Bytes{0xE8, 0x00, 0x00, 0x00}},
      {"one instruction", Bytes{0xE8, 0x10, 0x00, 0x00, 0x00}},
      {"empty", Bytes()},
  };
  for (const auto& c : cases) {
    Bytes filtered = FilteredByLiblzma(c.data);
    ASSERT_EQ(filtered.size(), c.data.size()) << c.name;
    if (c.data.size() > 1000 && c.data[0] != 'a') {
      EXPECT_NE(filtered, c.data) << c.name << ": the filter changed nothing to undo";
    }
    X86BranchDecode(filtered.data(), filtered.size());
    EXPECT_TRUE(filtered == c.data) << c.name;
  }
}

}  // namespace
}  // namespace quillmar

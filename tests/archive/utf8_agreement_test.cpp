// The POSIX layer's UTF-8 decoder against the system converter that it stands in for: every
// sequence of one to four bytes drawn from the bytes where the rules change must convert alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/posix_path.h"

namespace quillmar {
namespace {

TEST(Utf8Agreement, PosixDecoderMatchesTheSystemConverter) {
  const unsigned char interesting[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                       0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1,
                                       0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFE, 0xFF};
  const int count = sizeof(interesting);
  long compared = 0;
  int mismatches = 0;
  for (int length = 1; length <= 4; ++length) {
    long combinations = 1;
    for (int k = 0; k < length; ++k) combinations *= count;
    for (long index = 0; index < combinations; ++index) {
      std::string bytes;
      for (long rest = index, k = 0; k < length; ++k, rest /= count) bytes += static_cast<char>(interesting[rest % count]);
      wchar_t out[16];
      int units = MultiByteToWideChar(CP_UTF8, 0, bytes.c_str(), -1, out, 16);
      // Some converters let a sequence cut short by the end of the text swallow the terminator;
      // such results say nothing about how a sequence decodes.
      if (units <= 0 || out[units - 1] != L'\0') continue;
      WideString system(reinterpret_cast<const char16_t*>(out), static_cast<size_t>(units - 1));
      ++compared;
      if (system != Utf8ToUtf16(bytes) && ++mismatches <= 10) {
        std::string hex;
        for (unsigned char b : bytes) hex += " " + std::to_string(b);
        ADD_FAILURE() << "bytes" << hex << " convert differently";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(compared, 100000);
}

}  // namespace
}  // namespace quillmar

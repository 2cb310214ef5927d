// The x86 branch filter of LZMA2 packages: in x86 code the 32-bit displacement of a near CALL
// (E8) or JMP (E9) is relative to the instruction, so calls of one function from many places
// all differ; the packer makes them absolute before compressing (the BCJ x86 filter of the .xz
// format, with the start offset 0), which lets the compressor find them repeated, and the
// bootstrap turns them back here after decoding. Data that is no x86 code passes with at most
// a few bytes changed and changed back.
#pragma once

#include <cstdint>

namespace quillmar {

// Undoes the filter in place over data[0 .. size), which the packer filtered as one run from
// position 0. No heap, no global state; the last 4 bytes are never changed.
void X86BranchDecode(std::uint8_t* data, std::uint64_t size);

}  // namespace quillmar

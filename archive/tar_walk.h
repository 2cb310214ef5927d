// The walk over a tar archive in memory: every header checked, extended headers (GNU long
// names and link names, pax records) applied to the entry they describe, each member delivered
// once, a hard link with the data of the file it names.
#pragma once

#include <cstdint>
#include <string>

namespace quillmar {

// One member of the archive as the walk delivers it.
struct TarMember {
  std::string name;           // UTF-8 member name as stored, a long name or pax path applied
  char typeflag;              // the header's type; a regular entry whose name ends in '/' is a directory
  std::string linkName;       // UTF-8 link target as stored, a long link name or pax linkpath applied
  const std::uint8_t* data;   // its data inside the archive; a hard link's: those of the file it names
  std::uint32_t size;         // data bytes, a pax size applied; a hard link's: the named file's
  std::uint64_t next;         // offset of the header that follows it
};

// Called for each member in order; returning false stops the walk, which then fails.
using TarMemberVisitor = bool (*)(const TarMember& member, void* context);

// Walks buffer[0 .. length) up to its end marker (a header whose name begins with NUL) or its
// last whole block. Fails on a header whose checksum does not match, a size field that is not
// well-formed octal (unless a pax size stands for it), data that runs past the buffer, an
// extended header that is too large or malformed, a sparse file, a regular member or hard link
// with data whose name (after long names and pax paths) is empty or ".", a hard link that does
// not name an earlier regular member (FindLinkTarget: by placed name, the last member delivered
// under it; not a directory, not a link, not a name the name rules refuse), or a visitor that
// says stop. Pax global headers ('g') are stepped over. A hard link carries no data, as tar
// reads it: the header after it follows at once whatever its size field says, and data that a
// pax size counts for it are stepped over.
bool WalkTar(const std::uint8_t* buffer, std::uint64_t length, TarMemberVisitor visit, void* context);

}  // namespace quillmar

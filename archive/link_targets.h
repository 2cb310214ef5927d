// What a hard link member may name: the members the walk has delivered before it, each placed
// name with the last member written under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform_types.h"

namespace quillmar {

// The last member delivered under one placed name.
struct LinkTarget {
  WideString name;            // the converted member name, trailing separators left out; empty: a free slot
  std::uint64_t key;          // a 64-bit hash of `name`
  bool regular;               // it is a regular file (not a directory, a link or another type)
  const std::uint8_t* data;   // a regular file's data inside the archive
  std::uint32_t size;         // its length
};

// The members by placed name, as an open-addressing table.
struct LinkTargets {
  std::vector<LinkTarget> slots;  // a power of two long (or empty), at most half of them used
  std::size_t used = 0;           // slots that hold a name
};

// Notes the member just delivered under `memberName` (UTF-8 as stored, converted as the
// extractor places it): later links to that name find it, whatever was there before. Names the
// extractor passes over (empty or ".") are not noted.
void NoteLinkTarget(LinkTargets* targets, const std::string& memberName, bool regular, const std::uint8_t* data,
                    std::uint32_t size);

// The file a hard link names: `linkName` (UTF-8 as stored) must pass the member name rules and
// name a member noted before whose last one is a regular file; then *data and *size are that
// file's. False otherwise (nothing of that name before, a directory, a link, another type, a
// name ending in a separator).
bool FindLinkTarget(const LinkTargets& targets, const std::string& linkName, const std::uint8_t** data,
                    std::uint32_t* size);

}  // namespace quillmar

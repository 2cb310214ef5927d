#include "tools/tree/identical_files.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "tools/host/tree_file.h"
#include "tools/tree/name_display.h"
#include "tools/tree/tar_writer.h"

namespace quillmar {
namespace {

constexpr std::size_t kReadSize = 1 << 20;  // bytes read from a file at a time

// One file opened for the comparison, read in order from its start.
struct OpenedFile {
  HeldTreeFile held;
  std::uint64_t offset = 0;
};

// Why a file cannot be compared, as a refusal line.
std::string Unreadable(const TreeEntry& entry, const std::string& why) {
  return QuotedName(entry.memberName) + ": " + why +
         " (read to compare it with the files of its size); make it readable for the packer";
}

// Opens the entry's file as the packer opens every tree file; false with `error` set.
bool Open(const TreeEntry& entry, OpenedFile* file, std::string* error) {
  std::string why;
  if (OpenTreeFile(entry.source, entry.identity, entry.size, &file->held.file, &why)) return true;
  *error = Unreadable(entry, why);
  return false;
}

// The next `size` bytes of the file (it must still have them), into `out`.
bool ReadNext(const TreeEntry& entry, OpenedFile* file, std::uint8_t* out, std::size_t size, std::string* error) {
  std::size_t done = 0;
  while (done < size) {
    std::string why;
    const std::int64_t got = ReadTreeFile(file->held.file, file->offset, out + done, size - done, &why);
    if (got <= 0) {
      *error = Unreadable(entry, got < 0 ? why : "changed size since it was listed (listed with " +
                                                    std::to_string(entry.size) + " bytes)");
      return false;
    }
    done += static_cast<std::size_t>(got);
    file->offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

// The digest of the entry's whole file.
bool DigestOf(const TreeEntry& entry, std::vector<std::uint8_t>* buffer, std::uint64_t* digest, std::string* error) {
  OpenedFile file;
  if (!Open(entry, &file, error)) return false;
  *digest = kEmptyContentDigest;
  while (file.offset < entry.size) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, entry.size - file.offset));
    if (!ReadNext(entry, &file, buffer->data(), step, error)) return false;
    *digest = ExtendContentDigest(*digest, buffer->data(), step);
  }
  return true;
}

// Whether two files of one size hold the same bytes; false with `error` set when one cannot be read.
bool SameBytes(const TreeEntry& a, const TreeEntry& b, std::vector<std::uint8_t>* buffers, bool* same, std::string* error) {
  OpenedFile first, second;
  if (!Open(a, &first, error)) return false;
  if (!Open(b, &second, error)) return false;
  *same = true;
  while (*same && first.offset < a.size) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, a.size - first.offset));
    if (!ReadNext(a, &first, buffers->data(), step, error)) return false;
    if (!ReadNext(b, &second, buffers->data() + kReadSize, step, error)) return false;
    *same = std::memcmp(buffers->data(), buffers->data() + kReadSize, step) == 0;
  }
  return true;
}

}  // namespace

std::uint64_t ExtendContentDigest(std::uint64_t digest, const std::uint8_t* data, std::size_t size) {
  const uLong crc = crc32_z(static_cast<uLong>(digest >> 32), data, size);
  const uLong adler = adler32_z(static_cast<uLong>(digest & 0xFFFFFFFFu), data, size);
  return static_cast<std::uint64_t>(crc) << 32 | adler;
}

bool StoreIdenticalFilesOnce(RuntimeTree* tree, std::vector<std::string>* refusals) {
  std::vector<TreeEntry>& entries = tree->entries;
  std::map<std::uint64_t, std::vector<std::size_t>> bySize;  // files with data, in archive order
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].isDirectory && entries[i].size > 0) bySize[entries[i].size].push_back(i);
  }
  const std::size_t refusedBefore = refusals->size();
  std::vector<std::uint8_t> buffers(2 * kReadSize);
  std::vector<std::pair<std::size_t, std::size_t>> links;  // (file, the earlier file it links to)
  for (const auto& [size, files] : bySize) {
    if (files.size() < 2) continue;
    std::vector<std::size_t> firsts;  // files of this size whose bytes no earlier one holds
    for (const std::size_t file : files) {
      std::string why;
      TreeEntry& entry = entries[file];
      if (!DigestOf(entry, &buffers, &entry.digest, &why)) {
        refusals->push_back(why);
        continue;
      }
      bool linked = false;
      for (const std::size_t first : firsts) {
        const TreeEntry& earlier = entries[first];
        if (earlier.digest != entry.digest) continue;
        bool same = entry.identity.known && earlier.identity == entry.identity;
        if (!same && !SameBytes(earlier, entry, &buffers, &same, &why)) {
          refusals->push_back(why);
          linked = true;  // nothing more to do for it
          break;
        }
        if (same) {
          links.emplace_back(file, first);
          linked = true;
          break;
        }
      }
      if (!linked) firsts.push_back(file);
    }
  }
  if (refusals->size() != refusedBefore) return false;
  for (const auto& [file, first] : links) {
    TreeEntry& entry = entries[file];
    entry.linkName = entries[first].memberName;
    entries[first].hasCopies = true;
    tree->archiveSize -= TarMemberSpan(entry.memberName, entry.size);
    tree->archiveSize += TarMemberSpan(entry.memberName, 0, entry.linkName);
    ++tree->linkCount;
  }
  return true;
}

}  // namespace quillmar

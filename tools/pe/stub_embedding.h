// Puts the package into a copy of the bootstrap stub: resource RT_RCDATA 101 is added or
// replaced, every other resource is kept, and the headers are made to match.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/pe/sha256.h"

namespace quillmar {

struct EmbedOptions {
  std::string executionLevel;  // the level the manifest is to request ("requireAdministrator", ...); empty: the stub's own
  std::vector<std::uint8_t> icon;  // an .ico file to replace icon group 1 with; empty: the stub's own
  std::vector<std::pair<std::string, std::u16string>> versionStrings;  // version resource strings to set
  std::vector<std::string> versionStringsRemoved;  // version resource strings to remove
  int versionLanguage = -1;          // LANGID for the version resource's string table; -1: the stub's
  std::string manifestDescription;   // the manifest's <description>, XML-escaped; empty: the stub's
  std::string manifestAssemblyName;  // the manifest's assemblyIdentity name; empty: the stub's
  std::string manifestAssemblyVersion;  // the manifest's assemblyIdentity version; empty: the stub's
  // Further RT_RCDATA resources (id, bytes), language neutral, in place of any of those ids.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> dataResources;
};

// The packed exe and what the caller should tell the user about it.
struct EmbedResult {
  std::vector<std::uint8_t> image;  // the complete exe file
  std::vector<std::string> notes;   // things that were dropped or changed besides the package
};

// Whether `stub` is a bootstrap stub of ours that packing can use: a PE image for x64, of the
// GUI subsystem, whose application manifest names the bootstrap's assembly, sealed as its
// build seals it: its PE CheckSum set and matching its bytes, so that a stub damaged since is
// refused. False with `error` saying which of these it is not.
bool CheckBootstrapStub(const std::vector<std::uint8_t>& stub, std::string* error);

// The packed exe without the package's bytes, for writing a large package straight to the file:
// `held` is the file with the package's `packageSize` bytes left out at `packageOffset`. Its
// setup record (setup_record.h) holds everything but the package digest, which SealLayout
// writes once the package's bytes are known, and then the CheckSum.
struct EmbedLayout {
  std::vector<std::uint8_t> held;        // the file's bytes before and after the package
  std::uint64_t packageOffset = 0;       // file offset of the package's first byte
  std::uint32_t packageSize = 0;         // its length
  std::size_t checksumOffset = 0;        // where the PE CheckSum field lies (in the headers)
  std::size_t recordOffset = 0;          // where the setup record lies in `held`
  std::vector<std::string> notes;        // as EmbedResult's
};

// EmbedPackage's work for a package of `packageSize` bytes that are not at hand. The offset of
// the package does not depend on its size.
bool LayOutPackage(const std::vector<std::uint8_t>& stub, std::uint32_t packageSize, const EmbedOptions& options,
                   EmbedLayout* layout, std::string* error);

// Completes `layout->held` for the package whose digest is `packageDigest` (PackageDigestOf)
// and whose bytes' PeChecksumWords at their offset are `packageChecksumWords`: the record's
// package digest, then the CheckSum.
void SealLayout(EmbedLayout* layout, const Sha256Digest& packageDigest, std::uint64_t packageChecksumWords);

// Builds the packed exe from the stub's bytes. The resource section is rebuilt at its place
// with the package as RT_RCDATA 101 and the setup record as RT_RCDATA 105 (language neutral;
// any earlier one of either in any language goes); discardable sections that follow it (base relocations, debugging information) are moved
// behind it; SizeOfImage,
// SizeOfInitializedData, the section entries, the resource and relocation data directories and
// the checksum are brought up to date. A certificate table (a signature, which the new content
// would break anyway) is dropped with a note; a COFF symbol table after the sections is carried
// along.
// False with `error` set when the stub cannot be edited faithfully: not a PE image, no resource
// section, a resource section followed by sections that are not discardable, other data after the last section, a
// result of 4 GiB or more, (with an execution level) no manifest to rewrite, (with an icon) an
// icon file that cannot be read, (with version strings) no version resource.
bool EmbedPackage(const std::vector<std::uint8_t>& stub, const std::vector<std::uint8_t>& package,
                  const EmbedOptions& options, EmbedResult* result, std::string* error);

}  // namespace quillmar

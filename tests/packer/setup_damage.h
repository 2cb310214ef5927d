// A packed setup and the places in it that a damage test hits: the headers, the stub's code and
// data, the resource section around the package, the package, the setup's record. The tables
// of the record tests (unsigned and signed) are built on these.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/packer/minimal_pe.h"
#include "tests/packer/temp_tree.h"
#include "tests/packer/test_exes.h"
#include "tools/cli/pack_command.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"

namespace quillmar::test {

// What the packer printed and returned.
struct PackerOutcome {
  int code;            // exit code
  std::string output;  // standard output
  std::string errors;  // standard error
};

inline PackerOutcome RunPacker(const std::vector<std::filesystem::path>& arguments) {
  std::vector<std::filesystem::path> argv = {"quillmar-pack"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const int code = RunPackCommand(argv);
  PackerOutcome outcome{code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  return outcome;
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// File offsets of the parts of a packed setup.
struct SetupPlaces {
  std::size_t timeDateStamp = 0;      // the COFF header's TimeDateStamp, which nothing reads at run time
  std::size_t checksum = 0;           // the PE CheckSum field
  std::size_t securityEntry = 0;      // the certificate-table entry (data directory 4)
  std::size_t code = 0;               // a byte inside .text
  std::size_t stubMagic = 0;          // the stub's own copy of the package magic "QMBK", outside the package
  std::size_t resourceDirectory = 0;  // the resource directory's TimeDateStamp (offset 4 of the section)
  std::size_t manifest = 0;           // a byte of the manifest resource
  std::size_t package = 0;            // the package's first byte
  std::size_t packageSize = 0;        // its length
  std::size_t chunkIndex = 0;         // the chunk index's first byte ("QMCI"), inside the package
  std::size_t record = 0;             // the record's first byte (RT_RCDATA 105); 0 when there is none
};

// Finds the data of resource (type, id) in `file` by its bytes; npos when it is not there.
inline std::size_t ResourceDataOffset(const std::vector<std::uint8_t>& file, std::uint32_t type, std::uint32_t id) {
  PeImage image;
  std::string error;
  std::vector<ResourceItem> items;
  if (!ParsePeImage(file, &image, &error) || !ReadResourceItems(file, image, &items, &error)) return std::string::npos;
  for (const ResourceItem& item : items) {
    if (item.type.name.empty() && item.type.id == type && item.name.name.empty() && item.name.id == id) {
      const auto at = std::search(file.begin(), file.end(), item.data.begin(), item.data.end());
      return at == file.end() ? std::string::npos : static_cast<std::size_t>(at - file.begin());
    }
  }
  return std::string::npos;
}

inline ::testing::AssertionResult FindSetupPlaces(const std::vector<std::uint8_t>& file, SetupPlaces* places) {
  PeImage image;
  std::string error;
  if (!ParsePeImage(file, &image, &error)) return ::testing::AssertionFailure() << error;
  places->timeDateStamp = image.coffHeaderOffset + 4;
  places->checksum = ChecksumOffset(image);
  places->securityEntry = image.dataDirectoryOffset + 8 * kDataDirectorySecurity;
  std::vector<ResourceItem> items;
  if (!ReadResourceItems(file, image, &items, &error)) return ::testing::AssertionFailure() << error;
  std::size_t resourceStart = 0;
  std::size_t resourceEnd = 0;
  for (const PeSection& section : image.sections) {
    if (section.name == ".text") places->code = section.pointerToRawData + section.sizeOfRawData / 2;
    if (section.name == ".rsrc") {
      resourceStart = section.pointerToRawData;
      resourceEnd = resourceStart + section.sizeOfRawData;
    }
  }
  places->resourceDirectory = resourceStart + 4;
  places->package = ResourceDataOffset(file, kResourceTypeRcData, kPackageResourceId);
  places->manifest = ResourceDataOffset(file, kResourceTypeManifest, 1) + 10;
  const std::size_t record = ResourceDataOffset(file, kResourceTypeRcData, kSetupRecordResourceId);
  places->record = record == std::string::npos ? 0 : record;
  if (places->code == 0 || places->package == std::string::npos || resourceEnd == 0) {
    return ::testing::AssertionFailure() << "the setup lacks .text, .rsrc or its package";
  }
  places->packageSize = ReadU32(file, places->package + 4) + 16;  // header and zlib stream; the chunk index follows
  places->chunkIndex = places->packageSize + places->package;
  places->packageSize += 12 + 4 * ReadU32(file, places->chunkIndex + 8);
  const std::string magic = "QMBK";
  for (auto at = file.begin(); (at = std::search(at, file.end(), magic.begin(), magic.end())) != file.end(); ++at) {
    const std::size_t offset = static_cast<std::size_t>(at - file.begin());
    if (offset < resourceStart || offset >= resourceEnd) {
      places->stubMagic = offset;
      break;
    }
  }
  if (places->stubMagic == 0) return ::testing::AssertionFailure() << "the stub holds no copy of the package magic";
  return ::testing::AssertionSuccess();
}

// Packs a tree whose package has several chunks (so it carries a chunk index) with the test
// stub into `setup`.
inline ::testing::AssertionResult PackChunkedSetup(const TempTree& tree, const std::filesystem::path& setup) {
  tree.Write("runtime/QuillmarInstaller.exe", MinimalPe());
  std::string data(2500000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  tree.Write("runtime/data/large.bin", data);
  const PackerOutcome packed = RunPacker({tree.At("runtime"), "-o", setup, "--stub", QUILLMAR_TEST_STUB, "--quiet"});
  if (packed.code != 0) return ::testing::AssertionFailure() << "packing failed: " << packed.errors;
  return ::testing::AssertionSuccess();
}

// One damage to a setup and the clause of the refusal it gets.
struct SetupDamage {
  const char* label;                                                     // test name
  void (*apply)(std::vector<std::uint8_t>* file, const SetupPlaces& at);  // the damage
  const char* reason;                                                    // a part of the refusal
  bool advised = true;                                                   // the refusal says to pack the setup again
};

inline void Flip(std::vector<std::uint8_t>* file, std::size_t offset) { (*file)[offset] ^= 0x5A; }

// A clause of each refusal, as the packer words it.
constexpr char kOutsideDiffers[] = "its bytes outside the package differ from the ones its packer wrote";
constexpr char kPackageDiffers[] = "its package differs from the one its packer wrote";
constexpr char kChecksumDiffers[] = "does not match its bytes";
constexpr char kDamagedRecord[] = "its record (resource RT_RCDATA 105) is damaged";
constexpr char kUnknownRecord[] = "which this packer does not know";
constexpr char kShorter[] = "it is shorter than its packer wrote it";
constexpr char kCutShort[] = "lies outside the file";  // a setup cut short is no PE image any more
constexpr char kAppended[] = "that no certificate-table entry accounts for";
constexpr char kMisplacedCertificate[] = "its certificate-table entry (data directory 4) does not name a table";

// Damage that every setup, signed or not, must be refused for.
inline std::vector<SetupDamage> CommonSetupDamages() {
  return {
      {"HeaderTimeDateStamp", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.timeDateStamp); }, kOutsideDiffers},
      {"CheckSumField", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.checksum + 1); }, kChecksumDiffers},
      {"CodeByte", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.code); }, kOutsideDiffers},
      {"FourCodeBytes",
       [](std::vector<std::uint8_t>* f, const SetupPlaces& at) {
         for (std::size_t i = 0; i < 4; ++i) (*f)[at.code + i] = 0xCC;
       },
       kOutsideDiffers},
      {"StubsCopyOfThePackageMagic", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.stubMagic); },
       kOutsideDiffers},
      {"ResourceDirectory", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.resourceDirectory); },
       kOutsideDiffers},
      {"ManifestByte", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.manifest); }, kOutsideDiffers},
      // Bytes of the package that decoding never reads: the header's reserved word and the
      // chunk index (a damaged index only sends the decoding through one thread).
      {"PackageReservedWord", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.package + 12); }, kPackageDiffers},
      {"ChunkIndexOffset",
       [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.chunkIndex + 12); }, kPackageDiffers},
      {"DeflateData", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.package + at.packageSize / 2); },
       kPackageDiffers},
      {"RecordMagic", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.record); }, kDamagedRecord},
      {"RecordVersion", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.record + 4); }, kUnknownRecord},
      {"RecordLengthLonger",
       [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { WriteU32(f, at.record + 8, ReadU32(*f, at.record + 8) + 0x100000); },
       kShorter},
      {"RecordLength",
       [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { WriteU32(f, at.record + 8, ReadU32(*f, at.record + 8) - 512); },
       kOutsideDiffers},
      {"RecordSetupDigest", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.record + 40); }, kOutsideDiffers},
      {"RecordPackageDigest", [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { Flip(f, at.record + 70); },
       kPackageDiffers},
  };
}

}  // namespace quillmar::test

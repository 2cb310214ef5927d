// A packed setup vouched for as a whole: --verify, --list and --extract refuse a setup with any
// damaged byte, in its stub's headers, code or resources as much as in its package or its
// record, and say which part differs; a setup without a record is refused unless the caller
// accepts that only its package can be checked.
#include <gtest/gtest.h>

#include "tests/packer/setup_damage.h"

namespace quillmar {
namespace {

using test::PackerOutcome;
using test::RunPacker;
using test::SetupDamage;
using test::SetupPlaces;

class SetupRecordTest : public ::testing::TestWithParam<SetupDamage> {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempTree;
    const std::filesystem::path setup = tree_->At("Setup.exe");
    ASSERT_TRUE(test::PackChunkedSetup(*tree_, setup));
    setup_ = test::ReadBytes(setup);
    ASSERT_TRUE(test::FindSetupPlaces(setup_, &places_));
    ASSERT_NE(places_.record, 0u) << "the setup carries no record";
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }

  static TempTree* tree_;
  static std::vector<std::uint8_t> setup_;
  static SetupPlaces places_;
};

TempTree* SetupRecordTest::tree_ = nullptr;
std::vector<std::uint8_t> SetupRecordTest::setup_;
SetupPlaces SetupRecordTest::places_;

TEST_F(SetupRecordTest, SoundSetupPassesAndListsItsRecord) {
  const std::filesystem::path setup = tree_->At("Setup.exe");
  const PackerOutcome verify = RunPacker({"--verify", setup});
  EXPECT_EQ(verify.code, 0) << verify.errors;
  EXPECT_EQ(verify.output + verify.errors, "");
  const PackerOutcome list = RunPacker({"--list", setup});
  EXPECT_EQ(list.code, 0) << list.errors;
  for (const char* line : {"\nrecord: version 1\n", "\nsetup-digest: matches\n", "\npackage-digest: matches\n",
                           "\nsignature: none\n"}) {
    EXPECT_NE(list.output.find(line), std::string::npos) << line << list.output;
  }
}

TEST_P(SetupRecordTest, DamagedSetupIsRefusedByEveryInspection) {
  const SetupDamage& damage = GetParam();
  std::vector<std::uint8_t> file = setup_;
  damage.apply(&file, places_);
  ASSERT_NE(file, setup_);
  const std::filesystem::path damaged = tree_->At(std::string("damaged-") + damage.label + ".exe");
  test::WriteFileBytes(damaged, file);

  const PackerOutcome verify = RunPacker({"--verify", damaged});
  EXPECT_EQ(verify.code, 1);
  EXPECT_EQ(verify.output, "");
  EXPECT_NE(verify.errors.find(damaged.string() + ": "), std::string::npos) << verify.errors;
  EXPECT_NE(verify.errors.find(damage.reason), std::string::npos) << verify.errors;
  if (damage.advised) {
    EXPECT_NE(verify.errors.find("the setup again"), std::string::npos) << verify.errors;
  }

  const PackerOutcome list = RunPacker({"--list", damaged});
  EXPECT_EQ(list.code, 1);
  EXPECT_EQ(list.errors, verify.errors);

  const std::filesystem::path target = tree_->At(std::string("tree-") + damage.label);
  const PackerOutcome extract = RunPacker({"--extract", damaged, target});
  EXPECT_EQ(extract.code, 1);
  EXPECT_EQ(extract.errors, verify.errors);
  EXPECT_FALSE(std::filesystem::exists(target));
}

std::vector<SetupDamage> UnsignedDamages() {
  std::vector<SetupDamage> damages = test::CommonSetupDamages();
  damages.push_back({"AppendedByte", [](std::vector<std::uint8_t>* f, const SetupPlaces&) { f->push_back(0); }, test::kAppended});
  damages.push_back({"LastByteCut", [](std::vector<std::uint8_t>* f, const SetupPlaces&) { f->pop_back(); }, test::kCutShort, false});
  damages.push_back({"CertificateEntryWithoutTable",
                     [](std::vector<std::uint8_t>* f, const SetupPlaces& at) {
                       WriteU32(f, at.securityEntry, static_cast<std::uint32_t>(f->size()));
                       WriteU32(f, at.securityEntry + 4, 8);
                     },
                     test::kMisplacedCertificate});
  return damages;
}

INSTANTIATE_TEST_SUITE_P(Damage, SetupRecordTest, ::testing::ValuesIn(UnsignedDamages()),
                         [](const ::testing::TestParamInfo<SetupDamage>& info) { return std::string(info.param.label); });

// Renames the resource RT_RCDATA 105 to 106 (an id no setup uses) in `file`'s resource
// directory and puts the checksum right: a setup as a packer that wrote no record made it.
void DropRecord(std::vector<std::uint8_t>* file) {
  PeImage image;
  std::string error;
  ASSERT_TRUE(ParsePeImage(*file, &image, &error)) << error;
  std::size_t root = 0;
  for (const PeSection& section : image.sections) {
    if (section.name == ".rsrc") root = section.pointerToRawData;
  }
  ASSERT_NE(root, 0u);
  auto entries = [&](std::size_t directory) {
    std::vector<std::size_t> at;
    const std::size_t count = ReadU16(*file, directory + 12) + ReadU16(*file, directory + 14);
    for (std::size_t i = 0; i < count; ++i) at.push_back(directory + 16 + 8 * i);
    return at;
  };
  bool renamed = false;
  for (std::size_t type : entries(root)) {
    if (ReadU32(*file, type) != kResourceTypeRcData) continue;
    for (std::size_t name : entries(root + (ReadU32(*file, type + 4) & 0x7FFFFFFF))) {
      if (ReadU32(*file, name) == static_cast<std::uint32_t>(kSetupRecordResourceId)) {
        WriteU32(file, name, 106);
        renamed = true;
      }
    }
  }
  ASSERT_TRUE(renamed);
  WriteU32(file, ChecksumOffset(image), ComputePeChecksum(*file, ChecksumOffset(image)));
}

TEST_F(SetupRecordTest, SetupWithoutRecordIsRefusedUnlessAccepted) {
  std::vector<std::uint8_t> file = setup_;
  DropRecord(&file);
  const std::filesystem::path older = tree_->At("Older.exe");
  test::WriteFileBytes(older, file);

  const std::string refusal = older.string() + ": it carries no record of the bytes its packer wrote";
  for (const char* mode : {"--verify", "--list"}) {
    const PackerOutcome refused = RunPacker({mode, older});
    EXPECT_EQ(refused.code, 1) << mode;
    EXPECT_NE(refused.errors.find(refusal), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find("--allow-unrecorded"), std::string::npos) << refused.errors;
  }
  const PackerOutcome listed = RunPacker({"--list", older});
  EXPECT_NE(listed.output.find("\nrecord: none\n"), std::string::npos) << listed.output;

  const PackerOutcome accepted = RunPacker({"--verify", older, "--allow-unrecorded"});
  EXPECT_EQ(accepted.code, 0) << accepted.errors;
  EXPECT_EQ(accepted.errors, "");
  EXPECT_NE(accepted.output.find("note: " + older.string() + " carries no record"), std::string::npos) << accepted.output;
  const PackerOutcome quiet = RunPacker({"--verify", older, "--allow-unrecorded", "--quiet"});
  EXPECT_EQ(quiet.code, 0) << quiet.errors;
  EXPECT_EQ(quiet.output + quiet.errors, "");
  const PackerOutcome extracted = RunPacker({"--extract", older, tree_->At("older-tree"), "--allow-unrecorded"});
  EXPECT_EQ(extracted.code, 0) << extracted.errors;
  EXPECT_TRUE(std::filesystem::is_regular_file(tree_->At("older-tree/data/large.bin")));

  // A package file carries no record of its own: its package is all there is to check.
  const std::filesystem::path package = tree_->At("package.bin");
  const PackerOutcome packed = RunPacker({tree_->At("runtime"), "--package-only", package, "--quiet"});
  ASSERT_EQ(packed.code, 0) << packed.errors;
  EXPECT_EQ(RunPacker({"--verify", package}).code, 0);
}

}  // namespace
}  // namespace quillmar

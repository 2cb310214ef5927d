// A setup signed afterwards (osslsigncode with a certificate made for the test) still passes
// --verify: the signer changes only the CheckSum, the certificate-table entry and what it
// appends. Every damage of the signed setup is refused all the same, the signature's own bytes
// and entry included.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/packer/setup_damage.h"

namespace quillmar {
namespace {

using test::PackerOutcome;
using test::RunPacker;
using test::SetupDamage;
using test::SetupPlaces;

// Packs and signs a setup, then runs the packer on the signed file and on altered copies of it.
// SetUpTestSuite does the slow work and leaves its results in static members: the bytes in
// signed_, the offsets found in them in places_, the files under tree_. Googletest counts the
// TEST_F tests and the instantiated TEST_P tests as two suites, so this happens once for each, and
// TearDownTestSuite must leave tree_ ready to be made again. A missing signing tool fills
// missing_, and SetUp then skips every test.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

bool Succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class SetupSigningTest : public ::testing::TestWithParam<SetupDamage> {
 protected:
  static void SetUpTestSuite() {
    if (!Succeeds("command -v osslsigncode") || !Succeeds("command -v openssl")) {
      // Returning here leaves tree_ null, which TearDownTestSuite can delete without effect.
      missing_ = "osslsigncode or openssl is not installed (scripts/setup installs both)";
      return;
    }
    tree_ = new TempTree;
    const std::filesystem::path setup = tree_->At("Setup.exe");
    ASSERT_TRUE(test::PackChunkedSetup(*tree_, setup));
    // -nodes leaves the key without a passphrase, so signing does not stop to ask for one.
    ASSERT_TRUE(Succeeds("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Example Publisher' -keyout " +
                         Quoted(tree_->At("key.pem")) + " -out " + Quoted(tree_->At("cert.pem"))));
    ASSERT_TRUE(Sign(setup, tree_->At("Signed.exe")));
    signed_ = test::ReadBytes(tree_->At("Signed.exe"));
    ASSERT_GT(signed_.size(), test::ReadBytes(setup).size());
    // The places are looked up in the signed bytes, since the damages are applied to copies of
    // those.
    ASSERT_TRUE(test::FindSetupPlaces(signed_, &places_));
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << missing_;
  }

  // `extra` enters the command unquoted, so it can carry options such as -nest. The result goes to
  // `out`, which lets several tests start from the same Signed.exe.
  static bool Sign(const std::filesystem::path& in, const std::filesystem::path& out, const std::string& extra = "") {
    return Succeeds("osslsigncode sign -certs " + Quoted(tree_->At("cert.pem")) + " -key " + Quoted(tree_->At("key.pem")) +
                    " -n 'Example Setup' " + extra + " -in " + Quoted(in) + " -out " + Quoted(out));
  }

  static std::string missing_;
  static TempTree* tree_;
  static std::vector<std::uint8_t> signed_;
  static SetupPlaces places_;
};

std::string SetupSigningTest::missing_;
TempTree* SetupSigningTest::tree_ = nullptr;
std::vector<std::uint8_t> SetupSigningTest::signed_;
SetupPlaces SetupSigningTest::places_;

TEST_F(SetupSigningTest, SignedSetupPassesAndListsItsSignature) {
  const std::filesystem::path setup = tree_->At("Signed.exe");
  const PackerOutcome verify = RunPacker({"--verify", setup});
  EXPECT_EQ(verify.code, 0) << verify.errors;
  EXPECT_EQ(verify.output + verify.errors, "");
  const PackerOutcome list = RunPacker({"--list", setup});
  EXPECT_EQ(list.code, 0) << list.errors;
  // The entry is two 32-bit words, the table's file offset and then its size; the listing must
  // show the size.
  const std::size_t table = ReadU32(signed_, places_.securityEntry + 4);
  // The newlines at both ends make each text match a whole line, not a part of a longer one.
  for (const std::string& line : {"\nsignature: certificate table of " + std::to_string(table) + " bytes\n",
                                 std::string("\nsetup-digest: matches\n"), std::string("\npackage-digest: matches\n")}) {
    EXPECT_NE(list.output.find(line), std::string::npos) << line << list.output;
  }
  const std::filesystem::path target = tree_->At("signed-tree");
  EXPECT_EQ(RunPacker({"--extract", setup, target}).code, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(target / "data" / "large.bin"));
}

// What else signers do to a signed file: sign it again (the old signature goes), add a second
// signature beside the first, take the signature off.
TEST_F(SetupSigningTest, ResignedNestedAndUnsignedSetupsPass) {
  const std::filesystem::path setup = tree_->At("Signed.exe");
  ASSERT_TRUE(Sign(setup, tree_->At("Resigned.exe")));
  ASSERT_TRUE(Sign(setup, tree_->At("Nested.exe"), "-nest"));
  ASSERT_TRUE(Succeeds("osslsigncode remove-signature -in " + Quoted(setup) + " -out " + Quoted(tree_->At("Unsigned.exe"))));
  for (const char* name : {"Resigned.exe", "Nested.exe", "Unsigned.exe"}) {
    const PackerOutcome verify = RunPacker({"--verify", tree_->At(name)});
    EXPECT_EQ(verify.code, 0) << name << ": " << verify.errors;
  }
}

TEST_P(SetupSigningTest, DamagedSignedSetupIsRefused) {
  const SetupDamage& damage = GetParam();
  std::vector<std::uint8_t> file = signed_;
  damage.apply(&file, places_);
  // A damage that happened to change nothing would leave a valid setup, and the refusal expected
  // below would mean nothing.
  ASSERT_NE(file, signed_);
  const std::filesystem::path damaged = tree_->At(std::string("damaged-") + damage.label + ".exe");
  test::WriteFileBytes(damaged, file);
  const PackerOutcome verify = RunPacker({"--verify", damaged});
  EXPECT_EQ(verify.code, 1);
  EXPECT_NE(verify.errors.find(damaged.string() + ": "), std::string::npos) << verify.errors;
  EXPECT_NE(verify.errors.find(damage.reason), std::string::npos) << verify.errors;
  const PackerOutcome list = RunPacker({"--list", damaged});
  EXPECT_EQ(list.code, 1);
  EXPECT_EQ(list.errors, verify.errors);
}

// The cases are built before SetUpTestSuite has signed anything, so they cannot hold offsets
// themselves; each damage gets the signed file's places when it is applied.
std::vector<SetupDamage> SignedDamages() {
  std::vector<SetupDamage> damages = test::CommonSetupDamages();
  // The entry's first word is a file offset, not an RVA, so it indexes the bytes directly; 40
  // bytes on lies past the table's 8-byte header, in the signature itself.
  damages.push_back({"CertificateTableByte",
                     [](std::vector<std::uint8_t>* f, const SetupPlaces& at) { test::Flip(f, ReadU32(*f, at.securityEntry) + 40); },
                     test::kChecksumDiffers});
  damages.push_back({"CertificateEntrySize",
                     [](std::vector<std::uint8_t>* f, const SetupPlaces& at) {
                       // The entry now claims 8 bytes more than the signer appended. The CheckSum
                       // goes stale too, but the refusal must name the certificate table.
                       WriteU32(f, at.securityEntry + 4, ReadU32(*f, at.securityEntry + 4) + 8);
                     },
                     test::kMisplacedCertificate});
  damages.push_back({"CertificateEntryCleared",
                     [](std::vector<std::uint8_t>* f, const SetupPlaces& at) {
                       // With offset and size both 0 the file claims no signature, so the
                       // signature's bytes, still there, must count as appended data.
                       WriteU32(f, at.securityEntry, 0);
                       WriteU32(f, at.securityEntry + 4, 0);
                     },
                     test::kAppended});
  // The entry is left alone, so the table it describes ends four bytes before the file does.
  damages.push_back({"AppendedAfterTheSignature",
                     [](std::vector<std::uint8_t>* f, const SetupPlaces&) { f->insert(f->end(), {'M', 'Z', 0, 0}); },
                     test::kAppended});
  return damages;
}

INSTANTIATE_TEST_SUITE_P(Damage, SetupSigningTest, ::testing::ValuesIn(SignedDamages()),
                         [](const ::testing::TestParamInfo<SetupDamage>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quillmar

// Release signatures checked with the platform's cryptography, against a key pair and a
// manifest signature that tools/sign-release.py made for this run (see CMakeLists.txt).
#include "signature.h"

#include <gtest/gtest.h>

#include <string>

#include "editor_process.h"
#include "files.h"
#include "gbk.h"
#include "release_rules.h"
#include "release_signing.h"
#include "text.h"

namespace zanvo {
namespace {

// Resolves a name inside the signing fixture's folder and converts it to Text, so ReleasePublicKey
// can be pointed at config files there, including one that does not exist.
Text SigningFile(const wchar_t* name) { return FromWide(release_signing::File(name)); }

// Hashes the whole string with a single Add; the test below compares this one-shot digest with
// digests built from pieces.
Bytes Sha256Of(const std::string& data) {
  Sha256 sha;
  sha.Add(data.data(), data.size());
  return sha.Finish();
}

// Lowercase hex, two digits per byte, high half first: the byte 0xA5 gives 'a' (0xA5 >> 4 = 10)
// and then '5' (0xA5 & 15 = 5). The case matters because the expected digests are lowercase
// strings compared exactly.
std::string Hex(const Bytes& b) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < b.size(); ++i) {
    hex += kDigits[b.data()[i] >> 4];
    hex += kDigits[b.data()[i] & 15];
  }
  return hex;
}

TEST(Sha256, KnownDigestsAndPiecesMakeNoDifference) {
  struct Case {
    std::string data;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Sha256Of(c.data)), c.digest) << c.data.size() << " bytes";
    for (size_t piece : {1, 7, 16384, 65536}) {
      // A piece larger than non-empty data would just repeat the whole-data check, so it is
      // skipped. The empty input still runs every piece size: the inner loop adds nothing, and
      // Finish alone must give the empty input's digest.
      if (piece > c.data.size() && !c.data.empty()) continue;
      Sha256 sha;
      // The last piece is cut short by min. For example, 1000000 bytes in pieces of 65536 give 15
      // full pieces and a final one of 1000000 - 983040 = 16960 bytes.
      for (size_t at = 0; at < c.data.size(); at += piece)
        sha.Add(c.data.data() + at, std::min(piece, c.data.size() - at));
      EXPECT_EQ(Hex(sha.Finish()), c.digest) << c.data.size() << " bytes in pieces of " << piece;
    }
  }
  // Once Finish has run, a further Add and a second Finish must give an empty result, not a digest
  // of "abcd" or of "d".
  Sha256 finished;
  finished.Add("abc", 3);
  ASSERT_EQ(finished.Finish().size(), 32u);
  finished.Add("d", 1);
  EXPECT_TRUE(finished.Finish().empty()) << "a finished digest takes no more data";
}

class SignatureTest : public ::testing::Test {
 protected:
  // Both the signature and the key must be 64 bytes. The cases below treat the signature as r in
  // bytes 0–31 followed by s in bytes 32–63. A run outside ctest lacks the fixture's files and
  // stops here.
  void SetUp() override {
    program = ReadWholeFile(FromWide(editor_process::BuildPath(ZANVO_SIGNED_PROGRAM))).str();
    signature = SignatureBytes(release_signing::SignatureHex());
    key = SignatureBytes(release_signing::PublicKeyHex());
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(signature.size(), 64u) << "run through ctest: the signing fixture makes these files";
    ASSERT_EQ(key.size(), 64u);
    digest = Sha256Of(program);
  }
  // The manifest as the component rebuilds it; the fixture signed id 7, version 2.0,
  // name zanvo for the stand-in program.
  Bytes Manifest(const char* id, const char* version, const char* name, uint64_t size, const Bytes& sha) const {
    return ToBytes(ReleaseManifest(id, version, name, size, sha));
  }
  std::string program;
  Bytes signature, key, digest;
};

// Takes `b` by value and flips only the lowest bit of one byte, so the fixture's members stay
// intact; for example, 0x41 becomes 0x40.
Bytes Changed(Bytes b, size_t at) {
  b.str()[at] = static_cast<char>(b.str()[at] ^ 0x01);
  return b;
}

TEST_F(SignatureTest, OnlyTheSignedManifestWithItsSignatureAndKeyPasses) {
  const Bytes manifest = Manifest("7", "2.0", "zanvo", program.size(), digest);
  EXPECT_TRUE(SignatureMatches(manifest, signature, key)) << "the tool and the component spell the manifest alike";

  // Upper-cases only what follows "sha256=", so the digest's letters change while digits and line
  // endings stay. This shows that the hash is matched as exact bytes.
  std::string upper = manifest.str();
  for (size_t at = upper.find("sha256=") + 7; at < upper.size(); ++at)
    upper[at] = static_cast<char>(toupper(upper[at]));
  std::string changedProgram = program;
  // XOR with 0x20 changes the middle byte but keeps the size, so only the digest line of the
  // manifest differs.
  changedProgram[changedProgram.size() / 2] ^= 0x20;
  struct Case {
    const char* what;
    Bytes data, signature, key;
  } cases[] = {
      {"the file's bytes alone", Bytes(program), signature, key},
      {"another id", Manifest("8", "2.0", "zanvo", program.size(), digest), signature, key},
      {"the id 07", Manifest("07", "2.0", "zanvo", program.size(), digest), signature, key},
      {"another version", Manifest("7", "2.1", "zanvo", program.size(), digest), signature, key},
      {"another name", Manifest("7", "2.0", "zanvo2", program.size(), digest), signature, key},
      {"the name in other letters", Manifest("7", "2.0", "Zanvo", program.size(), digest), signature, key},
      {"another size", Manifest("7", "2.0", "zanvo", program.size() + 1, digest), signature, key},
      {"a changed file", Manifest("7", "2.0", "zanvo", program.size(), Sha256Of(changedProgram)), signature, key},
      {"the hash in upper case", Bytes(upper), signature, key},
      {"the last line ending missing", Bytes(manifest.str().substr(0, manifest.size() - 1)), signature, key},
      {"r changed", manifest, Changed(signature, 0), key},
      {"s changed", manifest, Changed(signature, 63), key},
      {"r and s swapped", manifest, Bytes(signature.str().substr(32) + signature.str().substr(0, 32)), key},
      {"no signature", manifest, Bytes(), key},
      {"a short signature", manifest, Bytes(signature.data(), 63), key},
      {"the build's own key", manifest, signature, ReleasePublicKey(SigningFile(L"no such config.ini"))},
      {"a key off its curve", manifest, signature, Changed(key, 10)},
      {"no key", manifest, signature, Bytes()},
  };
  // Every case changes exactly one thing against the passing call above, and each must be
  // rejected.
  for (const Case& c : cases) EXPECT_FALSE(SignatureMatches(c.data, c.signature, c.key)) << c.what;
}

// Only a test build reads the key from config.ini.
TEST_F(SignatureTest, ASettingReplacesTheBuiltInKey) {
  // A config whose [update] publickey holds the fixture's hex must make ReleasePublicKey return
  // exactly the fixture's key bytes.
  Text config = SigningFile(L"signature_test_config.ini");
  Text hex = release_signing::PublicKeyHex();
  ASSERT_TRUE(WriteWholeFile(config, ToBytes(JoinText("[update]\r\npublickey=", hex, "\r\n"))));
  EXPECT_EQ(ReleasePublicKey(config), key);
  ASSERT_TRUE(WriteWholeFile(config, ToBytes(Text("[update]\r\npublickey=12ab\r\n"))));
  // "12ab" is too short to be a key, so the result must equal what a missing config gives, which
  // is the built-in key.
  EXPECT_EQ(ReleasePublicKey(config), ReleasePublicKey(SigningFile(L"no such config.ini")));  // not a key
  RemoveFile(config);
}

}  // namespace
}  // namespace zanvo

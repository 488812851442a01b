// Release signatures checked with the platform's cryptography, against a key pair and a
// signature that tools/sign-release.py made for this run (see CMakeLists.txt).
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

Text SigningFile(const wchar_t* name) { return FromWide(release_signing::File(name)); }

class SignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = ReadWholeFile(FromWide(editor_process::BuildPath(ZANVO_SIGNED_PROGRAM)));
    signature = SignatureBytes(release_signing::SignatureHex());
    key = SignatureBytes(release_signing::PublicKeyHex());
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(signature.size(), 64u) << "run through ctest: the signing fixture makes these files";
    ASSERT_EQ(key.size(), 64u);
  }
  Bytes program, signature, key;
};

Bytes Changed(Bytes b, size_t at) {
  b.str()[at] = static_cast<char>(b.str()[at] ^ 0x01);
  return b;
}

TEST_F(SignatureTest, OnlyTheSignedFileWithItsSignatureAndKeyPasses) {
  EXPECT_TRUE(SignatureMatches(program, signature, key));

  struct Case {
    const char* what;
    Bytes data, signature, key;
  } cases[] = {
      {"a byte changed", Changed(program, program.size() / 2), signature, key},
      {"the last byte changed", Changed(program, program.size() - 1), signature, key},
      {"one byte short", Bytes(program.data(), program.size() - 1), signature, key},
      {"one byte more", Bytes(program.str() + '\0'), signature, key},
      {"nothing", Bytes(), signature, key},
      {"r changed", program, Changed(signature, 0), key},
      {"s changed", program, Changed(signature, 63), key},
      {"r and s swapped", program, Bytes(signature.str().substr(32) + signature.str().substr(0, 32)), key},
      {"no signature", program, Bytes(), key},
      {"a short signature", program, Bytes(signature.data(), 63), key},
      {"the built-in key", program, signature, ReleasePublicKey(SigningFile(L"no such config.ini"))},
      {"a key off its curve", program, signature, Changed(key, 10)},
      {"no key", program, signature, Bytes()},
  };
  for (const Case& c : cases) EXPECT_FALSE(SignatureMatches(c.data, c.signature, c.key)) << c.what;
}

TEST_F(SignatureTest, ASettingReplacesTheBuiltInKey) {
  Text config = SigningFile(L"signature_test_config.ini");
  Text hex = release_signing::PublicKeyHex();
  ASSERT_TRUE(WriteWholeFile(config, ToBytes(JoinText("[update]\r\npublickey=", hex, "\r\n"))));
  EXPECT_EQ(ReleasePublicKey(config), key);
  ASSERT_TRUE(WriteWholeFile(config, ToBytes(Text("[update]\r\npublickey=12ab\r\n"))));
  EXPECT_EQ(ReleasePublicKey(config), ReleasePublicKey(SigningFile(L"no such config.ini")));  // not a key
  EXPECT_EQ(ReleasePublicKey(config).size(), 64u);
  RemoveFile(config);
}

}  // namespace
}  // namespace zanvo

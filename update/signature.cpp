#include "signature.h"

#include <windows.h>
#include <bcrypt.h>

#include <string>

#include "files.h"
#include "release_rules.h"

namespace zanvo {
namespace {

// The key releases are signed with (tools/sign-release.py public …), X||Y.
constexpr char kReleaseKey[] =
    "e7072f588a65c3f6ccbff77140d842bb1e576fa1dcd9affde74a397854108d7c"
    "975977251d0efa5efcc10893e55c37070c5282b5482f0d1b9e46680618cbf5af";

constexpr NTSTATUS kSuccess = 0;

// One algorithm provider, closed on every path.
class Provider {
 public:
  explicit Provider(const wchar_t* algorithm) {
    if (BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0) != kSuccess) handle_ = nullptr;
  }
  ~Provider() {
    if (handle_) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// SHA-256 of `data`, or the empty block.
Bytes Sha256(const Bytes& data) {
  Provider sha(BCRYPT_SHA256_ALGORITHM);
  if (!sha.get()) return Bytes();
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCryptCreateHash(sha.get(), &hash, nullptr, 0, nullptr, 0, 0) != kSuccess) return Bytes();
  std::string digest(32, '\0');
  bool done =
      BCryptHashData(hash, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), 0) == kSuccess &&
      BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), static_cast<ULONG>(digest.size()), 0) == kSuccess;
  BCryptDestroyHash(hash);
  return done ? Bytes(std::move(digest)) : Bytes();
}

}  // namespace

Bytes ReleasePublicKey(const Text& configPath) {
  Bytes key = SignatureBytes(ReadIniValue(configPath, "update", "publickey"));
  return key.empty() ? SignatureBytes(kReleaseKey) : key;
}

bool SignatureMatches(const Bytes& data, const Bytes& signature, const Bytes& publicKey) {
  if (signature.size() != 64 || publicKey.size() != 64) return false;
  Bytes digest = Sha256(data);
  if (digest.empty()) return false;
  Provider ecdsa(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!ecdsa.get()) return false;

  std::string blob(sizeof(BCRYPT_ECCKEY_BLOB), '\0');
  auto* header = reinterpret_cast<BCRYPT_ECCKEY_BLOB*>(blob.data());
  header->dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  header->cbKey = 32;
  blob += publicKey.str();
  BCRYPT_KEY_HANDLE key = nullptr;
  if (BCryptImportKeyPair(ecdsa.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, reinterpret_cast<PUCHAR>(blob.data()),
                          static_cast<ULONG>(blob.size()), 0) != kSuccess)
    return false;
  bool valid = BCryptVerifySignature(key, nullptr, const_cast<PUCHAR>(digest.data()), 32,
                                     const_cast<PUCHAR>(signature.data()), 64, 0) == kSuccess;
  BCryptDestroyKey(key);
  return valid;
}

}  // namespace zanvo

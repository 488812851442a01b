/*
 * Verifies release signatures with the platform's CNG (BCrypt) functions. SignatureMatches hashes
 * the data through the Sha256 class, imports the 64-byte public key as an ECDSA P-256 key and
 * checks a 64-byte signature over that digest. Sha256 takes Add any number of times and is read
 * once with Finish; any failing step sets failed_, and from then on it gives the empty block.
 */
#include "signature.h"

#include <windows.h>
#include <bcrypt.h>

#include <string>

#include "files.h"
#include "release_rules.h"

namespace zanvo {
namespace {

// The public half of the release key, X||Y in hex, given to the build by
// tools/package.sh; a build without it verifies no release.
#ifdef ZANVO_RELEASE_PUBLIC_KEY
constexpr char kReleaseKey[] = ZANVO_RELEASE_PUBLIC_KEY;
#else
constexpr char kReleaseKey[] = "";
#endif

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
Bytes Sha256Of(const Bytes& data) {
  Sha256 sha;
  sha.Add(data.data(), data.size());
  return sha.Finish();
}

}  // namespace

Sha256::Sha256() {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The || stops after a failed open, so no hash is created from a missing provider; both handles
  // are stored so the destructor releases each one that is set.
  failed_ = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != kSuccess ||
            BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != kSuccess;
  algorithm_ = algorithm;
  hash_ = hash;
}

Sha256::~Sha256() {
  if (hash_) BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(hash_));
  if (algorithm_) BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0);
}

void Sha256::Add(const void* data, size_t size) {
  // An empty block skips the platform call.
  if (failed_ || size == 0) return;
  failed_ = BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(hash_), static_cast<PUCHAR>(const_cast<void*>(data)),
                           static_cast<ULONG>(size), 0) != kSuccess;
}

Bytes Sha256::Finish() {
  if (failed_) return Bytes();
  std::string digest(32, '\0');
  failed_ = BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(hash_), reinterpret_cast<PUCHAR>(digest.data()),
                             static_cast<ULONG>(digest.size()), 0) != kSuccess;
  if (failed_) return Bytes();
  failed_ = true;  // a finished hash takes no more data
  return Bytes(std::move(digest));
}

Bytes ReleasePublicKey([[maybe_unused]] const Text& configPath) {
#ifdef ZANVO_UPDATE_TEST_BUILD
  // A test build takes the key from [update] publickey when that holds 128 hex digits; anything
  // else falls back to the built-in key.
  Bytes key = SignatureBytes(ReadIniValue(configPath, "update", "publickey"));
  if (!key.empty()) return key;
#endif
  return SignatureBytes(kReleaseKey);
}

bool SignatureMatches(const Bytes& data, const Bytes& signature, const Bytes& publicKey) {
  // Both must be exactly 64 bytes: the signature as r then s, the key as X then Y, 32 bytes each
  // for P-256.
  if (signature.size() != 64 || publicKey.size() != 64) return false;
  Bytes digest = Sha256Of(data);
  if (digest.empty()) return false;
  Provider ecdsa(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!ecdsa.get()) return false;

  // The import blob is the BCRYPT_ECCKEY_BLOB header followed directly by X||Y; cbKey 32 is the
  // length of each coordinate.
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
  // The key is destroyed before returning; the provider closes itself when ecdsa leaves scope.
  BCryptDestroyKey(key);
  return valid;
}

}  // namespace zanvo

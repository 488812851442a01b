// Checking a release against its signature: ECDSA P-256 over SHA-256, with the
// platform's cryptography (BCrypt).
#pragma once
#include <cstddef>

#include "value.h"

namespace zanvo {

// SHA-256 fed piece by piece, as a file arrives or is read back.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Add(const void* data, size_t size);
  // The 32-byte digest; the empty block when the platform failed at any step.
  Bytes Finish();

 private:
  void* algorithm_ = nullptr;
  void* hash_ = nullptr;
  bool failed_ = false;
};

// The public key (X||Y, 64 bytes) that releases are checked with: the one this build
// was given (the empty block when none). A test build takes config.ini's [update]
// `publickey` (128 hex digits) instead, so that tests sign with a key pair of their own.
Bytes ReleasePublicKey(const Text& configPath);

// True only when `signature` (r||s, 64 bytes) is a valid signature of `data` by
// `publicKey` (X||Y, 64 bytes). Anything malformed is simply not valid.
bool SignatureMatches(const Bytes& data, const Bytes& signature, const Bytes& publicKey);

}  // namespace zanvo

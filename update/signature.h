// Checking a downloaded program against the release's signature: ECDSA P-256 over
// SHA-256 of the whole file, with the platform's cryptography (BCrypt).
#pragma once
#include "value.h"

namespace zanvo {

// The public key (X||Y, 64 bytes) that releases are checked with: the built-in one,
// unless config.ini's [update] `publickey` holds another as 128 hex digits (tests sign
// with a key pair of their own).
Bytes ReleasePublicKey(const Text& configPath);

// True only when `signature` (r||s, 64 bytes) is a valid signature of `data` by
// `publicKey` (X||Y, 64 bytes). Anything malformed is simply not valid.
bool SignatureMatches(const Bytes& data, const Bytes& signature, const Bytes& publicKey);

}  // namespace zanvo

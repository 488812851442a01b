// The key pair and signature that tools/sign-release.py made for this test run (the
// release_signing fixture in CMakeLists.txt), read as the tests need them.
#pragma once
#include <string>

#include "editor_process.h"
#include "files.h"
#include "gbk.h"

namespace release_signing {

inline std::wstring File(const wchar_t* name) { return editor_process::BuildPath(ZANVO_SIGNING_DIR) + L"\\" + name; }

// The first line of a file the script wrote: the hex of the public key or signature.
inline std::string Line(const wchar_t* name) {
  std::string text = zanvo::ReadWholeFile(zanvo::FromWide(File(name))).str();
  return text.substr(0, text.find_first_of("\r\n"));
}

inline std::string PublicKeyHex() { return Line(L"release_key.hex"); }
inline std::string SignatureHex() { return Line(L"release_signature.hex"); }

}  // namespace release_signing

// The key pair and signatures that tools/sign-release.py made for this test run (the
// release_signing fixture, release_signing_setup.sh), read as the tests need them.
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
// The signature of a manifest the fixture signed: "current" (id 7, version 2.0, name
// zanvo), "older" (id 5), "same" (id 6), "update" and "other_name" (zanvo2).
inline std::string SignatureHex(const std::wstring& which = L"current") {
  return Line((L"signature_" + which + L".hex").c_str());
}
// The release page that the publisher's `release` step wrote for the current release.
inline std::wstring ReleasePage() { return File(L"release") + L"\\zanvo_desktop_notes.html"; }

}  // namespace release_signing

// HttpFetch: one GET, read whole into a byte block.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>
#include <string>

#include "context.h"
#include "gbk.h"
#include "internet.h"

namespace zanvo {

using internet_detail::Context;
using internet_detail::InternetContext;
using internet_detail::InternetHandle;
using internet_detail::OpenRoot;
using internet_detail::SetBounds;
using internet_detail::SharedHandle;

namespace {

thread_local HttpFetchTrace lastTrace;

// A body is read in pieces: a page of announced length in one read when it is under
// 100 KiB, a larger one in 100 KiB pieces, one of unknown length in 10 KiB pieces.
const uint32_t kLargestRead = 102400;
const uint32_t kUnknownLengthRead = 10240;

// The address's parts. Each must fit its size in GBK bytes, terminator included
// (kHostBytes …): a program's texts are GBK, so its limits count the bytes the program
// holds, not the platform's units; as UTF-16 it then fits the same count of units.
constexpr size_t kHostBytes = 256, kPathBytes = 2048, kUserBytes = 128, kPasswordBytes = 128;
struct AddressParts {
  wchar_t host[kHostBytes];
  wchar_t path[kPathBytes];
  wchar_t user[kUserBytes];
  wchar_t password[kPasswordBytes];
  INTERNET_SCHEME scheme;
  INTERNET_PORT port;
};

std::wstring Canonical(const std::wstring& address) {
  DWORD size = static_cast<DWORD>(address.size() * 3 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::wstring out(size, L'\0');
    if (InternetCanonicalizeUrlW(address.c_str(), out.data(), &size, ICU_NO_ENCODE)) {
      out.resize(size);
      return out;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    size += 1;  // the needed size, terminator included
  }
  return std::wstring();
}

bool FitsInBytes(const wchar_t* part, DWORD length, size_t bytes) {
  return static_cast<size_t>(GbkLength(part, static_cast<int>(length))) < bytes;
}

bool SplitAddress(const Text& address, AddressParts& parts) {
  std::wstring url = Canonical(ToWide(address));
  if (url.empty()) return false;
  URL_COMPONENTSW c = {};
  c.dwStructSize = sizeof c;
  c.lpszHostName = parts.host;
  c.dwHostNameLength = kHostBytes;
  // Without an extra-info buffer the query (and fragment) stay in the path.
  c.lpszUrlPath = parts.path;
  c.dwUrlPathLength = kPathBytes;
  c.lpszUserName = parts.user;
  c.dwUserNameLength = kUserBytes;
  c.lpszPassword = parts.password;
  c.dwPasswordLength = kPasswordBytes;
  if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &c)) return false;
  if (!FitsInBytes(parts.host, c.dwHostNameLength, kHostBytes) ||
      !FitsInBytes(parts.path, c.dwUrlPathLength, kPathBytes) ||
      !FitsInBytes(parts.user, c.dwUserNameLength, kUserBytes) ||
      !FitsInBytes(parts.password, c.dwPasswordLength, kPasswordBytes))
    return false;
  parts.scheme = c.nScheme;
  parts.port = c.nPort;
  return true;
}

// Content-Length as text of at most 32 characters, or nullptr when absent or too long.
// A number is ASCII; anything else becomes '?', which no number contains.
const char* ContentLength(HINTERNET request, char (&text)[32]) {
  wchar_t wide[32];
  DWORD size = sizeof wide;  // bytes
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, wide, &size, nullptr)) return nullptr;
  size_t n = size / sizeof(wchar_t);
  if (n >= sizeof text) n = sizeof text - 1;
  for (size_t i = 0; i < n; ++i) text[i] = wide[i] < 0x80 ? static_cast<char>(wide[i]) : '?';
  text[n] = '\0';
  return text;
}

long long AnnouncedLength(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

// Appends every piece until a read brings nothing or fails. False when the body grows
// past the limit or cannot be held, or the server fell silent for the bound: a stalled
// body is a failed fetch, not a broken one.
bool ReadBody(HINTERNET request, uint32_t readSize, std::string& body) {
  std::string buffer(readSize, '\0');
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request, buffer.data(), readSize, &got)) return GetLastError() != ERROR_INTERNET_TIMEOUT;
    if (got == 0) return true;
    ++lastTrace.reads;
    if (body.size() + got > kMaxHttpBodySize) return false;
    body.append(buffer.data(), got);
  }
}

Bytes Fetch(const Text& address) {
  if (address.empty()) return Bytes();
  AddressParts parts;
  if (!SplitAddress(address, parts)) return Bytes();
  // A page moved from http to https is followed like any other redirect; one from https
  // down to http is not.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
  if (parts.scheme == INTERNET_SCHEME_HTTPS) {
    flags |= INTERNET_FLAG_SECURE;
  } else if (parts.scheme != INTERNET_SCHEME_HTTP) {
    return Bytes();
  }

  // Held until the fetch ends, so closing the context meanwhile cannot pull it away.
  SharedHandle root = OpenRoot(internet_detail::Root::kHttp);
  if (!root) return Bytes();
  InternetHandle connection(InternetConnectW(root->get(), parts.host, parts.port, parts.user[0] ? parts.user : nullptr,
                                             parts.password[0] ? parts.password : nullptr, INTERNET_SERVICE_HTTP, 0,
                                             0));
  if (!connection) return Bytes();
  SetBounds(connection.get());

  // The root keeps this proxy setting for every later fetch; FTP has a root of its own.
  InternetContext& context = Context();
  const std::wstring proxyAddress = ToWide(context.proxyAddress);
  std::wstring proxyUser = ToWide(context.proxyUser), proxyPassword = ToWide(context.proxyPassword);
  INTERNET_PROXY_INFO proxy = {};
  if (proxyAddress.empty()) {
    proxy.dwAccessType = INTERNET_OPEN_TYPE_PRECONFIG;
  } else {
    proxy.dwAccessType = INTERNET_OPEN_TYPE_PROXY;
    // The wide function reads the structure's texts as UTF-16.
    proxy.lpszProxy = reinterpret_cast<LPCTSTR>(proxyAddress.c_str());
  }
  InternetSetOptionW(root->get(), INTERNET_OPTION_PROXY, &proxy, sizeof proxy);
  InternetSetOptionW(connection.get(), INTERNET_OPTION_PROXY_USERNAME, proxyUser.data(),
                     static_cast<DWORD>(proxyUser.size() + 1));
  InternetSetOptionW(connection.get(), INTERNET_OPTION_PROXY_PASSWORD, proxyPassword.data(),
                     static_cast<DWORD>(proxyPassword.size() + 1));

  if (wchar_t* fragment = std::wcschr(parts.path, L'#')) *fragment = L'\0';
  InternetHandle request(
      HttpOpenRequestW(connection.get(), L"GET", parts.path, L"HTTP/1.0", nullptr, nullptr, flags, 0));
  if (!request) return Bytes();
  SetBounds(request.get());
  static const wchar_t kHeaders[] = L"Accept: */*\r\n\r\n";
  if (!HttpSendRequestW(request.get(), kHeaders, static_cast<DWORD>(std::size(kHeaders) - 1), nullptr, 0))
    return Bytes();
  lastTrace.sent = true;

  char lengthText[32];
  const char* length = ContentLength(request.get(), lengthText);
  if (AnnouncedLength(length) > static_cast<long long>(kMaxHttpBodySize)) return Bytes();
  lastTrace.readSize = HttpReadSize(length);
  std::string body;
  if (!ReadBody(request.get(), lastTrace.readSize, body)) return Bytes();
  return Bytes(std::move(body));
}

}  // namespace

uint32_t HttpReadSize(const char* contentLength) {
  long long length = AnnouncedLength(contentLength);
  if (length <= 0) return kUnknownLengthRead;
  return length < kLargestRead ? static_cast<uint32_t>(length + 1) : kLargestRead;
}

Bytes HttpFetch(const Text& address) {
  lastTrace = HttpFetchTrace();
  try {
    return Fetch(address);
  } catch (const std::bad_alloc&) {  // a body that cannot be held is a failed fetch
    return Bytes();
  }
}

HttpFetchTrace LastHttpFetchTrace() { return lastTrace; }

}  // namespace zanvo

// HttpFetch: one GET, read whole into a byte block.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "context.h"
#include "internet.h"

namespace zanvo {

using internet_detail::Context;
using internet_detail::InternetContext;
using internet_detail::InternetHandle;
using internet_detail::OpenRoot;

namespace {

thread_local HttpFetchTrace lastTrace;

const uint32_t kLargestRead = 102400;
const uint32_t kUnknownLengthRead = 10240;

// The address's parts, in the fixed sizes the fetch has always used.
struct AddressParts {
  char host[256];
  char path[2048];
  char user[128];
  char password[128];
  INTERNET_SCHEME scheme;
  INTERNET_PORT port;
};

std::string Canonical(const Text& address) {
  DWORD size = static_cast<DWORD>(address.size() * 3 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string out(size, '\0');
    if (InternetCanonicalizeUrlA(address.c_str(), out.data(), &size, ICU_NO_ENCODE)) {
      out.resize(size);
      return out;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    size += 1;  // the needed size, terminator included
  }
  return std::string();
}

bool SplitAddress(const Text& address, AddressParts& parts) {
  std::string url = Canonical(address);
  if (url.empty()) return false;
  URL_COMPONENTSA c = {};
  c.dwStructSize = sizeof c;
  c.lpszHostName = parts.host;
  c.dwHostNameLength = sizeof parts.host;
  // Without an extra-info buffer the query (and fragment) stay in the path.
  c.lpszUrlPath = parts.path;
  c.dwUrlPathLength = sizeof parts.path;
  c.lpszUserName = parts.user;
  c.dwUserNameLength = sizeof parts.user;
  c.lpszPassword = parts.password;
  c.dwPasswordLength = sizeof parts.password;
  if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &c)) return false;
  parts.scheme = c.nScheme;
  parts.port = c.nPort;
  return true;
}

// Content-Length as text of at most 32 bytes, or nullptr when absent or too long.
const char* ContentLength(HINTERNET request, char (&text)[32]) {
  DWORD size = sizeof text;
  if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return nullptr;
  text[size < sizeof text ? size : sizeof text - 1] = '\0';
  return text;
}

long long AnnouncedLength(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

// Appends every piece until a read brings nothing or fails. False when the body grows
// past the limit or cannot be held.
bool ReadBody(HINTERNET request, uint32_t readSize, std::string& body) {
  std::string buffer(readSize, '\0');
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request, buffer.data(), readSize, &got) || got == 0) return true;
    ++lastTrace.reads;
    if (body.size() + got > kMaxHttpBodySize) return false;
    body.append(buffer.data(), got);
  }
}

Bytes Fetch(const Text& address) {
  if (address.empty()) return Bytes();
  AddressParts parts;
  if (!SplitAddress(address, parts)) return Bytes();
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (parts.scheme == INTERNET_SCHEME_HTTPS) {
    flags |= INTERNET_FLAG_SECURE;
  } else if (parts.scheme != INTERNET_SCHEME_HTTP) {
    return Bytes();
  }

  HINTERNET root = OpenRoot();
  if (!root) return Bytes();
  InternetHandle connection(InternetConnectA(root, parts.host, parts.port,
                                             parts.user[0] ? parts.user : nullptr,
                                             parts.password[0] ? parts.password : nullptr,
                                             INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return Bytes();

  // The root keeps this proxy setting for every later connection.
  InternetContext& context = Context();
  INTERNET_PROXY_INFO proxy = {};
  if (context.proxyAddress.empty()) {
    proxy.dwAccessType = INTERNET_OPEN_TYPE_PRECONFIG;
  } else {
    proxy.dwAccessType = INTERNET_OPEN_TYPE_PROXY;
    proxy.lpszProxy = reinterpret_cast<LPCTSTR>(context.proxyAddress.c_str());
  }
  InternetSetOptionA(root, INTERNET_OPTION_PROXY, &proxy, sizeof proxy);
  InternetSetOptionA(connection.get(), INTERNET_OPTION_PROXY_USERNAME,
                     const_cast<char*>(context.proxyUser.c_str()),
                     static_cast<DWORD>(context.proxyUser.size() + 1));
  InternetSetOptionA(connection.get(), INTERNET_OPTION_PROXY_PASSWORD,
                     const_cast<char*>(context.proxyPassword.c_str()),
                     static_cast<DWORD>(context.proxyPassword.size() + 1));

  if (char* fragment = std::strchr(parts.path, '#')) *fragment = '\0';
  InternetHandle request(HttpOpenRequestA(connection.get(), "GET", parts.path, "HTTP/1.0",
                                          nullptr, nullptr, flags, 0));
  if (!request) return Bytes();
  static const char kHeaders[] = "Accept: */*\r\n\r\n";
  if (!HttpSendRequestA(request.get(), kHeaders, sizeof kHeaders - 1, nullptr, 0)) return Bytes();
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

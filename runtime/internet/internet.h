// Internet transfers: whole web resources over HTTP, on the program's one internet
// context. Failures are results (the empty block); nothing shows a message.
#pragma once
#include <cstddef>
#include <cstdint>

#include "value.h"

namespace zanvo {

// A body announced or grown past this size is not kept: HttpFetch stops and gives the
// empty block rather than exhausting a 32-bit address space.
constexpr size_t kMaxHttpBodySize = size_t{64} << 20;

// GET of an http or https address as HTTP/1.0, always from the server, never cached.
// The fragment is not sent and redirects are followed; the status is not examined, so
// an error page's body is returned too. A broken body gives the bytes that arrived.
Bytes HttpFetch(const Text& address);

// Read size for a Content-Length header text (nullptr when absent): L + 1 up to
// 102400, 102400 beyond, 10240 when L <= 0.
uint32_t HttpReadSize(const char* contentLength);

// Closes the FTP connection, if any, and the root handle. The program frame calls this
// at exit; a later transfer would open the context again.
void CloseInternet();

// For tests: what the calling thread's last HttpFetch did, and whether the root handle
// is open.
struct HttpFetchTrace {
  bool sent = false;      // a request was sent
  uint32_t readSize = 0;  // buffer size of each read
  uint32_t reads = 0;     // reads that brought data
};
HttpFetchTrace LastHttpFetchTrace();
bool InternetRootOpen();

}  // namespace zanvo

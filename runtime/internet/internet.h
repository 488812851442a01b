// Internet transfers: whole web resources over HTTP and files over FTP, on the program's
// one internet context. Failures are results (the empty block, 0); nothing shows a
// message or logs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "array.h"
#include "value.h"

namespace zanvo {

// However a server behaves, a transfer ends: a connection not made within the first
// bound, or silent for the second, fails. A test build shortens them, to be waited for.
#ifdef ZANVO_SHORT_NETWORK_BOUNDS
constexpr uint32_t kConnectBoundMs = 1500, kSilenceBoundMs = 2500;
#else
constexpr uint32_t kConnectBoundMs = 15000, kSilenceBoundMs = 30000;
#endif

// A body announced or grown past this size is not kept: HttpFetch stops and gives the
// empty block rather than exhausting a 32-bit address space.
constexpr size_t kMaxHttpBodySize = size_t{64} << 20;

// GET of an http or https address as HTTP/1.0, always from the server, never cached.
// The fragment is not sent and redirects are followed; the status is not examined, so
// an error page's body is returned too. A broken body gives the bytes that arrived.
// Bounded: no connection within 15 s, or no byte for 30 s, gives the empty block. It
// blocks its thread; a window's handler runs it through RunWithEvents.
Bytes HttpFetch(const Text& address);

// Read size for a Content-Length header text (nullptr when absent): L + 1 up to
// 102400, 102400 beyond, 10240 when L <= 0.
uint32_t HttpReadSize(const char* contentLength);

// ---- FTP: one connection per context ----
//
// The operations may be called from two threads, as the update component does: a
// transfer on a worker thread while the GUI thread disconnects. Only one operation runs
// on the connection at a time; another one asked for meanwhile finds no connection
// (0, arrays emptied), and a disconnect (or new connection, or CloseInternet) asked for
// meanwhile closes the old connection when the running operation ends.

constexpr int kFtpDefaultPort = 21;

// kPassiveThenActive: passive, so that no data connection has to reach this machine
// through a NAT or firewall; until a transfer has worked that way, a transfer whose data
// connection fails logs in again in active mode (in the same server folder), tries once
// more, and the connection stays active.
enum class FtpMode { kActive, kPassive, kPassiveThenActive };

// Closes the current connection first, then connects and logs in (anonymously without a
// user), in active mode unless `passive`. 1 when connected and logged in; else 0, and
// no connection is open.
int FtpConnect(const Text& host, const Text& user = Text(), const Text& password = Text(), int port = kFtpDefaultPort,
               bool passive = false);
int FtpConnect(const Text& host, const Text& user, const Text& password, int port, FtpMode mode);

// Closes the connection, if any; the root handle stays open.
void FtpDisconnect();

// 1 when the server's current folder is now `folder`, else 0.
int FtpSetDirectory(const Text& folder);

// Lists the entries matching `pattern` ("*.*" at its end means "*") in the server's
// order and returns how many were accepted. Without a filter every entry is; a filter
// is reduced to the bits 0x37 (read-only, hidden, system, folder, archive) and accepts
// the entries sharing a bit with it, or, when 0, the entries whose attributes are 0.
// Each array given is replaced by exactly the accepted entries' names, attributes,
// sizes and last-write times; on any failure it becomes empty. A listing stops at
// kFtpListLimit entries, the largest count of five decimal digits: the bound of the
// arrays its callers keep, so a huge folder cannot take the process's memory.
constexpr int kFtpListLimit = 99999;
int FtpList(const Text& pattern, std::optional<int32_t> filter = std::nullopt, Array<Text>* names = nullptr,
            Array<int32_t>* attributes = nullptr, Array<int64_t>* sizes = nullptr, Array<DateTime>* times = nullptr);

// Transfers one file, binary unless `textMode`; blocks until the transfer ends. A
// download replaces an existing local file and always comes from the server; a broken
// one gives 0 and may leave the part that arrived. 1 on success, else 0.
int FtpDownload(const Text& remote, const Text& local, bool textMode = false);
int FtpUpload(const Text& local, const Text& remote, bool textMode = false);

// A binary download read in pieces of at most 16 KiB, each handed to `piece` as it
// arrives (false from it stops the transfer). More than `limit` bytes in all stop it
// before the piece that crosses the bound is handed over. A receive timeout (ms, 0: the
// context's own) bounds each wait for data where the platform honours it.
enum class FtpReadEnd { Done, Broken, TooLarge, Stopped };
using FtpPiece = std::function<bool(const char* data, size_t size)>;
FtpReadEnd FtpReadFile(const Text& remote, uint64_t limit, const FtpPiece& piece, uint32_t receiveTimeout = 0);

// Closes the FTP connection, if any, and the root handle, each as soon as no running
// operation holds it. The program frame calls this at exit; a later transfer would open
// the context again.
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
// For tests: whether the context holds an FTP connection.
bool FtpConnectionOpen();

}  // namespace zanvo

// The FTP operations on the context's one connection.
#include <string>
#include <utility>
#include <vector>

#include "context.h"
#include "datetime.h"
#include "gbk.h"
#include "internet.h"

namespace zanvo {

using internet_detail::Context;
using internet_detail::ContextLock;
using internet_detail::FtpConnection;
using internet_detail::InternetHandle;
using internet_detail::OpenRoot;
using internet_detail::SharedHandle;

namespace {

const int32_t kFilterBits = 0x37;
// Bytes asked for in one read of a transfer in pieces.
const DWORD kPieceSize = 16384;

// Puts `next` in the slot. The old connection closes when the caller drops the result,
// or later, when the operation running on it ends.
std::shared_ptr<FtpConnection> SwapConnection(std::shared_ptr<FtpConnection> next) {
  ContextLock lock;
  Context().ftp.swap(next);
  return next;
}

// The connection for one operation: taken when there is one and no other operation is
// running on it, given back at the end of the scope.
class FtpUse {
 public:
  FtpUse() {
    ContextLock lock;
    const std::shared_ptr<FtpConnection>& current = Context().ftp;
    if (current && !current->busy) {
      current->busy = true;
      connection_ = current;
    }
  }
  ~FtpUse() {
    if (!connection_) return;
    {
      ContextLock lock;
      connection_->busy = false;
    }
    connection_.reset();  // the last holder closes it, outside the lock
  }
  FtpUse(const FtpUse&) = delete;
  FtpUse& operator=(const FtpUse&) = delete;

  explicit operator bool() const { return connection_ != nullptr; }
  HINTERNET get() const { return connection_->session.get(); }
  FtpConnection& connection() const { return *connection_; }

 private:
  std::shared_ptr<FtpConnection> connection_;
};

HINTERNET OpenSession(HINTERNET root, const internet_detail::FtpLogin& login, bool passive) {
  HINTERNET session =
      InternetConnectW(root, login.host.c_str(), login.port, login.user.empty() ? nullptr : login.user.c_str(),
                       login.password.empty() ? nullptr : login.password.c_str(), INTERNET_SERVICE_FTP,
                       passive ? INTERNET_FLAG_PASSIVE : 0, 0);
  if (session) internet_detail::SetBounds(session);
  return session;
}

// The same server again in active mode, in the folder the passive session was in. A
// server that answers the login but cannot make a passive data connection (its data
// ports blocked, a NAT before it) may still reach this machine; WinINet does not retry
// on its own.
bool FallBackToActive(FtpConnection& c) {
  if (!c.mayFallBack) return false;
  c.mayFallBack = false;
  c.session.reset(OpenSession(c.root->get(), c.login, false));
  if (!c.session) return false;
  return c.folder.empty() || FtpSetCurrentDirectoryW(c.session.get(), c.folder.c_str());
}

// Runs one data transfer on the connection. `attempt` tells whether its data connection
// worked (whatever became of the transfer); on a connection still on its first passive
// transfers, one whose data connection failed is run once more in active mode. Passive
// mode stays once a data connection has worked in it.
template <class Attempt>
void Transfer(FtpUse& ftp, Attempt attempt) {
  FtpConnection& c = ftp.connection();
  if (attempt(c.session.get())) {
    c.mayFallBack = false;
    return;
  }
  if (FallBackToActive(c)) attempt(c.session.get());
}

DWORD TransferType(bool textMode) { return textMode ? FTP_TRANSFER_TYPE_ASCII : FTP_TRANSFER_TYPE_BINARY; }

Text SearchPattern(const Text& pattern) {
  const std::string& p = pattern.str();
  if (p.size() >= 3 && p.compare(p.size() - 3, 3, "*.*") == 0) return Text(p.substr(0, p.size() - 2));
  return pattern;
}

bool Accepted(const std::optional<int32_t>& filter, DWORD attributes) {
  if (!filter) return true;
  const DWORD bits = static_cast<DWORD>(*filter & kFilterBits);
  return bits == 0 ? attributes == 0 : (bits & attributes) != 0;
}

// The file time as it stands, without a time-zone adjustment.
DateTime ToDateTime(const FILETIME& time) {
  SYSTEMTIME s;
  if (!FileTimeToSystemTime(&time, &s)) return DateTime();
  DateFields f;
  f.year = s.wYear;
  f.month = s.wMonth;
  f.day = s.wDay;
  f.hour = s.wHour;
  f.minute = s.wMinute;
  f.second = s.wSecond;
  DateTime t = MakeDateTime(f);
  t.days += s.wMilliseconds / 86400000.0;
  return t;
}

// The accepted entries; only the columns asked for are kept.
struct Listing {
  int count = 0;
  std::vector<Text> names;
  std::vector<int32_t> attributes;
  std::vector<int64_t> sizes;
  std::vector<DateTime> times;
  bool wantNames = false, wantAttributes = false, wantSizes = false, wantTimes = false;

  void Add(const WIN32_FIND_DATAW& entry) {
    ++count;
    if (wantNames) names.push_back(PathFromWide(entry.cFileName));
    if (wantAttributes) attributes.push_back(static_cast<int32_t>(entry.dwFileAttributes));
    if (wantSizes) sizes.push_back(static_cast<int64_t>((uint64_t{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow));
    if (wantTimes) times.push_back(ToDateTime(entry.ftLastWriteTime));
  }
};

void List(const Text& pattern, const std::optional<int32_t>& filter, Listing& listing) {
  FtpUse ftp;
  if (!ftp) return;
  const std::wstring search = ToWide(SearchPattern(pattern));
  Transfer(ftp, [&](HINTERNET session) {
    WIN32_FIND_DATAW entry;
    InternetHandle find(FtpFindFirstFileW(session, search.empty() ? nullptr : search.c_str(), &entry,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    // Nothing matching is a listing that came through.
    if (!find) return GetLastError() == ERROR_NO_MORE_FILES;
    do {
      if (Accepted(filter, entry.dwFileAttributes)) listing.Add(entry);
    } while (listing.count < kFtpListLimit && InternetFindNextFileW(find.get(), &entry));
    return true;
  });
}

// `total` counts the bytes that arrived: none when the file could not be opened or its
// data connection failed.
FtpReadEnd ReadPieces(HINTERNET session, const std::wstring& remote, uint64_t limit, const FtpPiece& piece,
                      uint32_t receiveTimeout, uint64_t& total) {
  if (receiveTimeout) {
    DWORD ms = receiveTimeout;
    InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
    InternetSetOptionW(session, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &ms, sizeof ms);
  }
  InternetHandle file(FtpOpenFileW(session, remote.c_str(), GENERIC_READ,
                                   INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | FTP_TRANSFER_TYPE_BINARY, 0));
  if (!file) return FtpReadEnd::Broken;
  std::string buffer(kPieceSize, '\0');
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(file.get(), buffer.data(), kPieceSize, &got)) return FtpReadEnd::Broken;
    if (got == 0) return FtpReadEnd::Done;
    total += got;
    // Closing the handle early ends the transfer: nothing past the bound is taken.
    if (total > limit) return FtpReadEnd::TooLarge;
    if (!piece(buffer.data(), got)) return FtpReadEnd::Stopped;
  }
}

template <class T>
void Replace(Array<T>* array, std::vector<T>& items) {
  if (array) *array = Array<T>(std::move(items));
}

}  // namespace

int FtpConnect(const Text& host, const Text& user, const Text& password, int port, FtpMode mode) {
  SwapConnection(nullptr);
  SharedHandle root = OpenRoot(internet_detail::Root::kFtp);
  if (!root) return 0;
  internet_detail::FtpLogin login{ToWide(host), ToWide(user), ToWide(password), static_cast<INTERNET_PORT>(port)};
  HINTERNET session = OpenSession(root->get(), login, mode != FtpMode::kActive);
  if (!session) return 0;
  auto connection = std::make_shared<FtpConnection>(std::move(root), session);
  if (mode == FtpMode::kPassiveThenActive) {
    connection->mayFallBack = true;
    connection->login = std::move(login);
  }
  SwapConnection(std::move(connection));
  return 1;
}

int FtpConnect(const Text& host, const Text& user, const Text& password, int port, bool passive) {
  return FtpConnect(host, user, password, port, passive ? FtpMode::kPassive : FtpMode::kActive);
}

void FtpDisconnect() { SwapConnection(nullptr); }

int FtpSetDirectory(const Text& folder) {
  FtpUse ftp;
  if (!ftp) return 0;
  if (!FtpSetCurrentDirectoryW(ftp.get(), ToWide(folder).c_str())) return 0;
  FtpConnection& c = ftp.connection();
  if (c.mayFallBack) {
    // As the server names it, so that a relative folder is found again from the login folder.
    wchar_t current[MAX_PATH];
    DWORD size = MAX_PATH;
    c.folder = FtpGetCurrentDirectoryW(ftp.get(), current, &size) ? current : L"";
  }
  return 1;
}

int FtpList(const Text& pattern, std::optional<int32_t> filter, Array<Text>* names, Array<int32_t>* attributes,
            Array<int64_t>* sizes, Array<DateTime>* times) {
  Listing listing;
  listing.wantNames = names != nullptr;
  listing.wantAttributes = attributes != nullptr;
  listing.wantSizes = sizes != nullptr;
  listing.wantTimes = times != nullptr;
  List(pattern, filter, listing);
  Replace(names, listing.names);
  Replace(attributes, listing.attributes);
  Replace(sizes, listing.sizes);
  Replace(times, listing.times);
  return listing.count;
}

int FtpDownload(const Text& remote, const Text& local, bool textMode) {
  FtpUse ftp;
  if (!ftp) return 0;
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | TransferType(textMode);
  const std::wstring from = ToWide(remote), to = ToWide(local);
  bool done = false;
  Transfer(ftp, [&](HINTERNET session) {
    return done = FtpGetFileW(session, from.c_str(), to.c_str(), FALSE, FILE_ATTRIBUTE_NORMAL, flags, 0);
  });
  return done ? 1 : 0;
}

FtpReadEnd FtpReadFile(const Text& remote, uint64_t limit, const FtpPiece& piece, uint32_t receiveTimeout) {
  FtpUse ftp;
  if (!ftp) return FtpReadEnd::Broken;
  const std::wstring name = ToWide(remote);
  FtpReadEnd end = FtpReadEnd::Broken;
  Transfer(ftp, [&](HINTERNET session) {
    uint64_t total = 0;
    end = ReadPieces(session, name, limit, piece, receiveTimeout, total);
    return end != FtpReadEnd::Broken || total > 0;
  });
  return end;
}

int FtpUpload(const Text& local, const Text& remote, bool textMode) {
  FtpUse ftp;
  if (!ftp) return 0;
  const std::wstring from = ToWide(local), to = ToWide(remote);
  bool done = false;
  Transfer(ftp, [&](HINTERNET session) {
    return done = FtpPutFileW(session, from.c_str(), to.c_str(), TransferType(textMode), 0);
  });
  return done ? 1 : 0;
}

bool FtpConnectionOpen() {
  ContextLock lock;
  return Context().ftp != nullptr;
}

}  // namespace zanvo

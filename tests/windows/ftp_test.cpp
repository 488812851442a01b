// The FTP operations against tools/ftp_server.py on 127.0.0.1, started by this test, in
// active and in passive mode. The server's command log shows how the client talked and
// when its sessions began and ended ("* connected", "* disconnected", "* sent NAME").
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datetime.h"
#include "gbk.h"
#include "internet.h"
#include "temp_folder.h"
#include "test_ftp_server.h"
#include "text_ut.h"

using zanvo::Array;
using zanvo::DateTime;
using zanvo::Text;

namespace {

const char kHost[] = "127.0.0.1";

// ---- files ----

std::string Pattern(size_t n, unsigned seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i + seed) % 251);
  return s;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
  CloseHandle(f);
  return ok;
}

// The file's bytes; nullopt when it cannot be opened.
std::optional<std::string> ReadBytes(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string s(GetFileSize(f, nullptr), '\0');
  DWORD got = 0;
  if (!s.empty()) ReadFile(f, s.data(), static_cast<DWORD>(s.size()), &got, nullptr);
  CloseHandle(f);
  s.resize(got);
  return s;
}

long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return -1;
  return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

using test_files::RemoveTree;

// A fresh folder of this process under the temporary folder.
std::wstring NewFolder(const std::wstring& name) { return test_files::FreshTempFolder(L"zanvo_ftp_", L"_" + name); }

bool SetWriteTime(const std::wstring& path, const SYSTEMTIME& utc) {
  HANDLE f = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  FILETIME t;
  bool ok = SystemTimeToFileTime(&utc, &t) && SetFileTime(f, nullptr, nullptr, &t);
  CloseHandle(f);
  return ok;
}

Text T(const std::wstring& path) { return zanvo::FromWide(path); }

std::vector<Text> Names(std::initializer_list<const char*> names) {
  return std::vector<Text>(names.begin(), names.end());
}

// ---- a server per suite ----

class ServerFolders {
 public:
  // Empty on success.
  std::string Start(const std::wstring& name, const std::wstring& options) {
    folder = NewFolder(name);
    root = folder + L"\\root";
    local = folder + L"\\local";
    log = folder + L"\\commands.log";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW(local.c_str(), nullptr);
    return server.Start(root, log, options);
  }
  void Stop() {
    zanvo::CloseInternet();
    server.Stop();
    RemoveTree(folder);
  }

  void ClearLog() const {
    HANDLE f = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, TRUNCATE_EXISTING,
                           0, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  }
  // The command lines the server received since the last ClearLog.
  std::vector<std::string> Commands() const {
    std::vector<std::string> lines;
    std::string text = ReadBytes(log).value_or("");
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  // Index of the first line starting with `verb` at or after `from`, or -1.
  int Find(const std::string& verb, int from = 0) const {
    std::vector<std::string> lines = Commands();
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].compare(0, verb.size(), verb) == 0) return static_cast<int>(i);
    return -1;
  }
  // Waits (bounded) for a line the server may not have written yet.
  bool WaitFor(const std::string& verb, int from = 0) const {
    for (int waited = 0; waited < 10000; waited += 50) {
      if (Find(verb, from) >= 0) return true;
      Sleep(50);
    }
    return false;
  }
  // Where this test's first session logged in. The end of the previous test's session
  // may reach the log after it was cleared, but always before this line.
  int FirstLogIn() const { return Find("USER"); }

  test_ftp::Server server;
  std::wstring folder, root, local, log;
};

// ---- active and passive ----

class FtpModes : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    startError_ = s_.Start(L"modes", L"--break-downloads");
    if (!startError_.empty()) return;
    MakeListingFolder(s_.root + L"\\list");
    CreateDirectoryW((s_.root + L"\\files").c_str(), nullptr);
  }
  static void TearDownTestSuite() { s_.Stop(); }
  void SetUp() override {
    ASSERT_EQ("", startError_);
    zanvo::FtpDisconnect();
    s_.ClearLog();
  }
  void TearDown() override { zanvo::FtpDisconnect(); }

  static bool Passive() { return GetParam(); }
  static int Connect(const char* password = test_ftp::kPassword) {
    return zanvo::FtpConnect(kHost, test_ftp::kUser, password, s_.server.port(), Passive());
  }
  static std::wstring Remote(const std::wstring& name) { return s_.root + L"\\files\\" + name; }
  static std::wstring Local(const std::wstring& name) { return s_.local + L"\\" + name; }
  // A file name of this mode, so the two modes never share a file.
  static std::wstring Named(const std::wstring& name) { return (Passive() ? L"passive-" : L"active-") + name; }
  static Text RemoteText(const std::wstring& name) { return T(L"files/" + name); }

  // The listing folder: plain files, a folder, a Chinese name; a.txt last written on
  // 17 May 2020 (listed by date only), recent.txt three hours ago (listed with the time).
  static void MakeListingFolder(const std::wstring& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    WriteBytes(folder + L"\\a.txt", "aaaaa");
    WriteBytes(folder + L"\\b.bin", Pattern(1234));
    WriteBytes(folder + L"\\noext", "");
    WriteBytes(folder + L"\\中文名.txt", "chinese");
    WriteBytes(folder + L"\\recent.txt", "rr");
    CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
    WriteBytes(folder + L"\\sub\\inner.txt", "in");
    SYSTEMTIME old = {};
    old.wYear = 2020;
    old.wMonth = 5;
    old.wDay = 17;
    old.wHour = 8;
    old.wMinute = 9;
    SetWriteTime(folder + L"\\a.txt", old);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= 3ull * 3600 * 10000000;
    t.QuadPart -= t.QuadPart % (60ull * 10000000);  // whole minutes, as the listing shows them
    FILETIME recent{t.LowPart, t.HighPart};
    FileTimeToSystemTime(&recent, &recent_);
    SetWriteTime(folder + L"\\recent.txt", recent_);
  }

  static inline ServerFolders s_;
  static inline std::string startError_;
  static inline SYSTEMTIME recent_ = {};
};

INSTANTIATE_TEST_SUITE_P(Ftp, FtpModes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Passive" : "Active"; });

TEST_P(FtpModes, LogInAcceptedOrRefused) {
  const int unused = test_http::UnusedPort();
  struct Case {
    const char* what;
    const char* user;
    const char* password;
    int port;
    int want;
  } cases[] = {
      {"right password", test_ftp::kUser, test_ftp::kPassword, s_.server.port(), 1},
      {"wrong password", test_ftp::kUser, "wrong", s_.server.port(), 0},
      {"unknown user", "nobody", test_ftp::kPassword, s_.server.port(), 0},
      {"anonymous, not allowed here", "", "", s_.server.port(), 0},
      {"nobody listening", test_ftp::kUser, test_ftp::kPassword, unused, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Connected before: a refused log-in must not leave the old connection open either.
    ASSERT_EQ(1, Connect());
    EXPECT_EQ(c.want, zanvo::FtpConnect(kHost, c.user, c.password, c.port, Passive()));
    EXPECT_EQ(c.want == 1, zanvo::FtpConnectionOpen());
    EXPECT_EQ(c.want, zanvo::FtpSetDirectory("/list"));
  }
}

TEST_P(FtpModes, ConnectingWhileConnectedClosesTheOldConnectionFirst) {
  ASSERT_EQ(1, Connect());
  ASSERT_EQ(1, Connect());
  EXPECT_TRUE(zanvo::FtpConnectionOpen());
  const int firstUser = s_.FirstLogIn();
  const int closed = s_.Find("* disconnected", firstUser);
  const int secondUser = s_.Find("USER", firstUser + 1);
  EXPECT_LE(0, firstUser);
  EXPECT_LT(firstUser, closed);
  EXPECT_LT(closed, secondUser);
  EXPECT_EQ(1, zanvo::FtpSetDirectory("/list"));
}

TEST_P(FtpModes, DisconnectClosesTheConnectionAndKeepsTheRoot) {
  ASSERT_EQ(1, Connect());
  zanvo::FtpDisconnect();
  EXPECT_FALSE(zanvo::FtpConnectionOpen());
  EXPECT_TRUE(zanvo::InternetRootOpen());
  EXPECT_TRUE(s_.WaitFor("* disconnected", s_.FirstLogIn()));
  EXPECT_EQ(0, zanvo::FtpSetDirectory("/list"));
  zanvo::FtpDisconnect();  // a second time: nothing to do
}

TEST_P(FtpModes, SetDirectory) {
  ASSERT_EQ(1, Connect());
  EXPECT_EQ(1, zanvo::FtpSetDirectory("/list"));
  EXPECT_EQ(1, zanvo::FtpSetDirectory("sub"));
  Array<Text> names;
  EXPECT_EQ(1, zanvo::FtpList("*", std::nullopt, &names));
  EXPECT_EQ(Array<Text>{"inner.txt"}, names);
  EXPECT_EQ(0, zanvo::FtpSetDirectory("no such folder"));
  EXPECT_EQ(1, zanvo::FtpSetDirectory("/"));
}

struct Entry {
  int32_t attributes;
  int32_t size;
};

TEST_P(FtpModes, ListingPatternsAndFilters) {
  const std::map<std::string, Entry> kEntries = {
      {"a.txt", {0, 5}},
      {"b.bin", {0, 1234}},
      {"noext", {0, 0}},
      {"recent.txt", {0, 2}},
      {"sub", {FILE_ATTRIBUTE_DIRECTORY, 0}},
      {"中文名.txt", {0, 7}},
      {"inner.txt", {0, 2}},
  };
  const auto kAll = Names({"a.txt", "b.bin", "noext", "recent.txt", "sub", "中文名.txt"});
  const auto kFiles = Names({"a.txt", "b.bin", "noext", "recent.txt", "中文名.txt"});
  struct Case {
    const char* pattern;
    std::optional<int32_t> filter;
    std::vector<Text> names;  // in the server's order
  } cases[] = {
      {"*", std::nullopt, kAll},
      {"*.*", std::nullopt, kAll},  // names without a dot too
      {"", std::nullopt, kAll},
      {"a.txt", std::nullopt, Names({"a.txt"})},
      {"*.txt", std::nullopt, Names({"a.txt", "recent.txt", "中文名.txt"})},
      {"中文名.txt", std::nullopt, Names({"中文名.txt"})},
      {"sub/*.*", std::nullopt, Names({"inner.txt"})},
      {"sub\\*", std::nullopt, Names({"inner.txt"})},
      {"/list/sub/*.*", std::nullopt, Names({"inner.txt"})},
      {"*", FILE_ATTRIBUTE_DIRECTORY, Names({"sub"})},
      {"*", 0, kFiles},
      {"*", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL, Names({"sub"})},  // 0x80 is no filter bit
      {"*", FILE_ATTRIBUTE_NORMAL, kFiles},                                     // so this is filter 0
      {"*", FILE_ATTRIBUTE_HIDDEN, Names({})},
      {"*.txt", FILE_ATTRIBUTE_DIRECTORY, Names({})},
      {"nothing*", std::nullopt, Names({})},
      {"no such folder/*", std::nullopt, Names({})},
  };
  ASSERT_EQ(1, Connect());
  ASSERT_EQ(1, zanvo::FtpSetDirectory("/list"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + (c.filter ? " filter " + std::to_string(*c.filter) : ""));
    Array<Text> names;
    Array<int32_t> attributes;
    Array<int64_t> sizes;
    Array<DateTime> times;
    const int count = zanvo::FtpList(c.pattern, c.filter, &names, &attributes, &sizes, &times);
    EXPECT_EQ(static_cast<int>(c.names.size()), count);
    EXPECT_EQ(Array<Text>(c.names), names);
    ASSERT_EQ(count, attributes.size());
    ASSERT_EQ(count, sizes.size());
    ASSERT_EQ(count, times.size());
    for (int i = 1; i <= names.size(); ++i) {
      SCOPED_TRACE(names[i].str());
      auto e = kEntries.find(names[i].str());
      ASSERT_NE(kEntries.end(), e);
      EXPECT_EQ(e->second.attributes, attributes[i]);
      if (!(e->second.attributes & FILE_ATTRIBUTE_DIRECTORY)) { EXPECT_EQ(e->second.size, sizes[i]); }
    }
  }
  // Listing only the names leaves the other arrays alone.
  Array<int32_t> untouched{7};
  Array<Text> names;
  EXPECT_EQ(1, zanvo::FtpList("a.txt", std::nullopt, &names));
  EXPECT_EQ(Array<Text>{"a.txt"}, names);
  EXPECT_EQ(Array<int32_t>{7}, untouched);
}

TEST_P(FtpModes, LastWriteTimesAsListedWithoutTimeZone) {
  ASSERT_EQ(1, Connect());
  ASSERT_EQ(1, zanvo::FtpSetDirectory("/list"));
  Array<DateTime> times;
  ASSERT_EQ(1, zanvo::FtpList("a.txt", std::nullopt, nullptr, nullptr, nullptr, &times));
  // An old file is listed by its date alone; the time of day is the client's choice.
  zanvo::DateFields old = zanvo::SplitDateTime(times[1]);
  EXPECT_EQ(2020, old.year);
  EXPECT_EQ(5, old.month);
  EXPECT_EQ(17, old.day);
  // A recent one with its time of day (the server lists UTC); the year is the client's guess.
  ASSERT_EQ(1, zanvo::FtpList("recent.txt", std::nullopt, nullptr, nullptr, nullptr, &times));
  zanvo::DateFields recent = zanvo::SplitDateTime(times[1]);
  EXPECT_EQ(recent_.wMonth, recent.month);
  EXPECT_EQ(recent_.wDay, recent.day);
  EXPECT_EQ(recent_.wHour, recent.hour);
  EXPECT_EQ(recent_.wMinute, recent.minute);
  EXPECT_EQ(0, recent.second);
}

TEST_P(FtpModes, ListingArraysAreReplacedNeverAppendedTo) {
  ASSERT_EQ(1, Connect());
  ASSERT_EQ(1, zanvo::FtpSetDirectory("/list"));
  Array<Text> names{"x", "y", "z"};
  Array<int32_t> attributes{1, 2, 3};
  Array<int64_t> sizes{4, 5, 6};
  Array<DateTime> times{DateTime{1}, DateTime{2}, DateTime{3}};
  EXPECT_EQ(1, zanvo::FtpList("b.bin", std::nullopt, &names, &attributes, &sizes, &times));
  EXPECT_EQ(Array<Text>{"b.bin"}, names);
  EXPECT_EQ(Array<int32_t>{0}, attributes);
  EXPECT_EQ(Array<int64_t>{1234}, sizes);
  EXPECT_EQ(1, times.size());
  // Nothing matching empties every array given.
  EXPECT_EQ(0, zanvo::FtpList("nothing", std::nullopt, &names, &attributes, &sizes, &times));
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(attributes.empty());
  EXPECT_TRUE(sizes.empty());
  EXPECT_TRUE(times.empty());
}

TEST_P(FtpModes, BinaryFilesArriveByteForByte) {
  const std::string big = Pattern(20 << 20);
  const std::wstring name = Named(L"big.bin");
  ASSERT_TRUE(WriteBytes(Local(name), big));
  ASSERT_EQ(1, Connect());
  EXPECT_EQ(1, zanvo::FtpUpload(T(Local(name)), RemoteText(name)));
  EXPECT_TRUE(ReadBytes(Remote(name)) == big);
  const std::wstring back = Local(Named(L"big-back.bin"));
  EXPECT_EQ(1, zanvo::FtpDownload(RemoteText(name), T(back)));
  EXPECT_TRUE(ReadBytes(back) == big);
  EXPECT_GE(s_.Find("TYPE I"), 0);
  EXPECT_LT(s_.Find("TYPE A"), 0);
  // The data connections of the mode asked for, and only those.
  const bool portSeen = s_.Find("PORT") >= 0 || s_.Find("EPRT") >= 0;
  const bool pasvSeen = s_.Find("PASV") >= 0 || s_.Find("EPSV") >= 0;
  EXPECT_EQ(!Passive(), portSeen);
  EXPECT_EQ(Passive(), pasvSeen);
  DeleteFileW(Local(name).c_str());
  DeleteFileW(back.c_str());
}

TEST_P(FtpModes, TextModeChangesLineEnds) {
  const std::wstring remote = Named(L"lines.txt");
  ASSERT_TRUE(WriteBytes(Remote(remote), "one\ntwo\r\nthree\n"));
  ASSERT_TRUE(WriteBytes(Local(Named(L"crlf.txt")), "a\r\nb\r\n"));
  ASSERT_EQ(1, Connect());
  struct Case {
    bool textMode;
    const char* downloaded;  // of "one\ntwo\r\nthree\n" on the server
    const char* uploaded;    // of "a\r\nb\r\n" here
  } cases[] = {
      {true, "one\r\ntwo\r\nthree\r\n", "a\nb\n"},
      {false, "one\ntwo\r\nthree\n", "a\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textMode ? "text" : "binary");
    s_.ClearLog();
    const std::wstring local = Local(Named(L"lines-down.txt"));
    EXPECT_EQ(1, zanvo::FtpDownload(RemoteText(remote), T(local), c.textMode));
    EXPECT_EQ(c.downloaded, ReadBytes(local).value_or("(missing)"));
    const std::wstring up = Named(L"lines-up.txt");
    EXPECT_EQ(1, zanvo::FtpUpload(T(Local(Named(L"crlf.txt"))), RemoteText(up), c.textMode));
    EXPECT_EQ(c.uploaded, ReadBytes(Remote(up)).value_or("(missing)"));
    EXPECT_GE(s_.Find(c.textMode ? "TYPE A" : "TYPE I"), 0);
    EXPECT_LT(s_.Find(c.textMode ? "TYPE I" : "TYPE A"), 0);
  }
}

TEST_P(FtpModes, ADownloadReplacesAnExistingLongerFile) {
  const std::wstring name = Named(L"short.bin");
  ASSERT_TRUE(WriteBytes(Remote(name), "short"));
  const std::wstring local = Local(name);
  ASSERT_TRUE(WriteBytes(local, Pattern(100000)));
  ASSERT_EQ(1, Connect());
  EXPECT_EQ(1, zanvo::FtpDownload(RemoteText(name), T(local)));
  EXPECT_EQ("short", ReadBytes(local).value_or("(missing)"));
}

TEST_P(FtpModes, DownloadsAndListingsAlwaysComeFromTheServer) {
  const std::wstring name = Named(L"changing.bin");
  const std::wstring local = Local(name);
  ASSERT_EQ(1, Connect());
  for (size_t size : {3000, 70}) {
    SCOPED_TRACE(size);
    const std::string content = Pattern(size, static_cast<unsigned>(size));
    ASSERT_TRUE(WriteBytes(Remote(name), content));
    Array<int64_t> sizes;
    EXPECT_EQ(1, zanvo::FtpList(RemoteText(name), std::nullopt, nullptr, nullptr, &sizes));
    EXPECT_EQ(Array<int64_t>{static_cast<int64_t>(size)}, sizes);
    EXPECT_EQ(1, zanvo::FtpDownload(RemoteText(name), T(local)));
    EXPECT_TRUE(ReadBytes(local) == content);
  }
}

// Reading in pieces: the whole file within its bound, never a byte past it.
TEST_P(FtpModes, ReadingInPiecesStopsPastTheBound) {
  // Larger than what the two ends' socket buffers can hold, so a transfer ended early
  // shows at the server.
  const std::string content = Pattern(16 << 20);
  const std::wstring name = Named(L"pieces.bin");
  ASSERT_TRUE(WriteBytes(Remote(name), content));
  struct Case {
    const char* what;
    uint64_t limit;
    size_t stopAfter;  // bytes after which the reader says stop; 0: never
    zanvo::FtpReadEnd end;
    bool whole;
  } cases[] = {
      {"a bound above the size", content.size() + 1, 0, zanvo::FtpReadEnd::Done, true},
      {"a bound equal to the size", content.size(), 0, zanvo::FtpReadEnd::Done, true},
      {"a bound one byte short", content.size() - 1, 0, zanvo::FtpReadEnd::TooLarge, false},
      {"a bound of nothing", 0, 0, zanvo::FtpReadEnd::TooLarge, false},
      {"the reader stops", content.size(), 100000, zanvo::FtpReadEnd::Stopped, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_.ClearLog();
    ASSERT_EQ(1, Connect());
    std::string got;
    size_t largest = 0;
    zanvo::FtpReadEnd end = zanvo::FtpReadFile(RemoteText(name), c.limit, [&](const char* data, size_t size) {
      got.append(data, size);
      largest = std::max(largest, size);
      return c.stopAfter == 0 || got.size() < c.stopAfter;
    });
    EXPECT_EQ(static_cast<int>(c.end), static_cast<int>(end));
    EXPECT_LE(got.size(), c.limit);
    EXPECT_LE(largest, 16384u);
    EXPECT_TRUE(got == content.substr(0, got.size())) << "the bytes as sent";
    EXPECT_EQ(c.whole, got.size() == content.size());
    if (got.size() < content.size() / 2) {
      // The transfer was ended, not read to its end and thrown away.
      zanvo::FtpDisconnect();
      EXPECT_TRUE(s_.WaitFor("* incomplete files/" + std::string(T(name).str())));
    }
  }
  zanvo::FtpDisconnect();
  EXPECT_EQ(zanvo::FtpReadEnd::Broken,
            zanvo::FtpReadFile(RemoteText(name), content.size(), [](const char*, size_t) { return true; }))
      << "no connection";
  ASSERT_EQ(1, Connect());
  EXPECT_EQ(zanvo::FtpReadEnd::Broken,
            zanvo::FtpReadFile("files/no such file", 100, [](const char*, size_t) { return true; }));
}

TEST_P(FtpModes, AServerGoneMidDownloadGivesZero) {
  // The server drops the session after the first half of a "broken*" file.
  const std::wstring name = Named(L"broken.bin");
  const std::string content = Pattern(1 << 20);
  ASSERT_TRUE(WriteBytes(s_.root + L"\\files\\broken-" + name, content));
  const std::wstring local = Local(name);
  ASSERT_TRUE(WriteBytes(local, "an older, unrelated file"));
  ASSERT_EQ(1, Connect());
  EXPECT_EQ(0, zanvo::FtpDownload(T(L"files/broken-" + name), T(local)));
  EXPECT_GE(s_.Find("* incomplete files/broken-" + std::string(T(name).str())), 0);
  // The platform may keep the part that arrived (never more) or remove it.
  std::optional<std::string> kept = ReadBytes(local);
  if (kept) {
    EXPECT_LE(kept->size(), content.size() / 2);
    EXPECT_TRUE(*kept == content.substr(0, kept->size()));
  }
}

TEST_P(FtpModes, FailedTransfersGiveZero) {
  ASSERT_EQ(1, Connect());
  EXPECT_EQ(0, zanvo::FtpDownload("files/no such file", T(Local(Named(L"none.bin")))));
  EXPECT_EQ(0, zanvo::FtpUpload(T(Local(L"no such file")), RemoteText(Named(L"none.bin"))));
  EXPECT_FALSE(Exists(Remote(Named(L"none.bin"))));
  // The connection carries on.
  EXPECT_EQ(1, zanvo::FtpSetDirectory("/list"));
}

// ---- without a connection ----

TEST(FtpWithoutConnection, EveryOperationFailsAtOnceAndListingArraysAreEmptied) {
  zanvo::CloseInternet();
  const std::wstring folder = NewFolder(L"none");
  const std::wstring local = folder + L"\\here.bin";
  ASSERT_TRUE(WriteBytes(local, "here"));
  zanvo::FtpDisconnect();
  EXPECT_FALSE(zanvo::FtpConnectionOpen());
  EXPECT_EQ(0, zanvo::FtpSetDirectory("/"));
  EXPECT_EQ(0, zanvo::FtpDownload("here.bin", T(folder + L"\\there.bin")));
  EXPECT_FALSE(Exists(folder + L"\\there.bin"));
  EXPECT_EQ(0, zanvo::FtpUpload(T(local), "here.bin"));
  EXPECT_EQ(0, zanvo::FtpDownload("here.bin", T(local), true));
  EXPECT_EQ("here", ReadBytes(local).value_or("(missing)"));

  Array<Text> names{"x"};
  Array<int32_t> attributes{1};
  Array<int64_t> sizes{2};
  Array<DateTime> times{DateTime{3}};
  EXPECT_EQ(0, zanvo::FtpList("*", std::nullopt, &names, &attributes, &sizes, &times));
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(attributes.empty());
  EXPECT_TRUE(sizes.empty());
  EXPECT_TRUE(times.empty());
  sizes = Array<int64_t>{2};
  EXPECT_EQ(0, zanvo::FtpList("*", 0x10, nullptr, nullptr, &sizes));
  EXPECT_TRUE(sizes.empty());
  RemoveTree(folder);
}

// ---- a folder larger than a listing keeps ----

// The server shows 100 000 made-up names in "many": a listing keeps the first 99 999, in
// every array asked for, so that a huge folder cannot take the process's memory.
// Disabled: Wine's FTP client takes over ten minutes to read such a listing.
TEST(FtpHugeFolder, DISABLED_AListingStopsAtItsBound) {
  ServerFolders s;
  ASSERT_EQ("", s.Start(L"huge", L"--list-names 100000"));
  ASSERT_TRUE(CreateDirectoryW((s.root + L"\\many").c_str(), nullptr));
  ASSERT_EQ(1, zanvo::FtpConnect(kHost, test_ftp::kUser, test_ftp::kPassword, s.server.port(), true));
  ASSERT_EQ(1, zanvo::FtpSetDirectory("/many"));
  Array<Text> names;
  Array<int64_t> sizes;
  EXPECT_EQ(zanvo::kFtpListLimit, zanvo::FtpList("*", std::nullopt, &names, nullptr, &sizes));
  ASSERT_EQ(zanvo::kFtpListLimit, names.size());
  EXPECT_EQ(zanvo::kFtpListLimit, sizes.size());
  EXPECT_EQ(Text("many000001"), names[1]);
  EXPECT_EQ(Text("many099999"), names[names.size()]);
  zanvo::FtpDisconnect();
  s.Stop();
}

// ---- two threads, as the update component uses them ----

// A transfer on a worker thread (slowed by the server to 6 s, far longer than the checks
// made meanwhile) while this thread reads the growing local file's size and then lets go
// of the connection.
class FtpThreads : public ::testing::Test {
 protected:
  static constexpr size_t kSize = 8 << 20;
  static void SetUpTestSuite() {
    startError_ = s_.Start(L"threads", L"--download-rate " + std::to_wstring(kSize / 6));
    if (startError_.empty()) WriteBytes(s_.root + L"\\slow.bin", Pattern(kSize));
  }
  static void TearDownTestSuite() { s_.Stop(); }
  void SetUp() override {
    ASSERT_EQ("", startError_);
    s_.ClearLog();
  }
  void TearDown() override { zanvo::FtpDisconnect(); }

  struct Download {
    Text remote, local;
    int result = -1;
  };
  static DWORD WINAPI DownloadThread(void* p) {
    auto* d = static_cast<Download*>(p);
    d->result = zanvo::FtpDownload(d->remote, d->local);
    return 0;
  }

  static inline ServerFolders s_;
  static inline std::string startError_;
};

TEST_F(FtpThreads, LettingGoDuringATransferTakesEffectWhenItEnds) {
  enum class Action { Disconnect, CloseInternet, ConnectAgain };
  struct Case {
    const char* what;
    Action action;
  } cases[] = {
      {"disconnect", Action::Disconnect},
      {"close the context", Action::CloseInternet},
      {"connect again", Action::ConnectAgain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_.ClearLog();
    const std::wstring local = s_.local + L"\\slow.bin";
    DeleteFileW(local.c_str());
    ASSERT_EQ(1, zanvo::FtpConnect(kHost, test_ftp::kUser, test_ftp::kPassword, s_.server.port(), true));
    Download d{"slow.bin", T(local)};
    HANDLE worker = CreateThread(nullptr, 0, DownloadThread, &d, 0, nullptr);
    ASSERT_NE(nullptr, worker);
    auto running = [&] { return WaitForSingleObject(worker, 0) == WAIT_TIMEOUT; };
    // The GUI thread watches the file grow.
    for (int waited = 0; running() && FileSize(local) <= 0 && waited < 30000; waited += 10) Sleep(10);

    // Another operation meanwhile finds no connection to use.
    EXPECT_TRUE(running()) << "the transfer is still going";  // not ASSERT: the worker holds `d`
    Array<Text> names{"x"};
    const int listed = zanvo::FtpList("*", std::nullopt, &names);
    EXPECT_TRUE(running()) << "the transfer went on through the listing";
    EXPECT_EQ(0, listed);
    EXPECT_TRUE(names.empty());
    switch (c.action) {
      case Action::Disconnect:
        zanvo::FtpDisconnect();
        EXPECT_FALSE(zanvo::FtpConnectionOpen());
        break;
      case Action::CloseInternet:
        zanvo::CloseInternet();
        EXPECT_FALSE(zanvo::FtpConnectionOpen());
        EXPECT_FALSE(zanvo::InternetRootOpen());
        break;
      case Action::ConnectAgain:
        EXPECT_EQ(1, zanvo::FtpConnect(kHost, test_ftp::kUser, test_ftp::kPassword, s_.server.port(), true));
        EXPECT_EQ(1, zanvo::FtpList("*", std::nullopt, &names));  // the new connection is free
        break;
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker, 120000));
    CloseHandle(worker);
    EXPECT_EQ(1, d.result);
    EXPECT_EQ(kSize, static_cast<size_t>(FileSize(local)));
    EXPECT_TRUE(ReadBytes(local) == Pattern(kSize));
    // The old connection was closed, and only once its transfer had ended.
    const int logIn = s_.FirstLogIn();
    EXPECT_TRUE(s_.WaitFor("* disconnected", logIn));
    const int sent = s_.Find("* sent slow.bin");
    EXPECT_LE(0, sent);
    EXPECT_LT(sent, s_.Find("* disconnected", logIn));
    zanvo::FtpDisconnect();
  }
}

// ---- passive first ----

// A server that refuses one transfer mode, as one whose data connections cannot reach
// the client (behind a NAT or firewall) or one that allows no passive transfers does.
// Each operation on a connection that goes passive first still works, and the server's
// log shows how: passive, and only when that failed, one more login in active mode.
TEST(FtpPassiveFirst, EachTransferWorksWhicheverModeTheServerRefuses) {
  struct Case {
    const char* what;
    const wchar_t* options;
    bool activeUsed;
  } cases[] = {
      {"both modes served", L"", false},
      {"active refused", L"--refuse-active", false},
      {"passive refused", L"--refuse-passive", true},
  };
  const std::string content = Pattern(50000);
  using Operation = std::function<bool(ServerFolders&)>;
  struct Step {
    const char* what;
    Operation run;
  } steps[] = {
      {"list in a folder set before",
       [](ServerFolders&) {
         Array<Text> names;
         return zanvo::FtpSetDirectory("files") == 1 && zanvo::FtpList("*.bin", std::nullopt, &names) == 1 &&
                names == Array<Text>{"file.bin"};
       }},
      {"download",
       [&](ServerFolders& f) {
         return zanvo::FtpDownload("files/file.bin", T(f.local + L"\\down.bin")) == 1 &&
                ReadBytes(f.local + L"\\down.bin") == content;
       }},
      {"read in pieces",
       [&](ServerFolders&) {
         std::string got;
         auto keep = [&](const char* data, size_t size) { return got.append(data, size), true; };
         return zanvo::FtpReadFile("files/file.bin", content.size(), keep) == zanvo::FtpReadEnd::Done && got == content;
       }},
      {"upload",
       [&](ServerFolders& f) {
         return zanvo::FtpUpload(T(f.local + L"\\up.bin"), "files/up.bin") == 1 &&
                ReadBytes(f.root + L"\\files\\up.bin") == content;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerFolders f;
    ASSERT_EQ("", f.Start(L"passive_first", c.options));
    CreateDirectoryW((f.root + L"\\files").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(f.root + L"\\files\\file.bin", content));
    ASSERT_TRUE(WriteBytes(f.local + L"\\up.bin", content));
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      f.ClearLog();
      ASSERT_EQ(1, zanvo::FtpConnect(kHost, test_ftp::kUser, test_ftp::kPassword, f.server.port(),
                                     zanvo::FtpMode::kPassiveThenActive));
      EXPECT_TRUE(step.run(f));
      zanvo::FtpDisconnect();
      const int firstLogIn = f.FirstLogIn();
      EXPECT_LT(firstLogIn, f.Find("PASV")) << "passive first";
      const int port = f.Find("PORT");
      EXPECT_EQ(c.activeUsed, port >= 0);
      if (port >= 0) { EXPECT_LT(f.Find("USER", f.Find("PASV")), port) << "active on a new login"; }
    }
    f.Stop();
  }
}

// Once a passive transfer has worked, a later failure is not taken for the mode's: the
// connection stays passive.
TEST(FtpPassiveFirst, APassiveConnectionThatWorkedStaysPassive) {
  ServerFolders f;
  ASSERT_EQ("", f.Start(L"stays_passive", L""));
  ASSERT_TRUE(WriteBytes(f.root + L"\\there.bin", "there"));
  ASSERT_EQ(1, zanvo::FtpConnect(kHost, test_ftp::kUser, test_ftp::kPassword, f.server.port(),
                                 zanvo::FtpMode::kPassiveThenActive));
  EXPECT_EQ(1, zanvo::FtpDownload("there.bin", T(f.local + L"\\there.bin")));
  EXPECT_EQ(0, zanvo::FtpDownload("missing.bin", T(f.local + L"\\missing.bin")));
  EXPECT_EQ(1, zanvo::FtpList("there.bin"));
  zanvo::FtpDisconnect();
  EXPECT_LT(f.Find("PORT"), 0);
  EXPECT_LT(f.Find("USER", f.FirstLogIn() + 1), 0) << "one login";
  f.Stop();
}

}  // namespace

// FTP download and upload of a 100 MB file on loopback, against curl's FTP client in the
// same run, both talking to tools/ftp_server.py on 127.0.0.1:
//   tools/wine-run.sh ftp_bench.exe [runs] [megabytes]
// The peer is the Linux curl (Debian's package), started through /bin/sh because a Linux
// program run from Wine gives no handle to wait on; its time is curl's own time_total
// (connect, log-in and transfer, without its process start). Ours is FtpConnect,
// FtpDownload or FtpUpload and FtpDisconnect.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gbk.h"
#include "internet.h"
#include "test_ftp_server.h"

namespace {

// Converts the performance counter to seconds; only the difference between two calls means
// anything, and the frequency is queried again on each call.
double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / f.QuadPart;
}

// Takes a copy, so sorting leaves the caller's vector in its order; with an even count it picks
// the upper middle (four values give index 2), and an empty vector gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Gives -1 when the file cannot be examined, so a missing file never equals the expected size;
// both halves are combined, so sizes of 4 GB and more still compare correctly.
long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return -1;
  return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

// Replaces any earlier file and is true only when every byte reached it.
bool WriteText(const std::wstring& path, const std::string& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  bool ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) && wrote == text.size();
  CloseHandle(f);
  return ok;
}

// Reads at most 255 bytes, keeping one for the terminating zero; a file that does not exist yet
// gives an empty string, which Curl takes as "curl has not finished".
std::string ReadText(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::string();
  char text[256] = {};
  DWORD got = 0;
  ReadFile(f, text, sizeof text - 1, &got, nullptr);
  CloseHandle(f);
  return std::string(text, got);
}

// Writes one 1 MiB block of a repeating byte pattern again and again, the last write cut to what
// remains: 100 MB is 100 full blocks, while 1.5 MiB would end with a 512 KiB write.
bool MakeBigFile(const std::wstring& path, size_t bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 % 251);
  bool ok = true;
  for (size_t done = 0; ok && done < bytes; done += block.size()) {
    DWORD n = static_cast<DWORD>(std::min(block.size(), bytes - done)), wrote = 0;
    ok = WriteFile(f, block.data(), n, &wrote, nullptr) && wrote == n;
  }
  CloseHandle(f);
  return ok;
}

// `root` is the folder the server serves, `local` holds the client's files, `size` is the byte
// count every transfer is checked against, and `serial` numbers the scripts of successive curl
// runs.
struct Bench {
  test_ftp::Server server;
  std::wstring folder, root, local;
  long long size = 0;
  int serial = 0;

  // The user, password and the server's current port go into the URL; `path` is relative to the
  // served root.
  std::string Url(const std::string& path) const {
    return std::string("ftp://") + test_ftp::kUser + ":" + test_ftp::kPassword +
           "@127.0.0.1:" + std::to_string(server.port()) + "/" + path;
  }

  // Runs curl with `arguments` (a shell word list) and gives its time_total; < 0 on failure.
  double Curl(const std::string& arguments) {
    // Each call gets new file names from `serial`; curl writes into a .tmp file that mv renames
    // only once curl has ended, so the poll below never reads half-written output.
    const std::wstring stem = folder + L"\\curl" + std::to_wstring(++serial);
    const std::wstring script = stem + L".sh", result = stem + L".result";
    const std::string unixResult = test_http::UnixPath(result);
    WriteText(script, "curl -s -S -w '%{time_total}\\n' " + arguments + " > '" + unixResult + ".tmp' 2>&1\nmv '" +
                          unixResult + ".tmp' '" + unixResult + "'\n");
    std::wstring shell = test_http::DosPath("/bin/sh");
    std::wstring line = L"/bin/sh \"" + test_http::Widen(test_http::UnixPath(script)) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // The process handles are closed at once and the result file is polled every 20 ms instead,
    // for up to 600000 ms of sleeps.
    if (!CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    for (int waited = 0; waited < 600000; waited += 20) {
      std::string text = ReadText(result);
      if (!text.empty()) {
        DeleteFileW(result.c_str());
        DeleteFileW(script.c_str());
        // With 2>&1, an error message lands in the same file; when the text does not start with a
        // number it is printed and the run counts as failed.
        char* end = nullptr;
        double seconds = std::strtod(text.c_str(), &end);
        if (end == text.c_str()) std::fprintf(stderr, "curl: %s", text.c_str());
        return end == text.c_str() ? -1 : seconds;
      }
      Sleep(20);
    }
    // Timing out gives -1 and leaves the script in the folder.
    return -1;
  }

  // The target is deleted first so a file from the run before cannot pass the size check; the time
  // covers connect, download and disconnect, and FtpDisconnect runs even when connecting failed.
  double OursDownload(bool passive, const std::wstring& to) {
    DeleteFileW(to.c_str());
    double start = Now();
    bool ok = zanvo::FtpConnect("127.0.0.1", test_ftp::kUser, test_ftp::kPassword, server.port(), passive) &&
              zanvo::FtpDownload("big.bin", zanvo::FromWide(to));
    zanvo::FtpDisconnect();
    double took = Now() - start;
    return ok && FileSize(to) == size ? took : -1;
  }

  // As OursDownload, but the copy checked and deleted first is the one under the served root.
  double OursUpload(bool passive, const std::wstring& from, const std::string& remote) {
    DeleteFileW((root + L"\\" + test_http::Widen(remote)).c_str());
    double start = Now();
    bool ok = zanvo::FtpConnect("127.0.0.1", test_ftp::kUser, test_ftp::kPassword, server.port(), passive) &&
              zanvo::FtpUpload(zanvo::FromWide(from), remote.c_str());
    zanvo::FtpDisconnect();
    double took = Now() - start;
    return ok && FileSize(root + L"\\" + test_http::Widen(remote)) == size ? took : -1;
  }

  double CurlDownload(bool passive, const std::wstring& to) {
    DeleteFileW(to.c_str());
    double took = Curl(std::string(passive ? "" : "-P 127.0.0.1 ") + "-o '" + test_http::UnixPath(to) + "' '" +
                       Url("big.bin") + "'");
    return took >= 0 && FileSize(to) == size ? took : -1;
  }

  // "-T" uploads the local file to the remote name; the check is on the server's copy, as for
  // ours.
  double CurlUpload(bool passive, const std::wstring& from, const std::string& remote) {
    DeleteFileW((root + L"\\" + test_http::Widen(remote)).c_str());
    double took = Curl(std::string(passive ? "" : "-P 127.0.0.1 ") + "-T '" + test_http::UnixPath(from) + "' '" +
                       Url(remote) + "'");
    return took >= 0 && FileSize(root + L"\\" + test_http::Widen(remote)) == size ? took : -1;
  }
};

// A single -1 marks the whole row failed instead of taking a median of the runs that worked; the
// ratio is ours over curl, 0 when curl's median is 0.
void Report(const char* what, const std::vector<double>& ours, const std::vector<double>& peer) {
  if (std::count(ours.begin(), ours.end(), -1.0) || std::count(peer.begin(), peer.end(), -1.0)) {
    std::printf("%-18s FAILED (a transfer did not complete)\n", what);
    return;
  }
  double a = Median(ours), b = Median(peer);
  std::printf("%-18s zanvo %.3f s, curl %.3f s, ratio %.2f (goal <= 1.3)\n", what, a, b, b > 0 ? a / b : 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // _wtoi gives 0 for text that is not a number, which max turns into 1.
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 3;
  const long long megabytes = argc > 2 ? std::max(1, _wtoi(argv[2])) : 100;
  Bench b;
  // Megabytes to bytes: 100 << 20 is 104857600.
  b.size = megabytes << 20;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id in the name keeps two runs at once from sharing a folder.
  b.folder = std::wstring(temp) + L"zanvo_ftp_bench_" + std::to_wstring(GetCurrentProcessId());
  b.root = b.folder + L"\\root";
  b.local = b.folder + L"\\local";
  CreateDirectoryW(b.folder.c_str(), nullptr);
  CreateDirectoryW(b.root.c_str(), nullptr);
  CreateDirectoryW(b.local.c_str(), nullptr);
  const std::wstring source = b.local + L"\\source.bin";
  // big.bin is what both clients download; source.bin is what both upload.
  if (!MakeBigFile(b.root + L"\\big.bin", static_cast<size_t>(b.size)) ||
      !MakeBigFile(source, static_cast<size_t>(b.size))) {
    std::fprintf(stderr, "cannot write the %lld MB files\n", megabytes);
    return 1;
  }
  // An empty string means the server started; every command it receives is logged to commands.log.
  std::string error = b.server.Start(b.root, b.folder + L"\\commands.log");
  if (!error.empty()) {
    std::fprintf(stderr, "ftp server: %s\n", error.c_str());
    return 1;
  }
  std::printf("FTP, %lld MB on 127.0.0.1, median of %d runs; peer: Linux curl (Debian), same server, same run\n",
              megabytes, runs);
  // Passive mode is measured first, then active, each with fresh result lists.
  for (bool passive : {true, false}) {
    std::vector<double> oursDown, curlDown, oursUp, curlUp;
    for (int i = 0; i < runs; ++i) {
      // Alternated, so that a slow moment of the machine hits both.
      oursDown.push_back(b.OursDownload(passive, b.local + L"\\ours.bin"));
      curlDown.push_back(b.CurlDownload(passive, b.local + L"\\curl.bin"));
      oursUp.push_back(b.OursUpload(passive, source, "ours-up.bin"));
      curlUp.push_back(b.CurlUpload(passive, source, "curl-up.bin"));
    }
    Report(passive ? "download, passive" : "download, active", oursDown, curlDown);
    Report(passive ? "upload, passive" : "upload, active", oursUp, curlUp);
  }
  // The files go before the folders, since RemoveDirectoryW removes only empty folders.
  zanvo::CloseInternet();
  b.server.Stop();
  for (const wchar_t* name : {L"\\big.bin", L"\\ours-up.bin", L"\\curl-up.bin"}) DeleteFileW((b.root + name).c_str());
  for (const wchar_t* name : {L"\\source.bin", L"\\ours.bin", L"\\curl.bin"}) DeleteFileW((b.local + name).c_str());
  DeleteFileW((b.folder + L"\\commands.log").c_str());
  RemoveDirectoryW(b.root.c_str());
  RemoveDirectoryW(b.local.c_str());
  RemoveDirectoryW(b.folder.c_str());
  return 0;
}

// Another process for the export and launch tests:
//   export_helper read <file>            the clipboard's CF_BITMAP as a 24-bit BMP file;
//                                        exit 0, 1 when there is no bitmap, 2 when the
//                                        clipboard cannot be opened
//   export_helper hold <held> <release>  opens the clipboard, sets event <held> and keeps it
//                                        open until event <release> is set (at most 60 s)
//   export_helper hold-for <held> <ms>   opens the clipboard, sets event <held> and keeps it
//                                        open for <ms> milliseconds
//   (no arguments)                       stands in for update.exe: leaves update_ran.txt
//                                        beside its own file and ends
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::wstring OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  return s.substr(0, s.rfind(L'\\'));
}

bool WriteAll(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
  return CloseHandle(f) && ok;
}

bool OpenClipboardPatiently() {
  for (int i = 0; i < 100; ++i) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(50);
  }
  return false;
}

int ReadBitmap(const std::wstring& out) {
  if (!OpenClipboardPatiently()) return 2;
  HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) {
    CloseClipboard();
    return 1;
  }
  int rowSize = (24 * info.bmWidth + 31) / 32 * 4;
  std::string file(54 + static_cast<size_t>(rowSize) * info.bmHeight, '\0');
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = info.bmWidth;
  bi.bmiHeader.biHeight = info.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, bitmap, 0, info.bmHeight, &file[54], &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  CloseClipboard();
  if (rows != info.bmHeight) return 1;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfSize = static_cast<DWORD>(file.size());
  fh.bfOffBits = 54;
  memcpy(&file[0], &fh, 14);
  memcpy(&file[14], &bi.bmiHeader, 40);
  return WriteAll(out, file) ? 0 : 3;
}

int HoldClipboard(const wchar_t* held, const wchar_t* release) {
  HANDLE heldEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, held);
  HANDLE releaseEvent = OpenEventW(SYNCHRONIZE, FALSE, release);
  if (!heldEvent || !releaseEvent || !OpenClipboardPatiently()) return 2;
  SetEvent(heldEvent);
  WaitForSingleObject(releaseEvent, 60000);
  CloseClipboard();
  return 0;
}

int HoldClipboardFor(const wchar_t* held, int ms) {
  HANDLE heldEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, held);
  if (!heldEvent || !OpenClipboardPatiently()) return 2;
  SetEvent(heldEvent);
  Sleep(static_cast<DWORD>(ms));
  CloseClipboard();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == L"read") return ReadBitmap(args[1]);
  if (args.size() == 3 && args[0] == L"hold") return HoldClipboard(args[1].c_str(), args[2].c_str());
  if (args.size() == 3 && args[0] == L"hold-for") return HoldClipboardFor(args[1].c_str(), _wtoi(args[2].c_str()));
  if (args.empty()) return WriteAll(OwnFolder() + L"\\update_ran.txt", "ran") ? 0 : 3;
  return 4;
}

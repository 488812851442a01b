// Stands in for a new release of the main program in the update tests: records the
// file it was started from in "standin_started.txt" beside it, then ends. Started with
// "stay" it keeps running instead (a bounded while), as an editor the user left open.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR args, int) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (std::wstring(args).find(L"stay") != std::wstring::npos) {
    Sleep(120000);
    return 0;
  }
  std::wstring folder(path);
  folder.resize(folder.find_last_of(L'\\'));
  HANDLE f = CreateFileW((folder + L"\\standin_started.txt").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  std::wstring line = std::wstring(path) + L"\n";
  DWORD written = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(f);
  return 0;
}

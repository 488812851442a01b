// The small file system the full-disk tests fill (small_volume.sh mounts it for ctest):
// its folder in Wine's Z: form, and a way to fill it.
#pragma once
#include <windows.h>

#include <string>

namespace small_volume {

// The folder of the mounted volume; empty when the test runs without one (outside ctest,
// or where nothing could be mounted), and then the caller skips.
inline std::wstring Folder() {
  wchar_t unix[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"ZANVO_SMALL_VOLUME", unix, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  std::wstring folder = L"Z:" + std::wstring(unix, n);
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  const std::wstring mark = folder + L"\\zanvo-small-volume";
  return GetFileAttributesW(mark.c_str()) == INVALID_FILE_ATTRIBUTES ? std::wstring() : folder;
}

inline const char kNoVolume[] =
    "no small volume mounted (run through ctest as root: small_volume.sh mounts a tmpfs of 256 KiB)";

inline ULONGLONG FreeBytes(const std::wstring& folder) {
  ULARGE_INTEGER free{};
  return GetDiskFreeSpaceExW((folder + L"\\").c_str(), &free, nullptr, nullptr) ? free.QuadPart : ~0ull;
}

// Takes the volume's free space with the file `name` until about `leave` bytes stay free
// (the file system counts in pages of 4 KiB). True when it is that full.
inline bool FillLeaving(const std::wstring& folder, const std::wstring& name, ULONGLONG leave) {
  const ULONGLONG free = FreeBytes(folder);
  if (free == ~0ull) return false;
  if (free > leave) {
    HANDLE f = CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::string block(static_cast<size_t>(free - leave), 'f');
    DWORD put = 0;
    WriteFile(f, block.data(), static_cast<DWORD>(block.size()), &put, nullptr);  // may stop short of a full disk
    CloseHandle(f);
  }
  return FreeBytes(folder) <= leave + 4096;
}

}  // namespace small_volume

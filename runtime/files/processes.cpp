// Starting through the shell and ending processes.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <string>

#include "files.h"
#include "gbk.h"

namespace zanvo {

namespace {

// ShellVerb numbers 1 to 5 in enum order; any other number gives null, and ShellExecuteW then uses
// the default verb.
const wchar_t* VerbText(int operation) {
  static const wchar_t* const kVerbs[] = {L"edit", L"explore", L"find", L"open", L"print"};
  return operation >= 1 && operation <= 5 ? kVerbs[operation - 1] : nullptr;
}

// ShowMode numbers 1 to 6 in enum order; anything else, such as ShellRun's default 0, falls back
// to SW_SHOWNORMAL.
int ShowCommand(int show) {
  static const int kShow[] = {SW_HIDE,          SW_SHOWNORMAL,     SW_SHOWMINIMIZED,
                              SW_SHOWMAXIMIZED, SW_SHOWNOACTIVATE, SW_MINIMIZE};
  return show >= 1 && show <= 6 ? kShow[show - 1] : SW_SHOWNORMAL;
}

// The file name part of a path as Toolhelp reports it.
const wchar_t* NameOnly(const wchar_t* path) {
  // Starts at the whole path, so a name without separators is returned unchanged; each separator
  // moves the start just past it.
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'\\' || *p == L'/') name = p + 1;
  }
  return name;
}

// The first process in the system's list running an executable of that name, or 0.
DWORD FirstProcessNamed(const std::wstring& name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  DWORD found = 0;
  PROCESSENTRY32W entry;
  // Process32FirstW needs dwSize set before it is called.
  entry.dwSize = sizeof entry;
  // Stops at the first match; the comparison is ordinal, ignores case and covers whole names, so
  // "notepad.exe" matches "NOTEPAD.EXE" but not "notepad".
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
    if (CompareStringOrdinal(NameOnly(entry.szExeFile), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL)
      found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace

void ShellRun(int operation, const Text& file, const Text& parameters, const Text& folder, int show) {
  std::wstring target = ToWide(file);
  std::wstring params = ToWide(parameters);
  std::wstring directory = ToWide(folder);
  // Empty parameters or folder are passed as null; the shell's result is discarded.
  ShellExecuteW(nullptr, VerbText(operation), target.c_str(), params.empty() ? nullptr : params.c_str(),
                directory.empty() ? nullptr : directory.c_str(), ShowCommand(show));
}

bool KillProcessByName(const Text& name) {
  if (name.empty()) return false;
  std::wstring wide = ToWide(name);
  DWORD target = 0;
  // A window title is tried first, and its owner's process id is written into target.
  if (HWND window = FindWindowW(nullptr, wide.c_str())) GetWindowThreadProcessId(window, &target);
  // The executable names are searched only when no window matched or no id came back.
  if (!target) target = FirstProcessNamed(wide);
  return target && KillProcessByName(static_cast<uint32_t>(target));
}

bool KillProcessByName(uint32_t processId) {
  // Only terminate access is requested; if the open fails, for lack of rights or an unknown id,
  // the result is false.
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
  if (!process) return false;
  bool ended = TerminateProcess(process, 0) != 0;
  CloseHandle(process);
  return ended;
}

}  // namespace zanvo

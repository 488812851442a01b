// CommonDialog: an invisible unit that keeps the settings of a file dialog and, after
// the dialog, the chosen file name and type.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fatal.h"
#include "kinds.h"

namespace zanvo {
namespace {

struct DialogState : KindState {
  Text fileName;
  std::vector<std::wstring> chosen;
  int filterIndex = 0;  // the type chosen in the list when the dialog closed, from 1
};

HWND Create(Unit& u, HWND) {
  StateOf<DialogState>(u);
  return nullptr;
}

bool Read(Unit& u, Prop p, Value& out) {
  if (p != Prop::FileName) return false;
  out = StateOf<DialogState>(u).fileName;
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  if (p != Prop::FileName) return false;
  StateOf<DialogState>(u).fileName = AsText(v);
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// "desc|pattern|desc|pattern" as the dialog takes it: pairs separated by zeros, two
// zeros at the end. The bars are replaced after widening, because a GBK trail byte may
// be the bar's byte.
std::wstring DialogFilter(const char* setting) {
  std::string f = setting ? setting : "";
  while (!f.empty() && IsBlank(f.back())) f.pop_back();
  if (f.size() < 2 || f.compare(f.size() - 2, 2, "||") != 0) f += "||";
  std::wstring w = ToWide(Text(f));
  for (wchar_t& c : w)
    if (c == L'|') c = L'\0';
  return w;
}

DWORD DialogFlags(const CommonDialogSettings& s) {
  DWORD flags = OFN_HIDEREADONLY;
  if (s.fileMustExist) flags |= OFN_FILEMUSTEXIST;
  if (s.folderMustExist) flags |= OFN_PATHMUSTEXIST;
  if (s.askOverwrite) flags |= OFN_OVERWRITEPROMPT;
  if (s.offerCreate) flags |= OFN_CREATEPROMPT;
  if (s.keepCurrentFolder) flags |= OFN_NOCHANGEDIR;
  if (s.multiSelect) flags |= OFN_ALLOWMULTISELECT | OFN_EXPLORER;
  return flags;
}

// What a dialog wrote: one full path, or with several files the folder and then each
// name, every part ended by a zero and the whole by another.
std::vector<std::wstring> ChosenPaths(const std::vector<wchar_t>& buffer) {
  std::vector<std::wstring> parts;
  for (auto at = buffer.begin(); at != buffer.end() && *at;) {
    auto end = std::find(at, buffer.end(), L'\0');
    parts.emplace_back(at, end);
    at = end == buffer.end() ? end : end + 1;
  }
  if (parts.size() <= 1) return parts;
  std::vector<std::wstring> paths;
  const std::wstring folder = parts[0].back() == L'\\' ? parts[0] : parts[0] + L"\\";
  for (size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
  return paths;
}

bool Given(const char* s) { return s && *s; }

}  // namespace

const KindOps kCommonDialogOps = {.create = Create, .read = Read, .write = Write};

namespace {

// The unit's dialog, open or save; `folder` given stands in for the settings' folder.
bool ShowDialog(int window, int unit, bool save, const std::wstring& folder) {
  Unit& u = LoadedUnitOrFatal(window, unit);
  LoadedWindow* w = u.window;
  if (u.def->kind != Kind::CommonDialog) return false;
  const CommonDialogSettings& s = RecordOf<CommonDialogSettings>(u.def->s);

  // Room for the longest path the platform takes.
  std::vector<wchar_t> file(32768, L'\0');
  std::wstring initial = ToWide(StateOf<DialogState>(u).fileName);
  initial.copy(file.data(), file.size() - 1);

  std::wstring filter, title = ToWide(s.title), start = folder.empty() ? ToWide(s.initialFolder) : folder,
                       extension = ToWide(s.defaultExtension);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = w->hwnd;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.Flags = DialogFlags(s);
  if (Given(s.filter)) {
    filter = DialogFilter(s.filter);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = s.filterIndex < 0 ? 1 : static_cast<DWORD>(s.filterIndex) + 1;
  }
  if (Given(s.title)) ofn.lpstrTitle = title.c_str();
  if (!start.empty()) ofn.lpstrInitialDir = start.c_str();
  if (Given(s.defaultExtension)) ofn.lpstrDefExt = extension.c_str();

  const BOOL confirmed = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  // A timer handler may have unloaded the window while the dialog was open.
  if (!confirmed || !WindowAlive(w)) return false;
  DialogState& d = StateOf<DialogState>(u);
  d.fileName = PathFromWide(file.data());
  // Only a multi-select dialog writes several parts; another one leaves what is left of a
  // longer name it was given behind its path's end.
  d.chosen = s.multiSelect ? ChosenPaths(file) : std::vector<std::wstring>{file.data()};
  d.filterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

}  // namespace

bool OpenCommonDialog(int window, int unit) { return ShowDialog(window, unit, false, std::wstring()); }

bool SaveCommonDialog(int window, int unit, const std::wstring& folder) {
  return ShowDialog(window, unit, true, folder);
}

int ChosenFilterIndex(int window, int unit) {
  Unit& u = LoadedUnitOrFatal(window, unit);
  if (u.def->kind != Kind::CommonDialog) return 0;
  return StateOf<DialogState>(u).filterIndex;
}

std::vector<std::wstring> ChosenFiles(int window, int unit) {
  Unit& u = LoadedUnitOrFatal(window, unit);
  if (u.def->kind != Kind::CommonDialog) return {};
  return StateOf<DialogState>(u).chosen;
}

}  // namespace zanvo

#include "external.h"

#include <vector>

#include "call_address.h"
#include "external_names.h"
#include "fatal.h"
#include "files.h"
#include "gbk.h"
#include "program.h"

namespace zanvo {
namespace {

struct Table {
  ExternalEntry* entries = nullptr;
  size_t count = 0;
  // Every library bound so far, released once by the exit processing.
  std::vector<HMODULE> bound;
};

Table& table() {
  static Table t;
  return t;
}

void ReleaseBoundLibraries() {
  Table& t = table();
  for (size_t i = 0; i < t.count; ++i) t.entries[i] = {t.entries[i].library, t.entries[i].function};
  for (HMODULE m : t.bound) FreeLibrary(m);
  t.bound.clear();
}

HMODULE Load(const Text& file) { return LoadLibraryW(ToWide(file).c_str()); }

FARPROC Lookup(HMODULE module, const Text& function) {
  if (IsOrdinalName(function)) return GetProcAddress(module, MAKEINTRESOURCEA(OrdinalOf(function)));
  // Export names are byte strings: the GBK bytes are looked up as they are.
  return GetProcAddress(module, function.c_str());
}

// The first system library that exports the function provides it; the others are
// released again.
bool BindFromSystemLibraries(ExternalEntry& e, const Text& function) {
  for (const Text& name : SystemLibraries()) {
    HMODULE m = Load(name);
    if (!m) continue;
    if (FARPROC f = Lookup(m, function)) {
      e.address = f;
      e.module = m;
      return true;
    }
    FreeLibrary(m);
  }
  return false;
}

// The first candidate that loads is the library; the function is looked up there only.
bool BindFromNamedLibrary(ExternalEntry& e, const Text& library, const Text& function) {
  HMODULE m = nullptr;
  for (const Text& file : LibraryCandidates(library, ProgramFolder(), ModuleFolder(RuntimeModule()))) {
    m = Load(file);
    if (m) break;
  }
  if (!m) return false;
  FARPROC f = Lookup(m, function);
  if (!f) {
    FreeLibrary(m);
    return false;
  }
  e.address = f;
  e.module = m;
  return true;
}

void Bind(ExternalEntry& e) {
  Text library = e.library;
  Text function = e.function;
  bool found = library.empty() ? BindFromSystemLibraries(e, function) : BindFromNamedLibrary(e, library, function);
  if (!found) FatalError(0, NotFoundMessage(library, function));
  Table& t = table();
  if (t.bound.empty()) RegisterRuntimeRelease(ReleaseBoundLibraries);
  t.bound.push_back(e.module);
}

}  // namespace

void SetExternalTable(ExternalEntry* entries, size_t count) {
  table().entries = entries;
  table().count = count;
}

uint32_t CallExternalWith(int index, const uint32_t* args, int count) {
  Table& t = table();
  // The tables are fixed at build time, so a bad index or argument count is a fault of
  // the calling code; it ends the program like any other bad item number.
  if (index < 0 || static_cast<size_t>(index) >= t.count || count < 0 || count > kMaxExternalArgs)
    FatalError(1, "数组成员引用下标超出定义范围");
  ExternalEntry& e = t.entries[index];
  if (!e.address) Bind(e);
  int32_t stackDifference = 0;
  uint32_t result = CallAddress(reinterpret_cast<const void*>(e.address), args, count, &stackDifference);
  if (stackDifference != 0) FatalError(6, "调用DLL命令后发现堆栈错误");
  return result;
}

}  // namespace zanvo

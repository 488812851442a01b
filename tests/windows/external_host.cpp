// A small program with a one-entry external table taken from its command line, for
// tests that need a process of their own (fatal errors end the process).
//   external_host [--preload PATH] [--exit-with-result] [--check-release] LIBRARY FUNCTION
// --preload loads PATH first, so the platform's search finds that file by its name.
// --exit-with-result ends with the call's result as exit code (else 0).
// --check-release runs the exit processing and ends with 0 when the bound library
// was released by it, 3 when it is still loaded.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "external.h"
#include "gbk.h"
#include "program.h"

namespace {
std::string gLibrary;
std::string gFunction;
zanvo::ExternalEntry gTable[1] = {};
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  zanvo::InitRuntime(instance);
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  bool exitWithResult = false;
  bool checkRelease = false;
  int i = 1;
  for (; i < argc && argv[i][0] == L'-' && argv[i][1] == L'-'; ++i) {
    std::wstring option = argv[i];
    if (option == L"--preload" && i + 1 < argc) LoadLibraryW(argv[++i]);
    if (option == L"--exit-with-result") exitWithResult = true;
    if (option == L"--check-release") checkRelease = true;
  }
  if (argc - i != 2) return 2;
  gLibrary = zanvo::FromWide(argv[i]).str();
  gFunction = zanvo::FromWide(argv[i + 1]).str();
  gTable[0] = {gLibrary.c_str(), gFunction.c_str()};
  zanvo::SetExternalTable(gTable);

  uint32_t result = zanvo::CallExternal(0);
  if (checkRelease) {
    HMODULE bound = gTable[0].module;
    zanvo::RunExitProcessing();
    wchar_t path[MAX_PATH];
    ExitProcess(GetModuleFileNameW(bound, path, MAX_PATH) ? 3 : 0);
  }
  zanvo::EndProgram(exitWithResult ? static_cast<int>(result) : 0);
}

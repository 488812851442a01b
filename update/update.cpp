// update.dll: the update component. Its window and release check come with their own
// work; until then `更新` returns at once, so the host ends cleanly.
#include <windows.h>

extern "C" void __stdcall UpdateExport() {}

// herald.dll: the update check the editor calls once at start-up. Checking is the
// updater's job ("检查更新" in the help menu), so this one stays silent and returns.
#include <windows.h>

extern "C" void WINAPI CheckUpdate() {}

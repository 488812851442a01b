// Stands in for update.dll inside update.exe: its `更新` shows one box, as the real one
// shows the update window, and returns when the box is closed.
#include <windows.h>

extern "C" void WINAPI StandInUpdate() { MessageBoxW(nullptr, L"stand-in", L"update window", MB_OK); }

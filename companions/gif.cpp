// gif.dll: "Gif制作(测试版)" in the editor's file menu. The tool is not out yet.
#include <windows.h>

extern "C" void WINAPI MakeGif() {
  MessageBoxW(GetActiveWindow(), L"Gif制作功能正在开发中，敬请期待。", L"Gif制作(测试版)", MB_OK | MB_ICONINFORMATION);
}

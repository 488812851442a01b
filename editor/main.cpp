// Placeholder start-up until the program frame lands: one window titled Zanvo.
#include <windows.h>

// Posting the quit message on WM_DESTROY is what ends the message loop in WinMain; every other
// message, this one included, still goes on to the default handling.
static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(w, m, wp, lp);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"WTWindow";
  RegisterClassW(&wc);
  // The left edge is where a window 705 wide would be centred, while this one opens 270 wide.
  CreateWindowExW(0, L"WTWindow", L"Zanvo", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE,
                  (GetSystemMetrics(SM_CXSCREEN) - 705) / 2, (GetSystemMetrics(SM_CYSCREEN) - 337) / 2, 270, 337,
                  nullptr, nullptr, inst, nullptr);
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 on failure, so the loop stops on either.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

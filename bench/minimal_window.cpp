// The peer of the start-up benchmark: a program that only shows one window. Flags add,
// one by one, what the editor does before its window shows, so the benchmark can tell
// where the editor's time goes:
//   --libraries  loads the libraries the editor imports besides the peer's own
//   --ole        initialises OLE and registers the window for drag and drop
//   --controls   fills the window with 50 native controls and the editor's fonts
#include <ole2.h>
#include <windows.h>

#include <initializer_list>

static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(w, m, wp, lp);
}

// Accepts nothing: the peer only pays for the registration.
struct NoDrop : IDropTarget {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* e) override {
    *e = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* e) override {
    *e = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* e) override {
    *e = DROPEFFECT_NONE;
    return S_OK;
  }
};

static void AddControls(HWND w, HINSTANCE inst) {
  const wchar_t* faces[] = {L"黑体", L"微软雅黑", L"宋体"};
  HFONT fonts[3];
  for (int i = 0; i < 3; ++i)
    fonts[i] = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, faces[i]);
  const wchar_t* classes[] = {L"BUTTON", L"EDIT", L"STATIC", L"COMBOBOX", L"msctls_statusbar32"};
  for (int i = 0; i < 50; ++i) {
    HWND c = CreateWindowExW(0, classes[i % 5], L"控件", WS_CHILD | WS_VISIBLE, 300 + (i % 5) * 60, (i / 5) * 22, 56,
                             20, w, nullptr, inst, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[i % 3]), FALSE);
  }
}

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, LPWSTR cmd, int) {
  const bool libraries = wcsstr(cmd, L"--libraries"), ole = wcsstr(cmd, L"--ole"),
             controls = wcsstr(cmd, L"--controls");
  if (libraries)
    for (const wchar_t* name : {L"comctl32.dll", L"comdlg32.dll", L"ole32.dll", L"shell32.dll", L"wininet.dll"})
      LoadLibraryW(name);
  if (ole) OleInitialize(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"MinimalWindow";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, L"MinimalWindow", L"Minimal", WS_OVERLAPPEDWINDOW, 100, 100, 270, 337, nullptr, nullptr,
                           inst, nullptr);
  static NoDrop noDrop;
  if (ole) RegisterDragDrop(w, &noDrop);
  if (controls) AddControls(w, inst);
  ShowWindow(w, SW_SHOW);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

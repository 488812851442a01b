// StatusBar: a native status bar docked along the bottom; panes come from StatusAddPane.
#include "fatal.h"
#include "kinds.h"

namespace zanvo {
namespace {

struct Pane {
  int width;
  int style;
  std::wstring text;
  std::wstring tip;
  HICON icon;  // shared with the module it came from: never destroyed here
};

struct StatusState : KindState {
  std::vector<Pane> panes;
};

HWND Create(Unit& u, HWND parent) {
  return CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_CLIPSIBLINGS | CCS_BOTTOM | SBARS_TOOLTIPS, 0, 0, 0, 0,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(u.index + 1000)), RuntimeModule(),
                         nullptr);
}

UINT StyleFlags(int style) { return style == 1 ? SBT_NOBORDERS : style == 2 ? SBT_POPOUT : 0; }

// Pane widths are kept as given and laid out at the window's DPI.
void Layout(Unit& u) {
  StatusState& s = StateOf<StatusState>(u);
  std::vector<int> edges;
  int right = 0;
  for (const Pane& p : s.panes) {
    if (p.width == -1) {
      edges.push_back(-1);
      break;
    }
    right += ToPixels(*u.window, p.width);
    edges.push_back(right);
  }
  SendMessageW(u.hwnd, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  for (size_t i = 0; i < edges.size(); ++i) {
    const Pane& p = s.panes[i];
    SendMessageW(u.hwnd, SB_SETTEXTW, i | StyleFlags(p.style), reinterpret_cast<LPARAM>(p.text.c_str()));
    SendMessageW(u.hwnd, SB_SETTIPTEXTW, i, reinterpret_cast<LPARAM>(p.tip.c_str()));
    SendMessageW(u.hwnd, SB_SETICON, i, reinterpret_cast<LPARAM>(p.icon));
  }
}

// An icon of the program's own resources by its number, at the small size; none for -1
// or a number the program does not have.
HICON PaneIcon(int icon) {
  if (icon < 0 || icon > 0xFFFF) return nullptr;
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

Unit& StatusUnit(int window, int unit) {
  Unit& u = LoadedUnitOrFatal(window, unit);
  if (!u.hwnd) FatalError(0, "指定窗口或窗口组件不存在或尚未载入");
  return u;
}

// The bar stays docked along the bottom of its window, its panes at the window's DPI.
bool WindowResized(Unit& u, UINT m, WPARAM, LPARAM, LRESULT*) {
  if (m == WM_SIZE && u.hwnd) SendMessageW(u.hwnd, WM_SIZE, 0, 0);
  if (m == WM_DPICHANGED && u.hwnd) Layout(u);
  return false;
}

}  // namespace

int StatusAddPane(int window, int unit, const Text& text, int width, const Text& tip, int icon, int style) {
  if (!OnGuiThread()) {
    int pane = -1;
    RunOnGuiThread([&] { pane = StatusAddPane(window, unit, text, width, tip, icon, style); });
    return pane;
  }
  Unit& u = StatusUnit(window, unit);
  if (u.def->kind != Kind::StatusBar) return -1;
  StatusState& s = StateOf<StatusState>(u);
  s.panes.push_back({width < -1 ? -1 : width, style, ToWide(text), ToWide(tip), PaneIcon(icon)});
  Layout(u);
  return static_cast<int>(s.panes.size()) - 1;
}

void StatusSetText(int window, int unit, int pane, const Text& text) {
  if (!OnGuiThread()) {
    RunOnGuiThread([&] { StatusSetText(window, unit, pane, text); });
    return;
  }
  LoadedWindow* w = FindLoaded(window);
  // A handler resuming after its window closed stops quietly.
  if (!w && WasEverLoaded(window)) return;
  Unit& u = StatusUnit(window, unit);
  if (u.def->kind != Kind::StatusBar) return;
  StatusState& s = StateOf<StatusState>(u);
  if (pane < 0 || pane >= static_cast<int>(s.panes.size())) return;
  std::wstring wide = ToWide(text);
  if (wide == s.panes[pane].text) return;
  s.panes[pane].text = std::move(wide);
  SendMessageW(u.hwnd, SB_SETTEXTW, pane | StyleFlags(s.panes[pane].style),
               reinterpret_cast<LPARAM>(s.panes[pane].text.c_str()));
}

const KindOps kStatusBarOps = {.create = Create, .windowMessage = WindowResized};

}  // namespace zanvo

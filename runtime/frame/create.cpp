// Creating a loaded window from its definition: the native window with its frame and
// menu, then its controls in definition order, then what handlers stored meanwhile.
#include <algorithm>

#include "gbk.h"
#include "program.h"
#include "registry.h"

namespace zanvo {
namespace {

DWORD WindowStyle(const WindowSettings& s, const char* caption, DWORD* exStyle) {
  DWORD style = WS_CLIPCHILDREN;
  *exStyle = 0;
  bool titled = (caption && *caption) || s.controlBox;
  switch (s.border) {
    case Border::None: style |= WS_POPUP; break;
    case Border::Sizable:
    case Border::SizableEdged: style |= WS_THICKFRAME; break;
    case Border::ToolSizable:
      style |= WS_THICKFRAME;
      *exStyle |= WS_EX_TOOLWINDOW;
      break;
    case Border::ToolFixed:
      style |= WS_DLGFRAME | WS_BORDER;
      *exStyle |= WS_EX_TOOLWINDOW;
      break;
    case Border::Fixed:
    case Border::FixedEdged: style |= WS_BORDER | WS_DLGFRAME; break;
  }
  if (s.border == Border::SizableEdged || s.border == Border::FixedEdged) *exStyle |= WS_EX_CLIENTEDGE;
  if (s.border != Border::None && titled) style |= WS_CAPTION;
  // A window owned by the hidden owner (every modal one) gets a taskbar button only so;
  // without one it vanishes behind other programs' windows.
  if (s.showInTaskbar) *exStyle |= WS_EX_APPWINDOW;
  if (s.controlBox) style |= WS_SYSMENU;
  if (s.minimiseBox) style |= WS_MINIMIZEBOX;
  if (s.maximiseBox) style |= WS_MAXIMIZEBOX;
  return style;
}

HWND ParentHwnd(LoadedWindow& w, const UnitDef& d) {
  size_t p = static_cast<size_t>(d.parent.unit);
  if (p == 0) return w.hwnd;
  return p < w.units.size() ? w.units[p].hwnd : nullptr;
}

void CreateControls(LoadedWindow& w) {
  // Children of group boxes may come before their group box in the table; each pass
  // creates what has its parent, keeping definition order among siblings.
  std::vector<bool> done(w.units.size(), false);
  done[0] = true;
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t i = 1; i < w.units.size(); ++i) {
      Unit& u = w.units[i];
      if (done[i]) continue;
      if (u.def->kind == Kind::MenuItem) {
        done[i] = true;
        continue;
      }
      HWND parent = ParentHwnd(w, *u.def);
      if (!parent) continue;
      const KindOps& ops = OpsOf(u.def->kind);
      if (ops.create) {
        u.hwnd = ops.create(u, parent);
        if (u.hwnd) {
          AttachUnit(u, u.hwnd);
          SendMessageW(u.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(UnitFont(u)), FALSE);
        }
      }
      done[i] = progress = true;
    }
  }
}

void ApplyDefinitionFont(Unit& u) {
  const FontSpec* f = LookOf(u.def->s).font;
  if (!f) {
    if (u.index > 0) GiveDefaultFont(u);
    return;
  }
  LOGFONTW lf{};
  lf.lfHeight = ToPixels(*u.window, f->height);
  lf.lfWeight = f->weight;
  lf.lfItalic = f->italic;
  lf.lfUnderline = f->underline;
  lf.lfCharSet = GB2312_CHARSET;  // as GiveFont
  lf.lfQuality = PROOF_QUALITY;
  std::wstring face = ToWide(f->face);
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  u.logFont = lf;
  u.hasFont = true;
  u.font.reset(CreateFontObject(lf));
}

// The stored geometry and flags, as handlers may have changed them before this load.
void ApplyStored(LoadedWindow& w, const std::vector<Stored>& stored) {
  for (size_t i = 1; i < w.units.size(); ++i) {
    Unit& u = w.units[i];
    const Stored& s = stored[i];
    if (!u.hwnd) continue;
    const UnitDef& d = *u.def;
    if (s.left != d.left || s.top != d.top || s.width != d.width || s.height != d.height)
      SetWindowPos(u.hwnd, nullptr, ToPixels(w, s.left), ToPixels(w, s.top), ToPixels(w, s.width),
                   ToPixels(w, s.height), SWP_NOZORDER | SWP_NOACTIVATE);
    EnableWindow(u.hwnd, !(s.flags & kDisabled));
    if (s.flags & kVisible) ShowWindow(u.hwnd, SW_SHOWNA);
  }
  if (stored[0].flags & kDisabled) EnableWindow(w.hwnd, FALSE);
  w.showOnLoad = (stored[0].flags & kVisible) != 0;
}

}  // namespace

bool CreateLoaded(int window, HWND owner, bool modal) {
  int di = DefIndex(window);
  if (di < 0) return false;
  Registry& r = Windows();
  const WindowDef* def = r.defs[di];
  const Stored& st = r.stored[di][0];
  const UnitDef& wd = def->units[0];
  RegisterWindowClass();

  auto lw = std::make_unique<LoadedWindow>();
  LoadedWindow* w = lw.get();
  w->id = window;
  w->def = def;
  w->modal = modal;
  w->units.resize(def->count);
  for (int i = 0; i < def->count; ++i) {
    Unit& u = w->units[i];
    u.window = w;
    u.index = i;
    u.def = &def->units[i];
    u.tag = r.stored[di][i].tag;
  }
  BuildMenu(*w);

  DWORD ex = 0;
  const WindowSettings& ws = RecordOf<WindowSettings>(wd.s);
  DWORD style = WindowStyle(ws, wd.text, &ex);
  // Made at the system's DPI, the primary monitor's; a window that lands on a monitor of
  // another DPI is rescaled before its controls are made.
  w->dpi = SystemDpi();
  int x = ToPixels(*w, st.left), y = ToPixels(*w, st.top);
  const int width = ToPixels(*w, st.width), height = ToPixels(*w, st.height);
  if (ws.position == Place::Centred) {
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  HWND ownerHwnd = owner;
  if (modal || (!owner && !ws.showInTaskbar)) ownerHwnd = HiddenOwnerWindow();
  // Listed first: messages sent during creation already find their window.
  r.loaded.push_back(std::move(lw));
  w->hwnd = CreateWindowExW(ex, kWindowClass, ToWide(wd.text).c_str(), style, x, y, width, height, ownerHwnd,
                            w->menu.get(), RuntimeModule(), nullptr);
  if (!w->hwnd) {
    r.loaded.pop_back();  // its fonts and menu go with it
    return false;
  }
  w->menu.release();  // the window destroys its menu itself
  if (!ws.movable) DeleteMenu(GetSystemMenu(w->hwnd, FALSE), SC_MOVE, MF_BYCOMMAND);
  w->units[0].hwnd = w->hwnd;
  TagUnit(w->units[0], w->hwnd);
  if (int dpi = DpiOfWindow(w->hwnd); dpi != w->dpi) {
    w->dpi = dpi;
    SetWindowPos(w->hwnd, nullptr, 0, 0, ToPixels(*w, st.width), ToPixels(*w, st.height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (Unit& u : w->units) ApplyDefinitionFont(u);
  CreateControls(*w);
  ApplyStored(*w, r.stored[di]);
  if (!WasEverLoaded(window)) r.everLoaded.push_back(window);
  return true;
}

}  // namespace zanvo

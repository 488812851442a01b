// ColourPicker: a small button showing the current colour. Pressing it opens a palette of
// named colours; Enter, Space or a button release over a cell confirms, Esc or a release
// outside cancels, and every confirmation fires colour-chosen.
#include <windows.h>
#include <commdlg.h>

#include "kinds.h"

namespace zanvo {
namespace {

struct NamedColour {
  const char* name;
  uint32_t rgb;  // 0xRRGGBB
};

// In the order the palette shows them, row by row.
constexpr NamedColour kNamed[] = {
    {"黑色", 0x000000}, {"藏青", 0x000080}, {"墨绿", 0x008000}, {"深青", 0x008080}, {"红褐", 0x800000},
    {"紫红", 0x800080}, {"褐绿", 0x808000}, {"浅灰", 0xC0C0C0}, {"灰色", 0x808080}, {"蓝色", 0x0000FF},
    {"绿色", 0x00FF00}, {"艳青", 0x00FFFF}, {"红色", 0xFF0000}, {"品红", 0xFF00FF}, {"黄色", 0xFFFF00},
    {"白色", 0xFFFFFF}, {"蓝灰", 0x8080FF}, {"藏蓝", 0x5830E0}, {"嫩绿", 0x80E000}, {"青绿", 0x00E080},
    {"黄褐", 0xC06000}, {"粉红", 0xFFA8FF}, {"嫩黄", 0xD8D800}, {"银白", 0xECECEC}, {"紫色", 0x9000FF},
    {"天蓝", 0x0088FF}, {"灰绿", 0x80A080}, {"青蓝", 0x0060C0}, {"橙黄", 0xFF8000}, {"桃红", 0xFF5080},
    {"芙红", 0xFF80C0}, {"深灰", 0x606060},
};
constexpr int kNamedCount = sizeof kNamed / sizeof kNamed[0];
constexpr int kOtherCell = kNamedCount;  // "其它颜色...", below the grid
// 32 named colours in 8 columns make 4 rows.
constexpr int kColumns = 8, kRows = kNamedCount / kColumns;
// kPitch is the step from cell to cell and kSwatch the painted square inside it, so each swatch is
// inset (20-16)/2 = 2 pixels.
constexpr int kPitch = 20, kSwatch = 16, kMargin = 4, kOtherHeight = 22;

// Swaps the red and blue bytes into the layout that Colour also takes straight from a COLORREF in
// AskPlatformColour: 0x800000 becomes 0x000080.
Colour FromRgb(uint32_t rgb) { return Colour{((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)}; }

// --- The palette: a popup with its own little loop, like a menu. ---

struct Palette {
  HWND hwnd = nullptr;
  HWND button = nullptr;  // the picker that opened it
  int focus = 0;          // the cell with the focus mark
  int chosen = -1;        // the confirmed cell; -1 cancelled
  // Set by Finish; the loop in RunPalette stops on it.
  bool done = false;
  bool pressed = false;  // a button press since the palette opened
};

// Cell n sits in column n%8 and row n/8: cell 9 starts at x=24, y=24. The other cell spans the
// grid's width below the last row and 2 pixels lower, from top 4+4*20+2 = 86, 22 high.
RECT CellRect(int cell) {
  if (cell == kOtherCell) {
    int top = kMargin + kRows * kPitch + 2;
    return {kMargin, top, kMargin + kColumns * kPitch, top + kOtherHeight};
  }
  int x = kMargin + (cell % kColumns) * kPitch, y = kMargin + (cell / kColumns) * kPitch;
  return {x, y, x + kPitch, y + kPitch};
}

// The client area reaches the other cell plus a margin, 168 by 112 pixels; AdjustWindowRectEx adds
// the border to give the window's outer size.
SIZE PaletteSize() {
  RECT other = CellRect(kOtherCell);
  RECT frame{0, 0, other.right + kMargin, other.bottom + kMargin};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// Gives -1 over the margins and over the 2-pixel gap above the other cell.
int CellAt(POINT p) {
  for (int cell = 0; cell <= kOtherCell; ++cell) {
    RECT r = CellRect(cell);
    if (PtInRect(&r, p)) return cell;
  }
  return -1;
}

void SetFocusCell(Palette& p, int cell) {
  // A cell of -1 from CellAt leaves the focus where it is; only the old and new cells are
  // repainted.
  if (cell < 0 || cell > kOtherCell || cell == p.focus) return;
  RECT old = CellRect(p.focus), now = CellRect(cell);
  InvalidateRect(p.hwnd, &old, FALSE);
  InvalidateRect(p.hwnd, &now, FALSE);
  p.focus = cell;
}

void Finish(Palette& p, int chosen) {
  p.chosen = chosen;
  p.done = true;
}

// The whole client area is filled first: with WM_ERASEBKGND answered by 1, this fill is the only
// background. The focused cell is filled with the highlight, and its swatch, inset 2 pixels,
// leaves a highlight ring around it.
void PaintPalette(Palette& p, HDC dc) {
  RECT all;
  GetClientRect(p.hwnd, &all);
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  for (int cell = 0; cell < kNamedCount; ++cell) {
    RECT r = CellRect(cell);
    if (cell == p.focus) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    int inset = (kPitch - kSwatch) / 2;
    InflateRect(&r, -inset, -inset);
    HBRUSH b = CreateSolidBrush(ToColorRef(FromRgb(kNamed[cell].rgb)));
    FillRect(dc, &r, b);
    DeleteObject(b);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  RECT other = CellRect(kOtherCell);
  bool focused = p.focus == kOtherCell;
  FillRect(dc, &other, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_MENU));
  FrameRect(dc, &other, GetSysColorBrush(COLOR_BTNSHADOW));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  std::wstring label = ToWide("其它颜色...");
  DrawTextW(dc, label.c_str(), -1, &other, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

// The release over the button that ends the click which opened the palette is no choice.
void MouseUp(Palette& p, POINT at) {
  // A release over any cell confirms that cell, whether or not it has the focus.
  int cell = CellAt(at);
  if (cell >= 0) return Finish(p, cell);
  POINT screen = at;
  ClientToScreen(p.hwnd, &screen);
  RECT button;
  GetWindowRect(p.button, &button);
  // pressed stays false only until the first press inside the palette, so only the release of the
  // opening click over the picker is ignored; any other release outside the cells cancels.
  if (!p.pressed && PtInRect(&button, screen)) return;
  Finish(p, -1);
}

LRESULT PaletteProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  // The Palette pointer is passed through CreateWindowExW and kept in GWLP_USERDATA; before
  // WM_NCCREATE, and after RunPalette clears it, p is null and the handlers do nothing.
  auto* p = reinterpret_cast<Palette*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The coordinates are taken as signed shorts, so under capture a point left of or above the
  // palette comes out negative.
  POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  switch (m) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (p) PaintPalette(*p, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE:
      if (p) SetFocusCell(*p, CellAt(at));
      return 0;
    case WM_LBUTTONDOWN:
      if (p) p->pressed = true;
      return 0;
    case WM_LBUTTONUP:
      if (p) MouseUp(*p, at);
      return 0;
    case WM_CAPTURECHANGED:
      // Capture lost to any other window cancels, since without it releases outside the palette
      // would no longer reach it.
      if (p && reinterpret_cast<HWND>(lp) != hwnd) Finish(*p, -1);
      return 0;
    case WM_CANCELMODE:
      if (p) Finish(*p, -1);
      return 0;
  }
  return DefWindowProcW(hwnd, m, wp, lp);
}

// Left and Right step through cell numbers and so cross rows: Right goes from 7 to 8, and from 31
// to the other cell. Up from the other cell goes to 24, the first cell of the last row; Down from
// that row goes to the other cell.
void MoveFocusByKey(Palette& p, UINT vk) {
  int f = p.focus;
  switch (vk) {
    case VK_LEFT: f = f > 0 ? f - 1 : f; break;
    case VK_RIGHT: f = f < kOtherCell ? f + 1 : f; break;
    case VK_UP: f = f == kOtherCell ? kNamedCount - kColumns : f >= kColumns ? f - kColumns : f; break;
    case VK_DOWN: f = f == kOtherCell ? f : f + kColumns < kNamedCount ? f + kColumns : kOtherCell; break;
  }
  SetFocusCell(p, f);
}

// Enter or Space confirms the focused cell, which may be the other cell; a key that moves nothing
// leaves the focus as it is.
void Key(Palette& p, UINT vk) {
  switch (vk) {
    case VK_RETURN:
    case VK_SPACE: Finish(p, p.focus); break;
    case VK_ESCAPE: Finish(p, -1); break;
    default: MoveFocusByKey(p, vk);
  }
}

// The tooltip window is owned by the palette, so it is destroyed along with it; TTF_SUBCLASS lets
// it watch the palette's mouse messages itself.
void AddTooltips(HWND palette) {
  HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0,
                              0, palette, nullptr, RuntimeModule(), nullptr);
  for (int cell = 0; cell < kNamedCount; ++cell) {
    std::wstring name = ToWide(kNamed[cell].name);
    TTTOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = palette;
    ti.uId = cell;
    ti.rect = CellRect(cell);
    ti.lpszText = name.data();
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

// Below the button, or above it when the screen ends there.
POINT PalettePlace(HWND button, SIZE size) {
  RECT b;
  GetWindowRect(button, &b);
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromRect(&b, MONITOR_DEFAULTTONEAREST), &mi);
  // Under the button at first; above it when the bottom would pass the work area; then moved left
  // to fit the right edge, and the left edge wins when both cannot fit.
  POINT at{b.left, b.bottom};
  if (at.y + size.cy > mi.rcWork.bottom) at.y = b.top - size.cy;
  if (at.x + size.cx > mi.rcWork.right) at.x = mi.rcWork.right - size.cx;
  if (at.x < mi.rcWork.left) at.x = mi.rcWork.left;
  return at;
}

// Shows the palette under `button` until a confirmation or a cancel; the chosen cell or -1.
int RunPalette(HWND button, Colour current) {
  // CS_SAVEBITS has the system keep the screen under the popup, so taking it away needs no repaint
  // of what it covered.
  RegisterKindClass(L"WTColourPalette", GuardedProc<PaletteProc>, CS_SAVEBITS);
  Palette p;
  p.button = button;
  // The focus starts on the last named colour equal to the current one, or on cell 0 when none is.
  for (int cell = 0; cell < kNamedCount; ++cell)
    if (FromRgb(kNamed[cell].rgb) == current) p.focus = cell;
  SIZE size = PaletteSize();
  POINT at = PalettePlace(button, size);
  p.hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"WTColourPalette", L"", WS_POPUP | WS_BORDER, at.x, at.y,
                           size.cx, size.cy, GetAncestor(button, GA_ROOT), nullptr, RuntimeModule(), &p);
  if (!p.hwnd) return -1;
  AddTooltips(p.hwnd);
  // Capture sends all mouse input to the palette, so a click anywhere else reaches PaletteProc as
  // a release and cancels.
  SetCapture(p.hwnd);
  // Without activation the keyboard focus stays in the program's window, which is why keys are
  // taken from the queue below.
  ShowWindow(p.hwnd, SW_SHOWNOACTIVATE);
  // Keys go to the focused window of the program; the palette takes them from the queue
  // before anyone else sees them, as a menu does.
  MSG msg;
  // The loop also ends when the picker window goes or NextMessageOfNestedLoop gives false; done is
  // then false and -1 is returned.
  while (!p.done && IsWindow(button) && NextMessageOfNestedLoop(msg)) {
    if (msg.message == WM_KEYDOWN) {
      Key(p, static_cast<UINT>(msg.wParam));
      continue;
    }
    // The other key messages, such as key releases and characters, are dropped, so no window sees
    // part of a keystroke the palette took.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Cleared before destruction so that messages sent while the window goes find no pointer to this
  // Palette, which lives in this stack frame.
  SetWindowLongPtrW(p.hwnd, GWLP_USERDATA, 0);
  if (GetCapture() == p.hwnd) ReleaseCapture();
  DestroyWindow(p.hwnd);
  return p.done ? p.chosen : -1;
}

// --- The button. ---

struct PickerState : KindState {
  Colour colour = kBlack;
  // The platform dialog's sixteen custom colours, kept by each picker from one opening to the
  // next.
  COLORREF custom[16] = {};
};

// Starts the dialog on the current colour with its custom part open; a cancel gives false and
// leaves *chosen as it was.
bool AskPlatformColour(HWND button, PickerState& s, Colour* chosen) {
  CHOOSECOLORW cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = GetAncestor(button, GA_ROOT);
  cc.rgbResult = ToColorRef(s.colour);
  cc.lpCustColors = s.custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorW(&cc)) return false;
  *chosen = Colour{cc.rgbResult & 0xFFFFFF};
  return true;
}

// The palette and the platform dialog both run messages that may destroy the picker, so the unit
// is looked up again after each and an older pointer is never used after them.
void Choose(HWND button) {
  Unit* u = UnitFromHwnd(button);
  if (!u) return;
  int cell = RunPalette(button, StateOf<PickerState>(*u).colour);
  // The window may have gone while the palette was open.
  u = IsWindow(button) ? UnitFromHwnd(button) : nullptr;
  if (!u || cell < 0) return;
  PickerState& s = StateOf<PickerState>(*u);
  // For the other cell, chosen starts as the current colour, which the dialog then replaces.
  Colour chosen = cell < kNamedCount ? FromRgb(kNamed[cell].rgb) : s.colour;
  if (cell == kOtherCell && !AskPlatformColour(button, s, &chosen)) return;
  u = IsWindow(button) ? UnitFromHwnd(button) : nullptr;
  if (!u) return;
  StateOf<PickerState>(*u).colour = chosen;
  InvalidateRect(button, nullptr, FALSE);
  // Fires on every confirmation, even of the colour already shown.
  FireEvent(*u, EventId::ColourChosen);
}

void PaintButton(HWND hwnd, Unit& u) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  // The swatch is inset 4 pixels inside the push frame, the focus rectangle 2 pixels.
  DrawFrameControl(dc, &rc, DFC_BUTTON, DFCS_BUTTONPUSH);
  RECT swatch = rc;
  InflateRect(&swatch, -4, -4);
  HBRUSH b = CreateSolidBrush(ToColorRef(StateOf<PickerState>(u).colour));
  FillRect(dc, &swatch, b);
  DeleteObject(b);
  FrameRect(dc, &swatch, GetSysColorBrush(COLOR_BTNSHADOW));
  if (GetFocus() == hwnd) {
    RECT focus = rc;
    InflateRect(&focus, -2, -2);
    DrawFocusRect(dc, &focus);
  }
  EndPaint(hwnd, &ps);
}

LRESULT PickerProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  Unit* u = UnitFromHwnd(hwnd);
  switch (m) {
    case WM_PAINT:
      if (!u) break;
      PaintButton(hwnd, *u);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    // Repaints to draw or remove the focus rectangle; the message then goes on to DefWindowProcW.
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); break;
    case WM_LBUTTONDOWN:
      // The press itself opens the palette; the release that ends it is ignored by MouseUp.
      SetFocus(hwnd);
      Choose(hwnd);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE || wp == VK_F4 || wp == VK_DOWN) {
        Choose(hwnd);
        return 0;
      }
      break;
    case WM_GETDLGCODE: return DLGC_BUTTON;
  }
  return DefWindowProcW(hwnd, m, wp, lp);
}

HWND Create(Unit& u, HWND parent) {
  RegisterKindClass(L"WTColourPicker", GuardedProc<PickerProc>);
  PickerState& s = StateOf<PickerState>(u);
  // The first colour is the look's text colour; all sixteen custom slots start white.
  s.colour = LookOf(u.def->s).textColour;
  for (COLORREF& c : s.custom) c = RGB(255, 255, 255);
  DWORD style = (u.def->flags & kTab) ? WS_TABSTOP : 0;
  return CreateChild(u, parent, L"WTColourPicker", style, 0, "");
}

bool Read(Unit& u, Prop p, Value& out) {
  if (p != Prop::Colour) return false;
  out = StateOf<PickerState>(u).colour;
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  if (p != Prop::Colour) return false;
  Colour& colour = StateOf<PickerState>(u).colour;
  // Writing the colour already held neither repaints nor fires anything, and a change only
  // repaints.
  if (colour == AsColour(v)) return true;
  colour = AsColour(v);
  InvalidateRect(u.hwnd, nullptr, FALSE);
  return true;
}

// The keys that open the palette and move in it are the picker's own.
bool PaletteKey(Unit&, UINT key) {
  return key == VK_SPACE || key == VK_F4 || key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
}

}  // namespace

// With no command handler, ColourChosen from Choose is the only event a picker fires.
const KindOps kColourPickerOps = {.create = Create, .read = Read, .write = Write, .wantsKey = PaletteKey};

}  // namespace zanvo

// ColourPicker: a small button showing the current colour; a click lets the user choose.
#include <windows.h>
#include <commdlg.h>

#include "kinds.h"

namespace zanvo {
namespace {

struct PickerState : KindState {
  Colour colour = kBlack;
  COLORREF custom[16] = {};
};

LRESULT CALLBACK PickerProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  Unit* u = UnitFromHwnd(hwnd);
  if (u && m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    DrawFrameControl(dc, &rc, DFC_BUTTON, DFCS_BUTTONPUSH);
    InflateRect(&rc, -4, -4);
    HBRUSH b = CreateSolidBrush(ToColorRef(StateOf<PickerState>(*u).colour));
    FillRect(dc, &rc, b);
    DeleteObject(b);
    FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (u && m == WM_LBUTTONUP) {
    PickerState& s = StateOf<PickerState>(*u);
    CHOOSECOLORW cc = {};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = GetAncestor(hwnd, GA_ROOT);
    cc.rgbResult = ToColorRef(s.colour);
    cc.lpCustColors = s.custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (ChooseColorW(&cc)) {
      s.colour = Colour{cc.rgbResult};
      InvalidateRect(hwnd, nullptr, FALSE);
      FireEvent(*u, EventId::ColourChosen);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, m, wp, lp);
}

HWND Create(Unit& u, HWND parent) {
  RegisterKindClass(L"WTColourPicker", PickerProc);
  StateOf<PickerState>(u).colour = u.def->s.textColour;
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
  StateOf<PickerState>(u).colour = Colour{static_cast<uint32_t>(AsInt(v))};
  InvalidateRect(u.hwnd, nullptr, FALSE);
  return true;
}

}  // namespace

const KindOps kColourPickerOps = {.create = Create, .read = Read, .write = Write};

}  // namespace zanvo

// EditBox: a native edit control. Its maximum length counts GBK bytes (a Chinese
// character counts 2), which the platform's own limit cannot do, so it is kept here.
#include "kinds.h"

namespace zanvo {
namespace {

struct EditState : KindState {
  int maxBytes = 0;  // 0: no limit
  bool settingContent = false;
  HBRUSH brush = nullptr;
  Colour brushColour{};
  ~EditState() override {
    if (brush) DeleteObject(brush);
  }
};

std::wstring TextOf(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring w(n + 1, L'\0');
  GetWindowTextW(h, w.data(), n + 1);
  w.resize(n);
  return w;
}

// Bytes still free if the current selection were replaced.
int FreeBytes(Unit& u, int maxBytes) {
  std::wstring w = TextOf(u.hwnd);
  DWORD from = 0, to = 0;
  SendMessageW(u.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  int used = GbkLength(w.data(), static_cast<int>(w.size())) - GbkLength(w.data() + from, static_cast<int>(to - from));
  return maxBytes - used;
}

// The longest prefix of `w` that fits in `bytes`.
std::wstring FitBytes(const std::wstring& w, int bytes) {
  size_t n = 0;
  while (n < w.size() && GbkLength(w.data(), static_cast<int>(n + 1)) <= bytes) ++n;
  return w.substr(0, n);
}

bool Message(Unit& u, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
  EditState& s = StateOf<EditState>(u);
  if (s.maxBytes <= 0) return false;
  if (m == WM_CHAR && wp >= 0x20) {
    wchar_t c = static_cast<wchar_t>(wp);
    if (GbkLength(&c, 1) > FreeBytes(u, s.maxBytes)) {
      MessageBeep(MB_OK);
      *result = 0;
      return true;
    }
  } else if (m == WM_CHAR && wp == L'\r' && u.def->s.multiLine) {
    if (FreeBytes(u, s.maxBytes) < 2) {
      *result = 0;
      return true;
    }
  } else if (m == WM_PASTE) {
    std::wstring clip;
    if (OpenClipboard(u.hwnd)) {
      if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
          clip = p;
          GlobalUnlock(h);
        }
      }
      CloseClipboard();
    }
    std::wstring fit = FitBytes(clip, FreeBytes(u, s.maxBytes));
    SendMessageW(u.hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(fit.c_str()));
    *result = 0;
    return true;
  }
  return false;
}

HWND Create(Unit& u, HWND parent) {
  const Settings& st = u.def->s;
  DWORD style = st.multiLine ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN : ES_AUTOHSCROLL;
  style |= st.hAlign == 1 ? ES_CENTER : st.hAlign == 2 ? ES_RIGHT : ES_LEFT;
  if (st.inputMode == InputMode::ReadOnly) style |= ES_READONLY;
  if (st.inputMode == InputMode::Password) style |= ES_PASSWORD;
  if (st.vScroll) style |= WS_VSCROLL;
  if (u.def->flags & kTab) style |= WS_TABSTOP;
  DWORD ex = 0;
  switch (st.editBorder) {
    case 1: ex = WS_EX_CLIENTEDGE; break;
    case 2: ex = WS_EX_DLGMODALFRAME; break;
    case 3: ex = WS_EX_STATICEDGE; break;
    case 4: ex = WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME; break;
    case 5: style |= WS_BORDER; break;
  }
  EditState& s = StateOf<EditState>(u);
  s.maxBytes = st.maxLength;
  s.settingContent = true;
  HWND h = CreateChild(u, parent, L"EDIT", style, ex, u.def->text);
  s.settingContent = false;
  if (!st.multiLine) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, UnitFont(u));
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    int minHeight = tm.tmHeight + 2 * GetSystemMetrics(SM_CYEDGE);
    if (u.def->height < minHeight)
      SetWindowPos(h, nullptr, 0, 0, u.def->width, minHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return h;
}

bool Read(Unit& u, Prop p, Value& out) {
  if (p != Prop::Content) return false;
  out = FromWide(TextOf(u.hwnd));
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  if (p != Prop::Content) return false;
  EditState& s = StateOf<EditState>(u);
  s.settingContent = true;
  SetWindowTextW(u.hwnd, ToWide(AsText(v)).c_str());
  s.settingContent = false;
  FireEvent(u, EventId::ContentChanged);
  return true;
}

void Command(Unit& u, WORD code) {
  if (code == EN_CHANGE && !StateOf<EditState>(u).settingContent) FireEvent(u, EventId::ContentChanged);
}

HBRUSH Colour_(Unit& u, HDC dc) {
  EditState& s = StateOf<EditState>(u);
  SetTextColor(dc, ToColorRef(u.def->s.textColour));
  Colour bg = u.def->s.background == kDefaultColour ? kWhite : u.def->s.background;
  SetBkColor(dc, ToColorRef(bg));
  return BrushFor(bg, &s.brush, &s.brushColour);
}

// A multi-line box that can be typed into makes a new line of Enter.
bool WantsKey(Unit& u, UINT key) { return key == VK_RETURN && u.def->s.multiLine && u.def->s.inputMode != InputMode::ReadOnly; }

// Tabbing into a box selects its text, so that typing replaces it.
void SelectAll(Unit& u) { SendMessageW(u.hwnd, EM_SETSEL, 0, -1); }

}  // namespace

const KindOps kEditBoxOps = {.create = Create,
                             .read = Read,
                             .write = Write,
                             .command = Command,
                             .colour = Colour_,
                             .message = Message,
                             .wantsKey = WantsKey,
                             .tabbedInto = SelectAll};

}  // namespace zanvo

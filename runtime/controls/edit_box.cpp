// EditBox: a native edit control. Its maximum length counts GBK bytes (a Chinese
// character counts 2), which the platform's own limit cannot do, so it is kept here.
#include <algorithm>
#include <string>

#include "clipboard.h"
#include "kinds.h"

namespace zanvo {
namespace {

struct EditState : KindState {
  int maxBytes = 0;  // 0: no limit
  bool settingContent = false;
  bool trimming = false;
  std::wstring accepted;  // with a limit: the text as it stood after the last change
  HBRUSH brush = nullptr;
  Colour brushColour{};
  ~EditState() override {
    if (brush) DeleteObject(brush);
  }
};

int GbkBytes(const wchar_t* w, size_t n) { return GbkLength(w, static_cast<int>(n)); }

// A surrogate pair and a line break are never parted.
bool Joined(wchar_t first, wchar_t second) {
  return (IS_HIGH_SURROGATE(first) && IS_LOW_SURROGATE(second)) || (first == L'\r' && second == L'\n');
}

// UTF-16 units of the longest start of w[0, n) that fits in `bytes`.
size_t FitUnits(const wchar_t* w, size_t n, int bytes) {
  size_t kept = 0;
  int used = 0;
  while (kept < n) {
    size_t step = kept + 1 < n && Joined(w[kept], w[kept + 1]) ? 2 : 1;
    used += GbkBytes(w + kept, step);
    if (used > bytes) break;
    kept += step;
  }
  return kept;
}

void Selection(HWND h, DWORD* from, DWORD* to) {
  SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(to));
}

// Bytes still free if the current selection were replaced.
int FreeBytes(Unit& u, int maxBytes) {
  std::wstring w = WindowTextOf(u.hwnd);
  DWORD from = 0, to = 0;
  Selection(u.hwnd, &from, &to);
  return maxBytes - GbkBytes(w.data(), w.size()) + GbkBytes(w.data() + from, to - from);
}

std::wstring ClipboardText(HWND owner) {
  const ClipboardOpen clipboard(owner);
  return clipboard.opened() ? ClipboardUnicodeText() : std::wstring();
}

// Whatever way text arrived (an input method, EM_REPLACESEL, a drop), the control has
// taken it in before this runs; what arrived is cut back from its end until the whole
// text fits. What stood there before is never cut, and the caret stays after what is
// kept. False when nothing of the change stays.
bool KeepWithinLimit(Unit& u, EditState& s) {
  std::wstring now = WindowTextOf(u.hwnd);
  std::wstring before = std::move(s.accepted);
  s.accepted = now;
  if (GbkBytes(now.data(), now.size()) <= s.maxBytes) return true;
  DWORD from = 0, to = 0;
  Selection(u.hwnd, &from, &to);
  // What arrived ends at the caret and starts where the text stops matching what stood
  // there before; it is at least as long as the text grew.
  size_t caret = std::min<size_t>(to, now.size());
  size_t grown = now.size() > before.size() ? now.size() - before.size() : 0;
  size_t start = 0;
  while (start + grown < caret && start < before.size() && now[start] == before[start]) ++start;
  if (start > 0 && Joined(now[start - 1], now[start])) --start;
  int room = s.maxBytes - GbkBytes(now.data(), start) - GbkBytes(now.data() + caret, now.size() - caret);
  size_t kept = room > 0 ? FitUnits(now.data() + start, caret - start, room) : 0;
  s.trimming = true;
  SendMessageW(u.hwnd, EM_SETSEL, start + kept, caret);
  SendMessageW(u.hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
  s.trimming = false;
  s.accepted = WindowTextOf(u.hwnd);
  return s.accepted != before;
}

bool Message(Unit& u, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  EditState& s = StateOf<EditState>(u);
  if (m == WM_PASTE && s.maxBytes <= 0) {
    // The control pastes itself but opens the clipboard only once: wait (bounded) until
    // no other program holds it.
    if (OpenClipboardPatiently(u.hwnd)) CloseClipboard();
    return false;
  }
  if (s.maxBytes <= 0) return false;
  if ((m == WM_CHAR || m == WM_IME_CHAR) && wp >= 0x20) {
    // Refused before it reaches the control, with the platform's signal.
    wchar_t c = static_cast<wchar_t>(wp);
    if (GbkBytes(&c, 1) > FreeBytes(u, s.maxBytes)) {
      MessageBeep(MB_OK);
      *result = 0;
      return true;
    }
  } else if (m == WM_CHAR && wp == L'\r' && RecordOf<EditBoxSettings>(u.def->s).multiLine) {
    if (FreeBytes(u, s.maxBytes) < 2) {
      *result = 0;
      return true;
    }
  } else if (m == WM_PASTE) {
    std::wstring clip = ClipboardText(u.hwnd);
    clip.resize(FitUnits(clip.data(), clip.size(), FreeBytes(u, s.maxBytes)));
    SendMessageW(u.hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(clip.c_str()));
    *result = 0;
    return true;
  } else if (m == WM_SETTEXT && !s.settingContent && lp) {
    // Text set from outside the program replaces the whole text, so the whole text is cut.
    std::wstring text(reinterpret_cast<const wchar_t*>(lp));
    text.resize(FitUnits(text.data(), text.size(), s.maxBytes));
    *result = DefSubclassProc(u.hwnd, m, wp, reinterpret_cast<LPARAM>(text.c_str()));
    s.accepted = WindowTextOf(u.hwnd);
    return true;
  }
  return false;
}

HWND Create(Unit& u, HWND parent) {
  const EditBoxSettings& st = RecordOf<EditBoxSettings>(u.def->s);
  DWORD style = st.multiLine ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN : ES_AUTOHSCROLL;
  style |= st.hAlign == HAlign::Centre ? ES_CENTER : st.hAlign == HAlign::Right ? ES_RIGHT : ES_LEFT;
  if (st.inputMode == InputMode::ReadOnly) style |= ES_READONLY;
  if (st.inputMode == InputMode::Password) style |= ES_PASSWORD;
  if (st.vScroll) style |= WS_VSCROLL;
  if (u.def->flags & kTab) style |= WS_TABSTOP;
  DWORD ex = 0;
  AddEdge(st.edge, &style, &ex);
  EditState& s = StateOf<EditState>(u);
  s.maxBytes = st.maxLength;
  s.settingContent = true;
  HWND h = CreateChild(u, parent, L"EDIT", style, ex, u.def->text);
  s.settingContent = false;
  s.accepted = WindowTextOf(h);
  if (!st.multiLine) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, UnitFont(u));
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    int minHeight = tm.tmHeight + 2 * GetSystemMetrics(SM_CYEDGE);
    if (ToPixels(*u.window, u.def->height) < minHeight)
      SetWindowPos(h, nullptr, 0, 0, ToPixels(*u.window, u.def->width), minHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return h;
}

bool Read(Unit& u, Prop p, Value& out) {
  if (p != Prop::Content) return false;
  out = FromWide(WindowTextOf(u.hwnd));
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  if (p != Prop::Content) return false;
  EditState& s = StateOf<EditState>(u);
  const std::wstring content = ToWide(AsText(v));
  // The same content again changes nothing, so nothing fires.
  if (content == WindowTextOf(u.hwnd)) return true;
  s.settingContent = true;
  // The program's own content is taken whole, as the platform's own limit would.
  SetWindowTextW(u.hwnd, content.c_str());
  s.settingContent = false;
  s.accepted = WindowTextOf(u.hwnd);
  FireEvent(u, EventId::ContentChanged);
  return true;
}

void Command(Unit& u, WORD code) {
  EditState& s = StateOf<EditState>(u);
  if (code != EN_CHANGE || s.settingContent || s.trimming) return;
  if (s.maxBytes > 0 && !KeepWithinLimit(u, s)) return;
  FireEvent(u, EventId::ContentChanged);
}

HBRUSH Colour_(Unit& u, HDC dc) {
  EditState& s = StateOf<EditState>(u);
  return FieldColours(u, dc, &s.brush, &s.brushColour);
}

// A multi-line box that can be typed into makes a new line of Enter.
bool WantsKey(Unit& u, UINT key) {
  return key == VK_RETURN && RecordOf<EditBoxSettings>(u.def->s).multiLine &&
         RecordOf<EditBoxSettings>(u.def->s).inputMode != InputMode::ReadOnly;
}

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

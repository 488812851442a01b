// ComboBox: a native combo box. A pick from the list is announced by a message the box
// posts to itself, so the handler runs after the platform has finished the selection.
#include "kinds.h"

namespace zanvo {
namespace {

const UINT kPostedPick = kPostedPickMessage;

struct ComboState : KindState {
  HBRUSH brush = nullptr;
  Colour brushColour{};
  ~ComboState() override {
    if (brush) DeleteObject(brush);
  }
};

HWND Create(Unit& u, HWND parent) {
  const ComboBoxSettings& st = RecordOf<ComboBoxSettings>(u.def->s);
  DWORD style = WS_VSCROLL | CBS_AUTOHSCROLL;
  style |= st.style == ComboStyle::Simple         ? CBS_SIMPLE
           : st.style == ComboStyle::DropDownList ? CBS_DROPDOWNLIST
                                                  : CBS_DROPDOWN;
  if (u.def->flags & kTab) style |= WS_TABSTOP;
  // Styles 1 and 2: the platform takes the height as the text field and the open list
  // together; 160 pixels leaves the open list room for several items.
  constexpr int kOpenListHeight = 160;
  const int height = st.style != ComboStyle::Simple && u.def->height < kOpenListHeight ? kOpenListHeight : -1;
  HWND h = CreateChild(u, parent, L"COMBOBOX", style, 0, "", height);
  const char* p = st.items;
  while (p && *p) {
    const char* end = p;
    while (*end && *end != '\n') ++end;
    SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(Text(p, end - p)).c_str()));
    p = *end ? end + 1 : end;
  }
  if (st.itemHeightAdd) {
    int height = static_cast<int>(SendMessageW(h, CB_GETITEMHEIGHT, 0, 0));
    SendMessageW(h, CB_SETITEMHEIGHT, 0, height + ToPixels(*u.window, st.itemHeightAdd));
  }
  SendMessageW(h, CB_SETCURSEL, st.selection, 0);
  return h;
}

bool Read(Unit& u, Prop p, Value& out) {
  if (p != Prop::Selection) return false;
  out = static_cast<int32_t>(SendMessageW(u.hwnd, CB_GETCURSEL, 0, 0));
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  if (p != Prop::Selection) return false;
  const int count = static_cast<int>(SendMessageW(u.hwnd, CB_GETCOUNT, 0, 0));
  const int selection = ClampInt(AsInt(v), -1, count - 1);
  if (SendMessageW(u.hwnd, CB_GETCURSEL, 0, 0) != selection) SendMessageW(u.hwnd, CB_SETCURSEL, selection, 0);
  return true;
}

void Command(Unit& u, WORD code) {
  bool dropped = SendMessageW(u.hwnd, CB_GETDROPPEDSTATE, 0, 0);
  // SELENDOK: a pick from the open list, also of the item already selected;
  // SELCHANGE with the list closed: arrow keys on the closed box.
  if (code == CBN_SELENDOK || (code == CBN_SELCHANGE && !dropped)) PostMessageW(u.hwnd, kPostedPick, 0, 0);
}

bool Message(Unit& u, UINT m, WPARAM, LPARAM, LRESULT* result) {
  if (m != kPostedPick) return false;
  // A pick announced twice (SELCHANGE, then SELENDOK) runs the handler once.
  MSG again;
  while (PeekMessageW(&again, u.hwnd, kPostedPick, kPostedPick, PM_REMOVE)) {}
  FireEvent(u, EventId::ListItemSelected);
  *result = 0;
  return true;
}

HBRUSH Colour_(Unit& u, HDC dc) {
  ComboState& s = StateOf<ComboState>(u);
  return FieldColours(u, dc, &s.brush, &s.brushColour);
}

bool IsArrow(UINT key) { return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT; }

// With its list open, Enter picks and Esc closes the list; open or not, the arrow keys
// choose the item.
bool ListKey(Unit& u, UINT key) { return SendMessageW(u.hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0 || IsArrow(key); }

}  // namespace

const KindOps kComboBoxOps = {.create = Create,
                              .read = Read,
                              .write = Write,
                              .command = Command,
                              .colour = Colour_,
                              .message = Message,
                              .wantsKey = ListKey};

}  // namespace zanvo

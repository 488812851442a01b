// Edit boxes with a limit in GBK bytes (a Chinese character counts 2), whatever way the
// text arrives: typed through an input method, replaced by a message, pasted or set from
// outside. Boxes like the editor's x (3 bytes, one line) and banquan (16, multi-line).
#include <gtest/gtest.h>
#include <windows.h>
#include <imm.h>

#include <string>
#include <vector>

#include "controls.h"
#include "gbk.h"
#include "program.h"
#include "window.h"
#include "window_runtime.h"

using namespace zanvo;

namespace {

// The window's number, and its units in row order, so each name is also its unit number.
enum { kForm = 30 };
enum FormUnit { 窗口, 短框, 长框, 自由框 };

// Cleared by Prepare after its own write, so only events caused by the step under test are
// counted.
std::vector<int> changed;  // units whose content-changed event fired, in order

Reply Record(const Event& e) {
  changed.push_back(e.unit);
  return Reply::None;
}

// 短框 holds 3 GBK bytes on one line and 长框 16 over several lines; 自由框 gets default settings and no
// limit.
constexpr EditBoxSettings kShort{.edge = Edge::Sunken, .hAlign = HAlign::Centre, .maxLength = 3};
constexpr EditBoxSettings kLong{.edge = Edge::Sunken, .maxLength = 16, .multiLine = true};

// clang-format off
constexpr UnitDef kFormUnits[] = {
    {窗口, Kind::Window, "", "", 100, 100, 300, 160, "限长", kShown, {}},
    {短框, Kind::EditBox, "短框", "", 10, 10, 40, 20, "", kShownTab, kShort, {{EventId::ContentChanged, Record}}},
    {长框, Kind::EditBox, "长框", "", 10, 40, 120, 40, "", kShownTab, kLong, {{EventId::ContentChanged, Record}}},
    {自由框, Kind::EditBox, "自由框", "", 140, 10, 140, 20, "", kShownTab, {}, {{EventId::ContentChanged, Record}}},
};
// clang-format on
static_assert(RowsInOrder(kFormUnits));
static_assert(SettingsMatchKinds(kFormUnits));
const WindowDef kFormDef{kForm, kFormUnits, sizeof kFormUnits / sizeof kFormUnits[0]};

HWND H(int unit) { return WindowHandle(kForm, unit); }

// The text the control itself shows, read through the window; the tests compare it with Content,
// which comes from the runtime's record.
Text Shown(int unit) {
  wchar_t buf[256] = {};
  GetWindowTextW(H(unit), buf, 256);
  return FromWide(buf);
}

// Also checks the selection is empty, so the value returned is a caret position in UTF-16 units.
DWORD Caret(int unit) {
  DWORD from = 0, to = 0;
  SendMessageW(H(unit), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, to) << "nothing stays selected";
  return to;
}

// The program writes the content (taken whole), then selects from … to in UTF-16 units.
void Prepare(int unit, const char* text, int from, int to) {
  // The content is set first, so the selection applies to it; changed is cleared only after
  // pending messages run, so events from this setup are not counted.
  WriteProperty(kForm, unit, Prop::Content, Text(text));
  SendMessageW(H(unit), EM_SETSEL, from, to);
  SetFocus(H(unit));
  ProcessEvents();
  changed.clear();
}

// `bytes` comes from the caller, who includes the terminator; once SetClipboardData succeeds, the
// clipboard owns the block.
bool PutOnClipboard(const std::wstring& text, size_t bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return false;
  memcpy(GlobalLock(block), text.data(), bytes);
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  bool put = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  CloseClipboard();
  return put;
}

class EditLimit : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    test_windows::StartWindowRuntime({&kFormDef});
    ASSERT_TRUE(LoadWindow(kForm));
  }
  static void TearDownTestSuite() { UnloadWindow(kForm, true); }
};

// Input method text as the user confirms it: one character message at a time, or a
// finished composition at once.
void ImeChars(int unit, const std::wstring& text) {
  // One WM_IME_CHAR per UTF-16 unit, each with a repeat count of 1.
  for (wchar_t ch : text) SendMessageW(H(unit), WM_IME_CHAR, ch, 1);
}

// The whole string is set as the composition and then completed, so the edit box receives it in
// one piece.
void Composition(int unit, const std::wstring& text) {
  HIMC imc = ImmGetContext(H(unit));
  ASSERT_TRUE(imc);
  ImmSetCompositionStringW(imc, SCS_SETSTR, const_cast<wchar_t*>(text.data()),
                           static_cast<DWORD>(text.size() * sizeof(wchar_t)), nullptr, 0);
  ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
  ImmReleaseContext(H(unit), imc);
}

TEST_F(EditLimit, InputMethodTextStopsAtTheLimit) {
  struct Case {
    int unit;
    const char* before;
    const char* typed;
    const char* after;
  };
  // Example: 短框 empty plus 中文 keeps 中 (2 bytes), since 文 would make 4; "ab" leaves one byte free,
  // too little for 中.
  const Case cases[] = {
      {短框, "", "中文", "中"},
      {短框, "a", "中文", "a中"},
      {短框, "ab", "中", "ab"},  // one byte free: no room for half a character
      {短框, "", "a中b", "a中"},
      {长框, "", "中文中文中文中文中", "中文中文中文中文"},
      {长框, "abcdefghijklmno", "中", "abcdefghijklmno"},
  };
  for (auto type : {ImeChars, Composition}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.typed << (type == ImeChars ? " by characters" : " composed"));
      // A selection at 99 lies past the end, placing the caret after the prepared text.
      Prepare(c.unit, c.before, 99, 99);
      type(c.unit, ToWide(Text(c.typed)));
      ProcessEvents();
      EXPECT_EQ(Text(c.after), Shown(c.unit));
      EXPECT_EQ(Text(c.after), ReadText(kForm, c.unit, Prop::Content));
      EXPECT_EQ(ToWide(Text(c.after)).size(), Caret(c.unit));
    }
  }
}

// Example: "ab" at 1 plus x中y keeps only x (the one free byte); 中 does not fit, so it and
// everything after it are dropped, caret 2.
TEST_F(EditLimit, ReplacedSelectionIsCutFromItsEndKeepingTheCaretAfterIt) {
  struct Case {
    int unit;
    const char* before;
    int from, to;
    const char* inserted;
    const char* after;
    DWORD caret;
  };
  const Case cases[] = {
      {短框, "", 0, 0, "12345", "123", 3},
      {短框, "ab", 1, 1, "中文", "ab", 1},
      {短框, "ab", 1, 1, "x中y", "axb", 2},
      {短框, "a", 1, 1, "中文", "a中", 2},
      {短框, "abc", 0, 3, "中文字", "中", 1},
      {短框, "aa", 0, 0, "aaaa", "aaa", 1},  // what arrived looks like what stood there
      {长框, "abcdefghijklmno", 15, 15, "中", "abcdefghijklmno", 15},
      {长框, "abcdefghijklmn", 14, 14, "\r\nxy", "abcdefghijklmn\r\n", 16},
      {长框, "abcdefghijklmno", 15, 15, "\r\nx", "abcdefghijklmno", 15},  // no half a line break
      {长框, "中文中文", 2, 2, "一二三四五六七", "中文一二三四中文", 6},
      {自由框, "", 0, 0, "一二三四五六七八九十", "一二三四五六七八九十", 10},
  };
  // Example: 长框 "中文中文" (8 bytes) gets 8 more, so four of the seven characters are inserted at 2
  // and the caret ends at 6.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inserted);
    Prepare(c.unit, c.before, c.from, c.to);
    SendMessageW(H(c.unit), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(ToWide(Text(c.inserted)).c_str()));
    EXPECT_EQ(Text(c.after), Shown(c.unit));
    EXPECT_EQ(c.caret, Caret(c.unit));
    std::vector<int> once{c.unit};
    // No event is expected when the inserted text was dropped entirely and the content is
    // unchanged.
    EXPECT_EQ(Text(c.after) == Text(c.before) ? std::vector<int>{} : once, changed)
        << "one content-changed event, none when nothing of it stays";
  }
}

// With one byte free, the pair is either dropped (15 units) or kept whole (17); 16 would mean half
// a pair was inserted.
TEST_F(EditLimit, ASurrogatePairIsNeverSplit) {
  const std::wstring pair = L"\xD83D\xDE00";
  Prepare(长框, "abcdefghijklmno", 15, 15);
  SendMessageW(H(长框), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pair.c_str()));
  wchar_t buf[64] = {};
  int n = GetWindowTextW(H(长框), buf, 64);
  EXPECT_TRUE(n == 15 || n == 17) << n << " units";
  EXPECT_LE(static_cast<int>(ReadText(kForm, 长框, Prop::Content).size()), 16);
}

TEST_F(EditLimit, PasteTakesWhatFits) {
  struct Case {
    int unit;
    const char* before;
    int from, to;
    const char* clip;
    const char* after;
  };
  // Example: "1" plus 4567 keeps 45, reaching 3 bytes; in 长框 the first two lines make 15 bytes, so
  // the second line break does not fit.
  const Case cases[] = {
      {短框, "1", 1, 1, "4567", "145"},
      {短框, "a", 1, 1, "中文", "a中"},
      {短框, "abc", 0, 2, "中文", "中c"},
      {短框, "abc", 3, 3, "d", "abc"},
      {长框, "", 0, 0, "第一行\r\n第二行x\r\n第三行", "第一行\r\n第二行x"},  // no half a line break
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    std::wstring clip = ToWide(Text(c.clip));
    // The size includes the terminating NUL.
    ASSERT_TRUE(PutOnClipboard(clip, (clip.size() + 1) * sizeof(wchar_t)));
    Prepare(c.unit, c.before, c.from, c.to);
    SendMessageW(H(c.unit), WM_PASTE, 0, 0);
    EXPECT_EQ(Text(c.after), Shown(c.unit));
  }
}

// From outside, 12345 is cut to 3 bytes and five 中文 pairs (20 bytes) to 16, while the program's
// own write of 5 bytes is kept whole.
TEST_F(EditLimit, TextSetFromOutsideIsCutButTheProgramsOwnContentIsTakenWhole) {
  SetWindowTextW(H(短框), L"12345");
  EXPECT_EQ(Text("123"), Shown(短框));
  SetWindowTextW(H(长框), ToWide(Text("中文中文中文中文中文")).c_str());
  EXPECT_EQ(Text("中文中文中文中文"), Shown(长框));
  SetWindowTextW(H(自由框), L"12345");
  EXPECT_EQ(Text("12345"), Shown(自由框));

  WriteProperty(kForm, 短框, Prop::Content, Text("12345"));
  EXPECT_EQ(Text("12345"), ReadText(kForm, 短框, Prop::Content));
  // Typing at its end then adds nothing, and what the program wrote stays.
  SendMessageW(H(短框), EM_SETSEL, 5, 5);
  SendMessageW(H(短框), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"6"));
  EXPECT_EQ(Text("12345"), Shown(短框));
}

}  // namespace

// The picture box on a window of the test's own: pictures made here are written into a
// real box and its pixels read back from the screen.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "controls.h"
#include "decode.h"
#include "decode_fixtures.h"
#include "program.h"
#include "screen_capture.h"
#include "window.h"
#include "window_runtime.h"

using namespace zanvo;
using namespace zanvo::fixtures;

namespace {

enum { kForm = 30 };
enum FormUnit { 窗口, 字幕, 画框, 小框 };

constexpr int kBox = 250;

// A 2 x 2 24-bit bottom-up BMP, all pure green: the picture given in the definition.
const unsigned char kGreenBmp[] = {'B', 'M', 70, 0, 0,   0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                   40,  0,   0,  0, 2,   0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0,
                                   0,   0,   0,  0, 16,  0, 0, 0,                            // info header
                                   0,   0,   0,  0, 0,   0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0,  //
                                   0,   255, 0,  0, 255, 0, 0, 0,                            // rows, padded to 4
                                   0,   255, 0,  0, 255, 0, 0, 0};

constexpr WindowSettings kFormWindow{.position = Place::AsDefined, .escCloses = false};
constexpr FontSpec kBigFont{"", -48, 700};
constexpr LabelSettings kCaption{.look = {.font = &kBigFont}};
constexpr PictureBoxSettings kCanvas{.edge = Edge::None};
constexpr PictureBoxSettings kSmall{
    .displayMode = DisplayMode::Stretched, .picture = kGreenBmp, .pictureSize = sizeof kGreenBmp};

// The caption starts hidden; only the caption test shows it over the canvas.
// clang-format off
constexpr UnitDef kFormUnits[] = {
    {0, Kind::Window, "", "", 0, 0, 340, 320, "图片框测试", kShown, kFormWindow},
    {1, Kind::TransparentLabel, "字幕", "", 20, 100, 230, 60, "WWWW", 0, kCaption},
    {2, Kind::PictureBox, "画框", "", 10, 10, kBox, kBox, "", kShown, kCanvas},
    {3, Kind::PictureBox, "小框", "", 270, 10, 40, 40, "", kShown, kSmall},
};
// clang-format on
static_assert(RowsInOrder(kFormUnits));
static_assert(SettingsMatchKinds(kFormUnits));
const WindowDef kFormDef{kForm, kFormUnits, sizeof kFormUnits / sizeof kFormUnits[0]};

HWND H(int unit) { return WindowHandle(kForm, unit); }

const Rgba kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 200, 0}, kClear{0, 0, 0, 0};

COLORREF Ref(Rgba c) { return RGB(c.r, c.g, c.b); }

Bytes B(const ByteVec& v) { return Bytes(v.data(), v.size()); }

// An image whose pixel (x, y) has palette entry pick(x, y).
Indexed Image(int w, int h, std::vector<Rgba> palette, const std::function<int(int, int)>& pick) {
  Indexed im{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h), std::move(palette)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) im.index[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(pick(x, y));
  return im;
}

Indexed Solid(int w, int h, Rgba c) {
  return Image(w, h, {c}, [](int, int) { return 0; });
}

// What the screen shows in a window's client area, as 0x00BBGGRR per pixel.
struct Shot {
  int width = 0, height = 0;
  std::vector<COLORREF> px;
  COLORREF At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// From the window's device context by default: what the program has drawn, at once. From
// the screen: what Wine has passed on to the display, which follows a little later.
Shot Capture(HWND hwnd, bool fromScreen = false) {
  Shot s;
  RECT r{};  // a window that is gone gives an empty shot
  GetClientRect(hwnd, &r);
  s.width = r.right;
  s.height = r.bottom;
  POINT origin{0, 0};
  HWND from = hwnd;
  if (fromScreen) {
    ClientToScreen(hwnd, &origin);
    from = nullptr;
  }
  s.px = screen_capture::Pixels(from, origin.x, origin.y, s.width, s.height);
  return s;
}

// Halftone stretching and JPEG may move a colour a little; a wrong colour moves it far.
bool Near(COLORREF a, COLORREF b) {
  return abs(GetRValue(a) - GetRValue(b)) <= 16 && abs(GetGValue(a) - GetGValue(b)) <= 16 &&
         abs(GetBValue(a) - GetBValue(b)) <= 16;
}

std::string Hex(COLORREF c) {
  char buf[16];
  snprintf(buf, sizeof buf, "%06lX", static_cast<unsigned long>(c));
  return buf;
}

// Expected colour of a box pixel, or -1 where either is right (edges of a stretched area).
using Expect = std::function<long(int x, int y)>;

// Every pixel of the box against the expectation; the first misses are reported.
void ExpectShot(const Shot& s, const Expect& expect, const std::string& what) {
  if (s.width <= 0 || s.height <= 0) {
    ADD_FAILURE() << what << ": nothing captured (" << s.width << " x " << s.height << ")";
    return;
  }
  int misses = 0;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      long want = expect(x, y);
      if (want < 0 || Near(s.At(x, y), static_cast<COLORREF>(want))) continue;
      if (++misses <= 3)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << Hex(s.At(x, y)) << ", want "
                      << Hex(static_cast<COLORREF>(want));
    }
  }
  EXPECT_EQ(0, misses) << what;
}

// Processes events until the box's pixel shows `colour`, for at most `ms`.
bool WaitForPixel(int x, int y, COLORREF colour, DWORD ms, bool fromScreen = false) {
  DWORD start = GetTickCount();
  do {
    ProcessEvents();
    if (Near(Capture(H(画框), fromScreen).At(x, y), colour)) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
  return false;
}

class PictureBoxTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { test_windows::StartWindowRuntime({&kFormDef}); }
  void SetUp() override {
    ASSERT_TRUE(LoadWindow(kForm));
    SetForegroundWindow(H(窗口));
    UpdateWindow(H(窗口));
    ProcessEvents();
    face = GetSysColor(COLOR_BTNFACE);
  }
  void TearDown() override {
    WriteProperty(kForm, 字幕, Prop::Visible, false);  // stored for the next load
    if (IsWindowLoaded(kForm)) UnloadWindow(kForm, true);
  }
  void Show(const Bytes& picture, int mode) {
    WriteProperty(kForm, 画框, Prop::DisplayMode, mode);
    WriteProperty(kForm, 画框, Prop::Picture, picture);
    UpdateWindow(H(窗口));
    ProcessEvents();
  }
  COLORREF face = 0;
};

TEST_F(PictureBoxTest, DisplayModesPlaceThePicture) {
  const long bg = static_cast<long>(face), red = Ref(kRed), blue = Ref(kBlue), green = Ref(kGreen);
  // Left half red, right half blue.
  auto halves = [](int w, int h) { return Image(w, h, {kRed, kBlue}, [w](int x, int) { return x >= w / 2; }); };
  // A blue 10 x 10 corner, red up to 250 x 250, green beyond: mode 0 must show no green.
  Indexed corner = Image(500, 400, {kRed, kBlue, kGreen}, [](int x, int y) {
    return x < 10 && y < 10 ? 1 : x < kBox && y < kBox ? 0 : 2;
  });
  struct Case {
    const char* what;
    Bytes picture;
    int mode;
    Expect expect;
  };
  const Case cases[] = {
      {"mode 2: 500x100 is drawn 250x50, 100 from the top", B(MakeBmp(Solid(500, 100, kRed), {})), 2,
       [&](int, int y) { return y >= 100 && y < 150 ? red : bg; }},
      {"mode 2: a picture that fits stays at its size, centred",
       B(MakeGif(50, 50, {kGreen}, {{.image = Solid(50, 50, kGreen)}})), 2,
       [&](int x, int y) { return x >= 100 && x < 150 && y >= 100 && y < 150 ? green : bg; }},
      {"mode 2: 100x400 shrinks by the height, to 63x250", B(MakeBmp(Solid(100, 400, kBlue), {.top_down = true})), 2,
       [&](int x, int) { return x >= 94 && x < 156    ? blue
                                : x == 93 || x == 156 ? -1
                                                      : bg; }},
      {"mode 0: only the top-left part shows", B(MakePng(corner, PngKind::kRgb)), 0,
       [&](int x, int y) { return x < 10 && y < 10     ? blue
                                  : x == 10 || y == 10 ? -1
                                                       : red; }},
      {"mode 0: a small picture at the top-left", B(MakePcx8(halves(100, 50))), 0,
       [&](int x, int y) { return y >= 50 || x >= 100 ? bg
                                  : x < 50            ? red
                                                      : blue; }},
      {"mode 1: stretched over the whole box", B(MakeBmp(halves(100, 50), {.bpp = 8})), 1,
       [&](int x, int) { return x < 120    ? red
                                : x >= 130 ? blue
                                           : -1; }},
      {"mode 1: JPEG stretched", B(MakeJpeg(halves(64, 32), JpegKind::kRgb)), 1,
       [&](int x, int) { return x < 110    ? red
                                : x >= 140 ? blue
                                           : -1; }},
  };
  for (const Case& c : cases) {
    Show(c.picture, c.mode);
    ExpectShot(Capture(H(画框)), c.expect, c.what);
  }
}

TEST_F(PictureBoxTest, NoPictureShowsOnlyTheBackground) {
  ByteVec huge = MakeBmp(Solid(4, 4, kRed), {});
  huge[18] = huge[22] = 0x40;  // 16448 x 16448: more than a picture may hold
  huge[19] = huge[23] = 0x40;
  ByteVec cut = MakePng(Solid(40, 40, kRed), PngKind::kRgb);
  cut.resize(cut.size() / 2);
  const std::pair<const char*, Bytes> cases[] = {
      {"five bytes", Bytes("BM\0\0\0", 5)},
      {"a text file", Bytes(std::string("这不是图片，只是一段文字。\r\nJust some text.\r\n"))},
      {"the GIF signature and one byte", Bytes("GIF89a\x01", 7)},
      {"an empty block", Bytes()},
      {"a truncated PNG", B(cut)},
      {"a BMP claiming 16448 x 16448", B(huge)},
  };
  Bytes red = B(MakeBmp(Solid(300, 300, kRed), {}));
  for (const auto& [what, bytes] : cases) {
    Show(red, 0);  // something to release first
    Show(bytes, 0);
    ExpectShot(
        Capture(H(画框)), [&](int, int) { return static_cast<long>(face); }, what);
  }
}

TEST_F(PictureBoxTest, ReadingThePictureGivesTheBytesWritten) {
  std::string odd("\x89PNG\r\n\x1a\n\0\0\0\0garbage\0after", 27);
  ByteVec gif = MakeGif(8, 8, {kRed, kBlue}, {{.image = Solid(8, 8, kRed)}, {.image = Solid(8, 8, kBlue)}});
  for (const Bytes& b : {Bytes(odd), B(gif), Bytes()}) {
    WriteProperty(kForm, 画框, Prop::Picture, b);
    EXPECT_EQ(b, ReadBytes(kForm, 画框, Prop::Picture));
  }
  EXPECT_EQ(Bytes(kGreenBmp, sizeof kGreenBmp), ReadBytes(kForm, 小框, Prop::Picture));
}

TEST_F(PictureBoxTest, TransparencyShowsTheBackgroundColour) {
  // Left third clear, middle half-transparent red, right third opaque red.
  ByteVec png =
      MakePng(Image(90, 90, {kClear, {255, 0, 0, 128}, kRed}, [](int x, int) { return x / 30; }), PngKind::kRgba);
  Show(B(png), 0);
  COLORREF half =
      RGB((255 * 128 + GetRValue(face) * 127) / 255, GetGValue(face) * 127 / 255, GetBValue(face) * 127 / 255);
  auto expect = [&](COLORREF back) {
    return [&, back](int x, int y) -> long {
      if (y >= 90 || x >= 90 || x < 30) return back;
      return x < 60 ? static_cast<long>(x < 30 ? back : half) : Ref(kRed);
    };
  };
  ExpectShot(Capture(H(画框)), expect(face), "over the default colour");

  const COLORREF yellow = RGB(255, 255, 0);
  WriteProperty(kForm, 画框, Prop::BackColour, Colour{yellow});
  UpdateWindow(H(窗口));
  half = RGB(255, 127, 0);
  ExpectShot(Capture(H(画框)), expect(yellow), "over a colour written later");
}

TEST_F(PictureBoxTest, DisplayModeWritesRepaintAtOnceAndClamp) {
  Show(B(MakeBmp(Solid(100, 50, kRed), {})), 0);
  WriteProperty(kForm, 画框, Prop::DisplayMode, 7);
  EXPECT_EQ(3, ReadInt(kForm, 画框, Prop::DisplayMode));
  // No events processed: the write itself painted.
  ExpectShot(
      Capture(H(画框)),
      [&](int x, int y) -> long {
        return x >= 75 && x < 175 && y >= 100 && y < 150 ? Ref(kRed) : static_cast<long>(face);
      },
      "framed, with no framing yet fitted as mode 2 places it, right after the write");
  WriteProperty(kForm, 画框, Prop::DisplayMode, -3);
  EXPECT_EQ(0, ReadInt(kForm, 画框, Prop::DisplayMode));
  WriteProperty(kForm, 画框, Prop::DisplayMode, 1);
  ExpectShot(
      Capture(H(画框)), [&](int, int) { return static_cast<long>(Ref(kRed)); }, "mode 1 right after the write");
}

TEST_F(PictureBoxTest, DefinitionPictureShowsAtLoad) {
  ExpectShot(
      Capture(H(小框)), [](int, int) { return static_cast<long>(RGB(0, 255, 0)); }, "2x2 green stretched");
}

// Two frames, red and blue, each 250 x 250 and shown for `cs` hundredths of a second.
ByteVec Blinking(int cs) {
  return MakeGif(
      kBox, kBox, {kRed, kBlue},
      {{.image = Solid(kBox, kBox, kRed), .delay_cs = cs}, {.image = Solid(kBox, kBox, kBlue), .delay_cs = cs}});
}

// Dark pixels of the caption's text inside the part of the box under the caption.
int CaptionPixels(const Shot& s) {
  int n = 0;
  for (int y = 90; y < 150; ++y)
    for (int x = 10; x < kBox; ++x)
      if (GetRValue(s.At(x, y)) < 80 && GetGValue(s.At(x, y)) < 80 && GetBValue(s.At(x, y)) < 80) ++n;
  return n;
}

TEST_F(PictureBoxTest, GifAnimatesUnderItsCaptionAndStopsForTheNextPicture) {
  WriteProperty(kForm, 字幕, Prop::Visible, true);
  Show(B(Blinking(10)), 0);
  // Captured as often as the loop allows, as drawn and as the screen shows it: the frames
  // change and no capture lacks the caption (no flicker). Generous bound: frames change
  // every 100 ms.
  int changes = 0, reds = 0, blues = 0, drawnWithout = 0, shownWithout = 0;
  COLORREF last = Capture(H(画框)).At(5, 5);
  for (DWORD start = GetTickCount(); changes < 8 && GetTickCount() - start < 10000;) {
    ProcessEvents();
    Shot drawn = Capture(H(画框));
    COLORREF now = drawn.At(5, 5);
    if (now != last) ++changes;
    last = now;
    reds += Near(now, Ref(kRed));
    blues += Near(now, Ref(kBlue));
    drawnWithout += CaptionPixels(drawn) < 100;
    shownWithout += CaptionPixels(Capture(H(画框), true)) < 100;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  EXPECT_GE(changes, 8);
  EXPECT_GT(reds, 0);
  EXPECT_GT(blues, 0);
  EXPECT_EQ(0, drawnWithout) << "a frame was drawn over the caption";
  EXPECT_EQ(0, shownWithout) << "the screen showed a frame without the caption";

  // Another picture stops the animation: nothing changes any more. The write itself
  // repaints, the caption included.
  WriteProperty(kForm, 画框, Prop::Picture, B(MakeBmp(Solid(kBox, kBox, kGreen), {})));
  Shot green = Capture(H(画框));
  EXPECT_TRUE(Near(green.At(5, 5), Ref(kGreen)));
  EXPECT_GT(CaptionPixels(green), 100) << "the caption stays over the new picture";
  EXPECT_FALSE(WaitForPixel(5, 5, Ref(kRed), 800));
  EXPECT_FALSE(WaitForPixel(5, 5, Ref(kBlue), 800));
}

TEST_F(PictureBoxTest, SingleFrameGifStaysStill) {
  Show(B(MakeGif(kBox, kBox, {kRed}, {{.image = Solid(kBox, kBox, kRed), .delay_cs = 5}})), 0);
  EXPECT_TRUE(Near(Capture(H(画框)).At(100, 100), Ref(kRed)));
  EXPECT_FALSE(WaitForPixel(100, 100, face, 500));

  // Shown first from the frame composed on opening, then placed again from the bytes.
  Show(B(MakeGif(50, 50, {kGreen}, {{.image = Solid(50, 50, kGreen)}})), 0);
  EXPECT_TRUE(Near(Capture(H(画框)).At(10, 10), Ref(kGreen))) << "mode 0: at the top-left";
  WriteProperty(kForm, 画框, Prop::DisplayMode, 2);
  ProcessEvents();
  const Shot centred = Capture(H(画框));
  EXPECT_TRUE(Near(centred.At(125, 125), Ref(kGreen))) << "mode 2: centred";
  EXPECT_TRUE(Near(centred.At(10, 10), face)) << "mode 2: the top-left is background";
}

std::set<DWORD> ThreadsOfThisProcess() {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snapshot, &t); more; more = Thread32Next(snapshot, &t))
    if (t.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(t.th32ThreadID);
  CloseHandle(snapshot);
  return ids;
}

// The threads started since `before`, held open so that their end can be seen.
std::vector<HANDLE> ThreadsSince(const std::set<DWORD>& before) {
  std::vector<HANDLE> started;
  for (DWORD id : ThreadsOfThisProcess()) {
    if (before.count(id)) continue;
    if (HANDLE h = OpenThread(SYNCHRONIZE, FALSE, id)) started.push_back(h);
  }
  return started;
}

// Every one of them ends (bounded generously); the handles are closed.
bool AllEnd(std::vector<HANDLE>& threads) {
  bool ended = true;
  for (HANDLE h : threads) {
    ended &= WaitForSingleObject(h, 10000) == WAIT_OBJECT_0;
    CloseHandle(h);
  }
  threads.clear();
  return ended;
}

TEST_F(PictureBoxTest, AnimationEndsWithItsWindow) {
  // Closing while frames are being posted, then loading again, must neither hang nor crash,
  // and the drawing thread ends with the window or with the box's own window.
  std::set<DWORD> before = ThreadsOfThisProcess();
  Show(B(Blinking(2)), 1);
  DelayWithEvents(100);
  std::vector<HANDLE> playing = ThreadsSince(before);
  EXPECT_FALSE(playing.empty()) << "the animation plays on a thread of its own";
  UnloadWindow(kForm, true);
  EXPECT_TRUE(AllEnd(playing)) << "the drawing thread ended with the window";

  ASSERT_TRUE(LoadWindow(kForm));
  before = ThreadsOfThisProcess();
  Show(B(Blinking(2)), 2);
  DelayWithEvents(100);
  playing = ThreadsSince(before);
  EXPECT_FALSE(playing.empty()) << "the animation plays on a thread of its own";
  DestroyWindow(H(画框));
  DelayWithEvents(100);
  EXPECT_TRUE(AllEnd(playing)) << "the drawing thread ended with the box's window";
}

// Each cut shows the frames that were complete before it: none (the background), the red
// first frame alone and still, or both, played.
TEST_F(PictureBoxTest, TruncatedAnimationsShowWhatTheyCan) {
  ByteVec gif = Blinking(2);
  int seen[3] = {};
  for (size_t n = 8; n < gif.size(); n += gif.size() / 37 + 1) {
    const size_t frames = DecodeGif(gif.data(), n).frames.size();
    ASSERT_LE(frames, 2u);
    ++seen[frames];
    const std::string what = std::to_string(n) + " bytes, " + std::to_string(frames) + " frames";
    Show(Bytes(gif.data(), n), 1);
    DelayWithEvents(10);
    if (frames == 0)
      ExpectShot(
          Capture(H(画框)), [&](int, int) { return static_cast<long>(face); }, what);
    if (frames == 1) {
      ExpectShot(
          Capture(H(画框)), [](int, int) { return static_cast<long>(Ref(kRed)); }, what);
      EXPECT_FALSE(WaitForPixel(100, 100, Ref(kBlue), 200)) << what << ": a single frame stays still";
    }
    if (frames == 2) { EXPECT_TRUE(WaitForPixel(100, 100, Ref(kBlue), 5000)) << what << ": plays"; }
  }
  EXPECT_GT(seen[0], 0) << "cuts before the first frame was complete";
  EXPECT_GT(seen[1], 0) << "cuts inside the second frame";
  Show(B(gif), 1);
  EXPECT_TRUE(WaitForPixel(100, 100, Ref(kBlue), 5000)) << "the whole file still plays";
}

}  // namespace

// ReadProperty and WriteProperty: clamp, store in the unit, apply to the native window.
#include <algorithm>

#include "fatal.h"
#include "gbk.h"
#include "program.h"
#include "unit.h"

namespace zanvo {
namespace {

// Positions and sizes keep within ±32 627, not the 16-bit 32 767: what a handler reads back
// after writing an oversized value is this bound, which programs written against it expect.
const int kPosLimit = 32627;

// The rectangle of a loaded unit: screen position for a window, else relative to the
// parent's client area; outer size.
RECT UnitRect(const Unit& u) {
  RECT r;
  GetWindowRect(u.hwnd, &r);
  if (GetWindowLongPtrW(u.hwnd, GWL_STYLE) & WS_CHILD)
    MapWindowPoints(HWND_DESKTOP, GetParent(u.hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

Value ReadCommon(Unit* u, Stored* st, Prop p) {
  if (!u || !u->hwnd) {
    switch (p) {
      case Prop::Left: return st->left;
      case Prop::Top: return st->top;
      case Prop::Width: return st->width;
      case Prop::Height: return st->height;
      case Prop::Tag: return u ? u->tag : st->tag;
      case Prop::Visible: return u ? false : (st->flags & kVisible) != 0;
      case Prop::Disabled: return (st->flags & kDisabled) != 0;
      default: return Text();
    }
  }
  RECT r = UnitRect(*u);
  const LoadedWindow& w = *u->window;
  switch (p) {
    case Prop::Left: return FromPixels(w, r.left);
    case Prop::Top: return FromPixels(w, r.top);
    case Prop::Width: return FromPixels(w, r.right - r.left);
    case Prop::Height: return FromPixels(w, r.bottom - r.top);
    case Prop::Tag: return u->tag;
    case Prop::Visible: return IsWindowVisible(u->hwnd) != 0;
    case Prop::Disabled: return !IsWindowEnabled(u->hwnd);
    default: return Text();
  }
}

// A loaded unit takes the value at once; the stored definition changes only while the
// window is not loaded, so every load starts from the definition as handlers left it then.
void WriteCommon(Unit* u, Stored* st, Prop p, const Value& v) {
  const bool live = u && u->hwnd;
  switch (p) {
    case Prop::Left:
    case Prop::Top: {
      int n = ClampInt(AsInt(v), -kPosLimit, kPosLimit);
      if (!live) {
        (p == Prop::Left ? st->left : st->top) = n;
        return;
      }
      RECT r = UnitRect(*u);
      n = ToPixels(*u->window, n);
      int x = p == Prop::Left ? n : r.left, y = p == Prop::Top ? n : r.top;
      if (x != r.left || y != r.top)
        SetWindowPos(u->hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
    case Prop::Width:
    case Prop::Height: {
      int n = ClampInt(AsInt(v), 0, kPosLimit);
      if (!live) {
        (p == Prop::Width ? st->width : st->height) = n;
        return;
      }
      RECT r = UnitRect(*u);
      n = ToPixels(*u->window, n);
      int w = p == Prop::Width ? n : r.right - r.left, h = p == Prop::Height ? n : r.bottom - r.top;
      if (w != r.right - r.left || h != r.bottom - r.top)
        SetWindowPos(u->hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
    case Prop::Tag: (u ? u->tag : st->tag) = AsText(v); return;
    case Prop::Visible:
      if (live && u->index == 0 && AsBool(v) && u->window->showOnLoad && !u->window->shown)
        ShowFirstTime(*u->window, SW_SHOW);
      else if (live && AsBool(v) != ((GetWindowLongPtrW(u->hwnd, GWL_STYLE) & WS_VISIBLE) != 0))
        ShowWindow(u->hwnd, AsBool(v) ? SW_SHOWNA : SW_HIDE);
      else
        st->flags = AsBool(v) ? st->flags | kVisible : st->flags & ~kVisible;
      return;
    case Prop::Disabled:
      if (live) {
        if (AsBool(v) == !IsWindowEnabled(u->hwnd)) return;
        EnableWindow(u->hwnd, !AsBool(v));
      } else
        st->flags = AsBool(v) ? st->flags | kDisabled : st->flags & ~kDisabled;
      return;
    default: return;
  }
}

// Point sizes follow the DPI of the unit's window.
FontRecord RecordOf(const LOGFONTW& lf, int dpi) {
  FontRecord f;
  f.angle = lf.lfEscapement;
  f.bold = lf.lfWeight >= FW_BOLD;
  f.italic = lf.lfItalic;
  f.underline = lf.lfUnderline;
  f.strikeout = lf.lfStrikeOut;
  f.size = lf.lfHeight < 0 ? MulDiv(-lf.lfHeight, 72, dpi) : 0;
  f.face = FromWide(lf.lfFaceName);
  return f;
}

void SetFaceName(LOGFONTW& lf, const Text& face) {
  Text use = face.empty() || face.size() >= 32 ? Text("SimSun") : face;
  std::wstring w = ToWide(use);
  lstrcpynW(lf.lfFaceName, w.c_str(), LF_FACESIZE);
}

bool SameFont(const LOGFONTW& a, const LOGFONTW& b) {
  return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
         a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision && a.lfQuality == b.lfQuality &&
         a.lfPitchAndFamily == b.lfPitchAndFamily && lstrcmpW(a.lfFaceName, b.lfFaceName) == 0;
}

// Every font made from a record gets the same creation fields, whatever the record says.
// Every text is Chinese: with the Chinese character set an English system, too, picks a
// face that has its letters. A record that did not change keeps the font it has: making
// one costs the platform a lookup of the face, and the control a relayout.
void GiveFont(Unit& u, LOGFONTW lf) {
  lf.lfCharSet = GB2312_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH;
  if (u.hasFont && u.font && SameFont(u.logFont, lf)) return;
  // The old font stays alive until the control has the new one.
  OwnedFont old = std::move(u.font);
  u.logFont = lf;
  u.hasFont = true;
  u.font.reset(CreateFontObject(lf));
  if (u.hwnd) SendMessageW(u.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(u.font.get()), TRUE);
  if (const KindOps& ops = OpsOf(u.def->kind); ops.fontChanged) ops.fontChanged(u);
}

int SizeToHeight(int points, int dpi) { return points > 0 ? -MulDiv(points, dpi, 72) : 0; }

// A window that was loaded and has closed: a handler that resumes after the close
// finds nothing to read or write and carries on quietly.
bool ClosedSinceLoaded(int window) { return WasEverLoaded(window) && !FindLoaded(window); }

Unit* LoadedUnit(int window, int unit) {
  LoadedWindow* w = FindLoaded(window);
  if (!w || unit < 0 || unit >= static_cast<int>(w->units.size())) return nullptr;
  return &w->units[unit];
}

}  // namespace

namespace {
int g_liveFonts = 0;
}

HFONT CreateFontObject(const LOGFONTW& lf) {
  HFONT font = CreateFontIndirectW(&lf);
  if (font) ++g_liveFonts;
  return font;
}

void DeleteFontObject(HFONT font) {
  if (font && DeleteObject(font)) --g_liveFonts;
}

int LiveUnitFonts() { return g_liveFonts; }

COLORREF ToColorRef(Colour c) { return c == kDefaultColour ? GetSysColor(COLOR_BTNFACE) : (c.bgr & 0xFFFFFF); }

HFONT UnitFont(const Unit& u) { return u.font ? u.font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Windows belong to the GUI thread: a call from another thread runs there, and waits.
Value ReadProperty(int window, int unit, Prop prop) {
  if (!OnGuiThread()) {
    Value v;
    RunOnGuiThread([&] { v = ReadProperty(window, unit, prop); });
    return v;
  }
  if (!WindowKnown(window)) FatalError(0, "未载入欲访问窗口组件所在的窗口");
  Stored* st = StoredOf(window, unit);
  if (!st) FatalError(0, "指定窗口或窗口组件不存在或尚未载入");
  Unit* u = LoadedUnit(window, unit);
  if (IsCommon(prop)) return ReadCommon(u, st, prop);
  if (!u) {
    if (ClosedSinceLoaded(window)) return Value();
    FatalError(0, "指定窗口尚未载入");
  }
  if (prop == Prop::Font) return RecordOf(u->hasFont ? u->logFont : DefaultLogFontFor(*u->window), u->window->dpi);
  Value out;
  const KindOps& ops = OpsOf(u->def->kind);
  if (ops.read && ops.read(*u, prop, out)) return out;
  // A caption may show a path ("本地图片：…"): it reads back as it was written.
  if (prop == Prop::Caption && u->hwnd) return PathFromWide(WindowTextOf(u->hwnd));
  return Value();
}

namespace {

// `movable` is the value itself when the caller gave it up: a kind may take its contents
// (a picture's bytes) instead of copying them.
void Write(int window, int unit, Prop prop, const Value& value, Value* movable) {
  if (!OnGuiThread()) {
    RunOnGuiThread([&] { Write(window, unit, prop, value, movable); });
    return;
  }
  if (!WindowKnown(window)) FatalError(0, "未载入欲访问窗口组件所在的窗口");
  Stored* st = StoredOf(window, unit);
  if (!st) FatalError(0, "指定窗口或窗口组件不存在或尚未载入");
  Unit* u = LoadedUnit(window, unit);
  if (IsCommon(prop)) return WriteCommon(u, st, prop, value);
  if (!u) {
    if (ClosedSinceLoaded(window)) return;
    FatalError(0, "指定窗口尚未载入");
  }
  if (prop == Prop::Font) {
    const FontRecord* f = std::get_if<FontRecord>(&value);
    if (!f) return;
    LOGFONTW lf{};
    lf.lfEscapement = lf.lfOrientation = f->angle;
    lf.lfWeight = f->bold ? FW_BOLD : 0;
    lf.lfItalic = f->italic;
    lf.lfUnderline = f->underline;
    lf.lfStrikeOut = f->strikeout;
    lf.lfHeight = SizeToHeight(f->size, u->window->dpi);
    SetFaceName(lf, f->face);
    GiveFont(*u, lf);
    return;
  }
  const KindOps& ops = OpsOf(u->def->kind);
  if (movable && ops.take && ops.take(*u, prop, *movable)) return;
  if (ops.write && ops.write(*u, prop, value)) return;
  if (prop == Prop::Caption && u->hwnd) {
    const std::wstring caption = ToWide(AsText(value));
    if (caption == WindowTextOf(u->hwnd)) return;
    SetWindowTextW(u->hwnd, caption.c_str());
    if (u->index == 0) DrawMenuBar(u->hwnd);
  }
}

}  // namespace

void WriteProperty(int window, int unit, Prop prop, const Value& value) { Write(window, unit, prop, value, nullptr); }
void WriteProperty(int window, int unit, Prop prop, Value&& value) { Write(window, unit, prop, value, &value); }

void WriteFontField(int window, int unit, FontField field, const Value& value) {
  if (!OnGuiThread()) {
    RunOnGuiThread([&] { WriteFontField(window, unit, field, value); });
    return;
  }
  if (!WindowKnown(window)) FatalError(0, "未载入欲访问窗口组件所在的窗口");
  Unit* u = LoadedUnit(window, unit);
  if (!u) {
    if (ClosedSinceLoaded(window)) return;
    FatalError(0, "指定窗口尚未载入");
  }
  LOGFONTW lf = u->hasFont ? u->logFont : DefaultLogFontFor(*u->window);
  switch (field) {
    case FontField::Angle: lf.lfEscapement = lf.lfOrientation = AsInt(value); break;
    case FontField::Bold: lf.lfWeight = AsBool(value) ? FW_BOLD : 0; break;
    case FontField::Italic: lf.lfItalic = AsBool(value); break;
    case FontField::Underline: lf.lfUnderline = AsBool(value); break;
    case FontField::Strikeout: lf.lfStrikeOut = AsBool(value); break;
    case FontField::Size: lf.lfHeight = SizeToHeight(AsInt(value), u->window->dpi); break;
    case FontField::Face: SetFaceName(lf, AsText(value)); break;
  }
  GiveFont(*u, lf);
}

int32_t ReadInt(int window, int unit, Prop prop) { return AsInt(ReadProperty(window, unit, prop)); }
bool ReadBool(int window, int unit, Prop prop) { return AsBool(ReadProperty(window, unit, prop)); }
Text ReadText(int window, int unit, Prop prop) { return AsText(ReadProperty(window, unit, prop)); }

Bytes ReadBytes(int window, int unit, Prop prop) {
  Value v = ReadProperty(window, unit, prop);
  if (auto* b = std::get_if<Bytes>(&v)) return *b;
  return Bytes();
}

Colour ReadColour(int window, int unit, Prop prop) {
  Value v = ReadProperty(window, unit, prop);
  if (auto* c = std::get_if<Colour>(&v)) return *c;
  return kDefaultColour;
}

}  // namespace zanvo

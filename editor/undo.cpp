// Undo and redo of what the canvas shows. After each change a handler records the canvas:
// every value below that differs from the one last seen becomes part of one step. Undo and
// redo write the values back, panels first, so each panel shows what its caption shows.
#include <windows.h>

#include <algorithm>
#include <iterator>

#include "history.h"
#include "editor_windows.h"

namespace zanvo::editor {
namespace {

struct Place {
  int unit;
  Prop prop;
};

// clang-format off
constexpr Place kTracked[] = {
    // The caption panels, then the captions they drive.
    {编辑框1, Prop::Content}, {组合框2, Prop::Selection}, {颜色选择器1, Prop::Colour}, {选择框2, Prop::Checked},
    {选择框4, Prop::Checked}, {选择框11, Prop::Checked}, {选择框3, Prop::Checked},
    {编辑框2, Prop::Content}, {组合框3, Prop::Selection}, {颜色选择器2, Prop::Colour}, {选择框7, Prop::Checked},
    {选择框5, Prop::Checked}, {选择框12, Prop::Checked}, {选择框6, Prop::Checked},
    {编辑框3, Prop::Content}, {组合框4, Prop::Selection}, {颜色选择器3, Prop::Colour}, {选择框10, Prop::Checked},
    {选择框8, Prop::Checked}, {选择框13, Prop::Checked}, {选择框9, Prop::Checked},
    {wb1, Prop::Caption}, {wb1, Prop::Font}, {wb1, Prop::TextColour}, {wb1, Prop::Visible}, {wb1, Prop::HAlign},
    {wb1, Prop::Outline}, {wb1, Prop::Left}, {wb1, Prop::Top},
    {wb2, Prop::Caption}, {wb2, Prop::Font}, {wb2, Prop::TextColour}, {wb2, Prop::Visible}, {wb2, Prop::HAlign},
    {wb2, Prop::Outline}, {wb2, Prop::Left}, {wb2, Prop::Top},
    {wb3, Prop::Caption}, {wb3, Prop::Font}, {wb3, Prop::TextColour}, {wb3, Prop::Visible}, {wb3, Prop::HAlign},
    {wb3, Prop::Outline}, {wb3, Prop::Left}, {wb3, Prop::Top},
    // The signature line follows these on the clock's next tick, or at once after an undo.
    {选择框1, Prop::Checked}, {banquan, Prop::Content},
    // The canvas: its size as typed and as applied, its display mode, its picture.
    {x, Prop::Content}, {y, Prop::Content}, {图片框1, Prop::Left}, {图片框1, Prop::Top}, {图片框1, Prop::Width},
    {图片框1, Prop::Height}, {组合框1, Prop::Selection}, {图片框1, Prop::DisplayMode},
    {主窗口, Prop::Caption}, {主窗口, Prop::Width},
    // The framing after the picture: a new picture framed is fitted, an undo puts back
    // the framing it had.
    {图片框1, Prop::Picture}, {图片框1, Prop::Framing},
};
// clang-format on
constexpr int kTrackedCount = static_cast<int>(std::size(kTracked));
// The picture is read only when one was loaded: copying it on every change would cost.
constexpr int kPictureKey = kTrackedCount - 2;
static_assert(kTracked[kPictureKey].prop == Prop::Picture);

struct CanvasHistory {
  History steps;
  HeldValue seen[kTrackedCount];
  bool started = false;
  bool replaying = false;  // the handlers that values written back fire record nothing
  bool held = false;
};

CanvasHistory& Canvas() {
  static CanvasHistory h;
  return h;
}

HeldValue ReadHeld(int key) {
  return std::make_shared<const Value>(ReadProperty(kMainWindow, kTracked[key].unit, kTracked[key].prop));
}

void Record(int burst, bool picture) {
  CanvasHistory& h = Canvas();
  if (!h.started || h.replaying || h.held || !IsWindowLoaded(kMainWindow)) return;
  Step step;
  for (int key = 0; key < kTrackedCount; ++key) {
    if (key == kPictureKey && !picture) continue;
    HeldValue now = ReadHeld(key);
    if (SameValue(now, h.seen[key])) continue;
    step.push_back({key, h.seen[key], now});
    h.seen[key] = std::move(now);
  }
  h.steps.Record(std::move(step), burst, static_cast<int64_t>(GetTickCount64()));
}

void WriteBack(const Step& step, bool before) {
  CanvasHistory& h = Canvas();
  h.replaying = true;
  for (const Change& c : step) {
    const HeldValue& v = before ? c.before : c.after;
    WriteProperty(kMainWindow, kTracked[c.key].unit, kTracked[c.key].prop, v ? *v : Value());
    h.seen[c.key] = v;
  }
  RefreshSignature(Event{});
  h.replaying = false;
}

// Steps hold their changes in the table's order, a burst's late keys last: written back in
// the table's order, the panels come before their captions.
Step InTableOrder(const Step& step) {
  Step ordered = step;
  std::sort(ordered.begin(), ordered.end(), [](const Change& a, const Change& b) { return a.key < b.key; });
  return ordered;
}

}  // namespace

void StartCanvasHistory() {
  CanvasHistory& h = Canvas();
  h.steps = History();
  for (int key = 0; key < kTrackedCount; ++key) h.seen[key] = ReadHeld(key);
  h.started = true;
  h.held = false;
}

void HoldCanvasRecords(bool hold) { Canvas().held = hold; }

void RecordCanvas(int burst) { Record(burst, false); }
void RecordCanvasPicture() { Record(0, true); }

bool CanUndoCanvas() { return Canvas().steps.CanUndo(); }
bool CanRedoCanvas() { return Canvas().steps.CanRedo(); }

// A change not recorded yet (the signature's text before the clock's tick) is the last one.
void UndoCanvas() {
  CanvasHistory& h = Canvas();
  if (!h.started || h.replaying) return;
  RecordCanvas(0);
  if (const Step* step = h.steps.Undo()) WriteBack(InTableOrder(*step), true);
}

void RedoCanvas() {
  CanvasHistory& h = Canvas();
  if (!h.started || h.replaying) return;
  RecordCanvas(0);
  if (const Step* step = h.steps.Redo()) WriteBack(InTableOrder(*step), false);
}

}  // namespace zanvo::editor

// The three caption overlays follow their panels at once.
#include "editor_windows.h"

namespace zanvo::editor {
namespace {

// Each overlay and the controls of its panel.
struct Panel {
  // Unit ids of one overlay and the seven controls of its panel that drive it.
  int overlay, content, size, colour, shown, bold, italic, centred;
};

constexpr Panel kPanels[] = {
    {wb1, 编辑框1, 组合框2, 颜色选择器1, 选择框2, 选择框4, 选择框11, 选择框3},
    {wb2, 编辑框2, 组合框3, 颜色选择器2, 选择框7, 选择框5, 选择框12, 选择框6},
    {wb3, 编辑框3, 组合框4, 颜色选择器3, 选择框10, 选择框8, 选择框13, 选择框9},
};

// The overlay that the panel control `unit` drives.
int OverlayOf(int unit) {
  // Searches all 21 control ids, and the first panel holding the unit wins.
  for (const Panel& p : kPanels)
    for (int u : {p.content, p.size, p.colour, p.shown, p.bold, p.italic, p.centred})
      if (u == unit) return p.overlay;
  // The result for a unit that belongs to no panel.
  return -1;
}

bool Checked(const Event& e) { return ReadBool(kMainWindow, e.unit, Prop::Checked); }

}  // namespace

Reply ApplyCaption(const Event& e) {
  WriteProperty(kMainWindow, OverlayOf(e.unit), Prop::Caption, ReadText(kMainWindow, e.unit, Prop::Content));
  // The edit box's own id is the burst, so typing in one box merges into one undo step, while each
  // box keeps its own.
  RecordCanvas(e.unit);
  return Reply::None;
}

Reply ApplySize(const Event& e) {
  int i = ReadInt(kMainWindow, e.unit, Prop::Selection);
  // Selections 0 to 8 become sizes 8 to 16, so selection 3 gives 11. Any other selection leaves
  // the font alone but still records.
  if (i >= 0 && i <= 8) WriteFontField(kMainWindow, OverlayOf(e.unit), FontField::Size, 8 + i);
  RecordCanvas();
  return Reply::None;
}

Reply ApplyColour(const Event& e) {
  WriteProperty(kMainWindow, OverlayOf(e.unit), Prop::TextColour, ReadColour(kMainWindow, e.unit, Prop::Colour));
  RecordCanvas();
  return Reply::None;
}

Reply ApplyShown(const Event& e) {
  WriteProperty(kMainWindow, OverlayOf(e.unit), Prop::Visible, Checked(e));
  RecordCanvas();
  return Reply::None;
}

Reply ApplyBold(const Event& e) {
  WriteFontField(kMainWindow, OverlayOf(e.unit), FontField::Bold, Checked(e));
  RecordCanvas();
  return Reply::None;
}

Reply ApplyItalic(const Event& e) {
  WriteFontField(kMainWindow, OverlayOf(e.unit), FontField::Italic, Checked(e));
  RecordCanvas();
  return Reply::None;
}

// Ticked writes 1 (centred), unticked writes 0.
Reply ApplyCentred(const Event& e) {
  WriteProperty(kMainWindow, OverlayOf(e.unit), Prop::HAlign, Checked(e) ? 1 : 0);
  RecordCanvas();
  return Reply::None;
}

// Called when a drag starts; recording stays held until RecordCaptionPlace releases it at the
// drop.
Reply NoteCaptionDrag(const Event&) {
  HoldCanvasRecords(true);
  return Reply::None;
}

Reply RecordCaptionPlace(const Event&) {
  HoldCanvasRecords(false);
  RecordCanvas();
  return Reply::None;
}

}  // namespace zanvo::editor

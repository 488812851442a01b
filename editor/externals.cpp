// The functions zanvo.exe calls in other libraries, bound by name at their first call.
#include "externals.h"

namespace zanvo::editor {
namespace {

ExternalEntry kEditorExternals[] = {
    {"user32", "OpenClipboard"}, {"", "EmptyClipboard"},     {"", "SetClipboardData"}, {"user32", "CloseClipboard"},
    {"user32.dll", "GetFocus"},  {"herald.dll", "检查更新"}, {"report.dll", "反馈"},   {"gif.dll", "制作gif"},
};

static_assert(sizeof kEditorExternals / sizeof kEditorExternals[0] == kMakeGifAnimation + 1, "one row per entry");

}  // namespace

void InstallEditorExternals() { SetExternalTable(kEditorExternals); }
}  // namespace zanvo::editor

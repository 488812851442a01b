// The window runtime as handlers use it.
#pragma once
#include <windows.h>

#include "window_def.h"

namespace zanvo {

// The deliverable's window definitions; call before the first LoadWindow.
void RegisterWindows(const WindowDef* const* defs, int count);

// Start-up of a program: runtime, clean-up routine, start-up window, main loop, exit.
// Returns the exit code (0 after the last window closed).
int RunProgram(HINSTANCE module, const WindowDef* const* defs, int count, int startWindow, void (*initialise)(),
               void (*cleanup)());

bool LoadWindow(int window, HWND owner = nullptr, bool modal = false);
void UnloadWindow(int window, bool immediately = false);
bool IsWindowLoaded(int window);

HWND WindowHandle(int window, int unit = 0);
intptr_t SendWindowMessage(int window, int unit, UINT message, WPARAM wparam, LPARAM lparam);
void RefreshWindow(int window, int unit = 0);

Value ReadProperty(int window, int unit, Prop prop);
void WriteProperty(int window, int unit, Prop prop, const Value& value);
// A value given up (a temporary, most often) may be taken instead of copied.
void WriteProperty(int window, int unit, Prop prop, Value&& value);
void WriteFontField(int window, int unit, FontField field, const Value& value);

// Typed shorthands for the common cases.
int32_t ReadInt(int window, int unit, Prop prop);
bool ReadBool(int window, int unit, Prop prop);
Text ReadText(int window, int unit, Prop prop);
Bytes ReadBytes(int window, int unit, Prop prop);
Colour ReadColour(int window, int unit, Prop prop);

// The command a menu item's unit sends its window (as WM_COMMAND's low word).
UINT MenuItemCommand(int unit);

// Fonts the runtime holds for units of loaded windows (none leaks when a window goes).
int LiveUnitFonts();

void ProcessEvents();
void DelayWithEvents(int milliseconds);
int ShowMessage(const Text& text, int flags, const Text& title = Text(), HWND owner = nullptr);

// Panes of a status bar: pane index, or -1 when the unit is not a status bar.
int StatusAddPane(int window, int unit, const Text& text = Text(), int width = 50, const Text& tip = Text(),
                  int icon = -1, int style = 0);
void StatusSetText(int window, int unit, int pane, const Text& text);

// Ties a drop target to a native window through OLE drag and drop; false when the unit
// is no drop target, is registered already, or the platform refuses.
bool RegisterDropWindow(int window, int unit, HWND target);

// Shows the open-file dialog of a common-dialog unit; true when the user confirmed a
// file, whose full path is then the unit's file name.
bool OpenCommonDialog(int window, int unit);

}  // namespace zanvo

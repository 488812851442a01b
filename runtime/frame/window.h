// The window runtime as handlers use it.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "window_def.h"

namespace zanvo {

// The deliverable's window definitions; call before the first LoadWindow.
void RegisterWindows(const WindowDef* const* defs, int count);

// Start-up of a program: runtime, clean-up routine, start-up window, main loop, exit.
// Returns the exit code (0 after the last window closed).
int RunProgram(HINSTANCE module, const WindowDef* const* defs, int count, int startWindow, void (*initialise)(),
               void (*cleanup)()) noexcept;

bool LoadWindow(int window, HWND owner = nullptr, bool modal = false);
void UnloadWindow(int window, bool immediately = false);
bool IsWindowLoaded(int window);

HWND WindowHandle(int window, int unit = 0);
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

// Work handed to a worker thread by RunWithEvents.
class BackgroundWork {
 public:
  virtual ~BackgroundWork() = default;
  virtual void Run() = 0;
};

// Runs `work` on a worker thread while this thread handles events, as DelayWithEvents
// does; true once it has ended. False when the program ends first (its last window
// closed) or `stop` turns true: the work is abandoned, to end by itself or with the
// process, and the caller stops quietly.
bool AwaitWithEvents(std::shared_ptr<BackgroundWork> work, bool (*stop)() = nullptr);

// The same for a transfer with a result. `work` may outlive the caller: it keeps copies,
// never references to the caller's locals.
template <class T>
std::optional<T> RunWithEvents(std::function<T()> work, bool (*stop)() = nullptr) {
  struct Job : BackgroundWork {
    std::function<T()> work;
    std::optional<T> result;
    void Run() override { result = work(); }
  };
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  if (!AwaitWithEvents(job, stop)) return std::nullopt;
  return std::move(job->result);
}

// The same for a transfer without a result: true once it has ended.
inline bool RunWithEvents(std::function<void()> work, bool (*stop)() = nullptr) {
  struct Job : BackgroundWork {
    std::function<void()> work;
    void Run() override { work(); }
  };
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  return AwaitWithEvents(job, stop);
}

int ShowMessage(const Text& text, int flags, const Text& title = Text(), HWND owner = nullptr);

}  // namespace zanvo

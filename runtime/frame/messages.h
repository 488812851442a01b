// The runtime's private window messages, numbered in one place.
#pragma once
#include <windows.h>

namespace zanvo {

enum PrivateMessage : UINT {
  kEndProgramMessage = WM_APP + 0x51,   // hidden owner: EndProgram asked for on another thread
  kUnloadMessage = WM_APP + 0x52,       // window: the destruction UnloadWindow posted
  kRunOnGuiMessage = WM_APP + 0x53,     // hidden owner: work another thread waits for
  kFatalMessage = WM_APP + 0x54,        // hidden owner: a fatal error raised on another thread
  kPostedWorkMessage = WM_APP + 0x55,   // hidden owner: work another thread does not wait for
  kNextFrameMessage = WM_APP + 0x60,    // picture box: the drawing thread has a frame ready
  kPostedPickMessage = WM_APP + 0x61,   // combo box: a pick delivered after the list closed
  kSetPeriodMessage = WM_APP + 0x62,    // window: a timer period written on another thread
  kClockMovedMessage = WM_APP + 0x63,   // window: a test's clock moved (or was exchanged) on another thread
  kPlaceFramedMessage = WM_APP + 0x64,  // picture box: a gesture's framing is shown roughly, to be placed
};

}  // namespace zanvo

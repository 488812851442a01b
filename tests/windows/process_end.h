// Waiting for a program the test started to end, as a user would: every message box it
// shows meanwhile is read and answered with OK, and the wait is bounded.
#pragma once
#include <windows.h>

#include <vector>

#include "message_boxes.h"

namespace process_end {

struct Ending {
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  std::vector<message_boxes::Box> boxes;  // in the order they came up
};

inline Ending WaitAnsweringBoxes(HANDLE process, DWORD processId, DWORD ms = 60000) {
  message_boxes::Run run = message_boxes::WaitAnsweringBoxes(process, processId, ms);
  return {run.ended, run.exitCode, run.boxes};
}

}  // namespace process_end

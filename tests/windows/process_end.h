// Waiting for a program the test started to end, as a user would: every message box it
// shows meanwhile is read and answered with OK, and the wait is bounded.
#pragma once
#include <windows.h>

#include <set>
#include <vector>

#include "message_boxes.h"

namespace process_end {

struct Ending {
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  std::vector<message_boxes::Box> boxes;  // in the order they came up
};

inline Ending WaitAnsweringBoxes(HANDLE process, DWORD processId, DWORD ms = 60000) {
  Ending end;
  std::set<HWND> answered;
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
    if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0) {
      end.ended = true;
      break;
    }
    HWND box = message_boxes::BoxOf(processId);
    if (box && !answered.count(box)) {
      answered.insert(box);
      end.boxes.push_back({message_boxes::WindowText(box), message_boxes::BoxMessage(box)});
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
  if (end.ended) GetExitCodeProcess(process, &end.exitCode);
  return end;
}

}  // namespace process_end

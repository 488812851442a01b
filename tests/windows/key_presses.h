// Keys as a user's keyboard delivers them to the program: a key-down and a key-up posted
// to the control that has the focus and taken through the runtime's message loop, so its
// pre-translation (Enter, Tab, Esc) sees them as it sees real input.
#pragma once
#include <windows.h>

#include "window.h"

namespace key_presses {

// Queued only: several keys in a row, then the events run once.
inline void Post(HWND focused, UINT vk) {
  PostMessageW(focused, WM_KEYDOWN, vk, 1);
  PostMessageW(focused, WM_KEYUP, vk, 0xC0000001);
}

// Returns when the events are done: a handler the key started has returned by then.
inline void Press(HWND focused, UINT vk) {
  Post(focused, vk);
  zanvo::ProcessEvents();
}

}  // namespace key_presses

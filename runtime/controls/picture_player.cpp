// The drawing thread of a picture box.
#include "picture_player.h"

#include <algorithm>

namespace zanvo {

std::unique_ptr<PicturePlayer> PicturePlayer::Start(HWND box, UINT message, std::vector<int> delaysMs) {
  if (!box || delaysMs.size() < 2) return nullptr;
  std::unique_ptr<PicturePlayer> p(new PicturePlayer);
  p->box_ = box;
  p->message_ = message;
  p->delays_ = std::move(delaysMs);
  for (int& d : p->delays_) d = std::max(d, 1);
  p->stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!p->stop_) return nullptr;
  // The thread uses no C runtime, so the plain platform thread will do.
  p->thread_ = CreateThread(nullptr, 64 * 1024, Run, p.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!p->thread_) return nullptr;
  return p;
}

PicturePlayer::~PicturePlayer() {
  if (thread_) {
    SetEvent(stop_);
    // The thread never waits for the GUI thread (it only posts), so this returns at once.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (stop_) CloseHandle(stop_);
}

DWORD WINAPI PicturePlayer::Run(void* self) {
  PicturePlayer& p = *static_cast<PicturePlayer*>(self);
  const int count = static_cast<int>(p.delays_.size());
  int frame = 0;
  while (WaitForSingleObject(p.stop_, static_cast<DWORD>(p.delays_[frame])) == WAIT_TIMEOUT) {
    frame = (frame + 1) % count;
    p.frame_.store(frame);
    if (!p.posted_.exchange(true) && !PostMessageW(p.box_, p.message_, 0, 0)) p.posted_.store(false);
  }
  return 0;
}

}  // namespace zanvo

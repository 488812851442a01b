// The drawing thread of a picture box.
#include "picture_player.h"

#include <algorithm>

#include "decode.h"
#include "thread.h"

namespace zanvo {

std::unique_ptr<PicturePlayer> PicturePlayer::Start(HWND box, UINT message, std::unique_ptr<GifAnimation> animation) {
  if (!box || !animation || animation->still()) return nullptr;
  std::unique_ptr<PicturePlayer> p(new PicturePlayer);
  p->box_ = box;
  p->message_ = message;
  p->animation_ = std::move(animation);
  p->width_ = p->animation_->width();
  p->height_ = p->animation_->height();
  p->shown_ = p->animation_->frame();
  p->stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!p->stop_) return nullptr;
  // Composing a frame needs little stack: giflib and the canvas keep to the heap.
  PicturePlayer* self = p.get();
  p->thread_ = StartGuardedThread([self] { self->Play(); }, 256 * 1024);
  if (!p->thread_) return nullptr;
  return p;
}

PicturePlayer::~PicturePlayer() {
  if (thread_) {
    SetEvent(stop_);
    // The thread never waits for the GUI thread (it only posts), so this returns once the
    // frame under way is composed.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (stop_) CloseHandle(stop_);
}

PlacedPicture PicturePlayer::Place(const BoxView& box) {
  std::lock_guard<std::mutex> hold(lock_);
  return PlaceFrame(shown_.data(), width_, height_, true, box);
}

void PicturePlayer::HandOver() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    std::copy(animation_->frame().begin(), animation_->frame().end(), shown_.begin());
  }
  frame_.store(animation_->index());
  if (!posted_.exchange(true) && !PostMessageW(box_, message_, 0, 0)) posted_.store(false);
}

void PicturePlayer::Play() {
  // Frames fall due at fixed times from the start, however long composing takes.
  ULONGLONG due = GetTickCount64() + static_cast<ULONGLONG>(std::max(animation_->delay_ms(), 1));
  for (;;) {
    if (!animation_->Next()) return;  // still after all: nothing changes
    const ULONGLONG now = GetTickCount64();
    if (WaitForSingleObject(stop_, due > now ? static_cast<DWORD>(due - now) : 0) != WAIT_TIMEOUT) return;
    HandOver();
    // Behind by more than a frame (a slow machine, a huge frame): the pace starts anew.
    due = std::max(due + static_cast<ULONGLONG>(std::max(animation_->delay_ms(), 1)), GetTickCount64());
  }
}

}  // namespace zanvo

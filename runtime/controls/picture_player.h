// The drawing thread of a picture box: plays an animation frame after frame with the
// file's delays while the GUI thread stays free.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

namespace zanvo {

// The thread touches no runtime state: it only waits out each frame's delay, moves the
// frame number on and posts `message` to the box, whose own thread then draws. At most
// one message is waiting at a time, so a busy GUI thread never finds its queue filled;
// frames it had no time for are skipped and the animation keeps its pace.
class PicturePlayer {
 public:
  // Null when there is nothing to play (fewer than two frames) or no thread could start.
  static std::unique_ptr<PicturePlayer> Start(HWND box, UINT message, std::vector<int> delaysMs);
  ~PicturePlayer();  // stops the thread and waits for it

  int Frame() const { return frame_.load(); }
  // The box has taken the message: the next frame change may post again.
  void FrameTaken() { posted_.store(false); }

  PicturePlayer(const PicturePlayer&) = delete;
  PicturePlayer& operator=(const PicturePlayer&) = delete;

 private:
  PicturePlayer() = default;
  static DWORD WINAPI Run(void* self);

  HWND box_ = nullptr;
  UINT message_ = 0;
  std::vector<int> delays_;
  std::atomic<int> frame_{0};
  std::atomic<bool> posted_{false};
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
};

}  // namespace zanvo

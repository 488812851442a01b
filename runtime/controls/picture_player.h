// The drawing thread of a picture box: plays an animation frame after frame with the
// file's delays while the GUI thread stays free.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace zanvo {

// From the picture layer; only the player's own source needs them whole.
class GifAnimation;
struct BoxView;
struct PlacedPicture;

// The thread starts through the runtime's guarded entry: an exception in it, a failed
// allocation included, ends the program with the fatal error. It touches no runtime state: it composes each frame from
// the file while the one before is shown, waits out that frame's delay, hands the new frame over and posts `message` to
// the box, whose own thread then places and draws it. At most one message is waiting at a time, so a busy GUI thread
// never finds its queue filled; frames it had no time for are skipped and the animation keeps its pace. The frames in
// memory are the animation's canvas (two with disposal 3) and the one handed over.
class PicturePlayer {
 public:
  // Takes the animation with its first frame composed, which is handed over at once. Null
  // when it is still or no thread could start.
  static std::unique_ptr<PicturePlayer> Start(HWND box, UINT message, std::unique_ptr<GifAnimation> animation);
  ~PicturePlayer();  // stops the thread and waits for it

  int Frame() const { return frame_.load(); }
  // The box has taken the message: the next frame change may post again.
  void FrameTaken() { posted_.store(false); }
  // The frame handed over last, placed in a box.
  PlacedPicture Place(const BoxView& box);

  PicturePlayer(const PicturePlayer&) = delete;
  PicturePlayer& operator=(const PicturePlayer&) = delete;

 private:
  PicturePlayer() = default;
  void Play();
  void HandOver();

  HWND box_ = nullptr;
  UINT message_ = 0;
  std::unique_ptr<GifAnimation> animation_;  // the thread's alone once it runs
  int width_ = 0, height_ = 0;               // the animation's, for placing
  std::mutex lock_;                          // guards shown_
  std::vector<uint8_t> shown_;
  std::atomic<int> frame_{0};
  std::atomic<bool> posted_{false};
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
};

}  // namespace zanvo

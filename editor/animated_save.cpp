// 保存为动图: every frame of the canvas's animation composed as the canvas shows it (the
// canvas's own composition: the frame placed as it places its picture, the captions and
// the signature line over it). A worker thread plays the animation from a copy of its
// bytes and encodes; each frame's composition runs on the GUI thread, which the worker
// waits for, so only the frame being encoded and the encoder's own two are ever held.
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "decode.h"
#include "editor_windows.h"
#include "files.h"
#include "gif_encode.h"
#include "gif_frames.h"
#include "text.h"
#include "thread.h"

namespace zanvo::editor {
namespace {

std::atomic<bool> encoding{false};

struct Job {
  Bytes picture;  // the animation, as the canvas had it when the save began
  int frames = 0;
  Text number, stamp;
  Text chosen;  // a path the save dialog confirmed, replacing what is there
  const char* savedText = "已保存至桌面";
};

// The canvas over the animation's current frame; empty when the editor has ended.
Composition ComposeFrame(const GifAnimation& a) {
  return ComposePictureBoxFrame(kMainWindow, 图片框1, a.frame().data(), a.width(), a.height());
}

// The whole animation through the encoder, frame by frame from the first, each once;
// empty when it failed.
std::string EncodeFrames(const Job& job) {
  std::unique_ptr<GifAnimation> animation = GifAnimation::Open(job.picture.data(), job.picture.size());
  if (!animation || animation->still()) return {};
  GifEncodeOptions options;
  options.loop_count = animation->loop_count();
  // The first frame's canvas sets the size: a canvas resized meanwhile fails the save.
  Composition frame = ComposeFrame(*animation);
  const int width = frame.width, height = frame.height;
  GifEncoder encoder;
  // A long animation on a large canvas may not fit in memory: the save fails, the editor
  // and the user's work stay.
  if (frame.empty() || !encoder.Begin(width, height, options)) return {};
  ULONGLONG shown = 0;
  for (;;) {
    if (frame.width != width || frame.height != height || !encoder.Add(frame.bgra.data(), animation->delay_ms()))
      return {};
    // The status bar repaints on the GUI thread, which would then spend as long on the
    // progress as on the frames: a few times a second is enough to read.
    const ULONGLONG now = GetTickCount64();
    if (encoder.written() > 0 && now - shown >= 100) {
      shown = now;
      StatusSetText(kMainWindow, 状态条1, 0,
                    JoinText("正在保存动图 ", ToText(encoder.written()), "/",
                             ToText(std::max(job.frames, encoder.written() + 1))));
    }
    if (!animation->Next() || animation->index() == 0) break;
    frame = Composition();  // the old pixels go before the new ones come
    frame = ComposeFrame(*animation);
  }
  std::string gif;
  encoder.Finish(gif);
  return gif;
}

void Encode(void* argument) {
  std::unique_ptr<Job> job(static_cast<Job*>(argument));
  std::string gif;
  try {
    gif = EncodeFrames(*job);
  } catch (const std::bad_alloc&) {
    gif.clear();  // no memory for the encoding: the save fails
  }
  job->picture = Bytes();
  bool saved = false;
  if (!gif.empty()) {
    const Bytes file(std::move(gif));
    saved =
        job->chosen.empty() ? SaveOnDesktop(job->number, job->stamp, ".gif", file) : WriteWholeFile(job->chosen, file);
  }
  encoding = false;
  // After the editor has ended this writes nothing.
  StatusSetText(kMainWindow, 状态条1, 0, saved ? job->savedText : "保存失败");
}

// Hands the encoding to a worker; `chosen` empty: the desktop.
void StartSave(const Text& chosen, const char* savedText) {
  if (encoding) {
    StatusSetText(kMainWindow, 状态条1, 0, "正在保存动图，请稍候");
    return;
  }
  auto job = std::make_unique<Job>();
  job->picture = ReadBytes(kMainWindow, 图片框1, Prop::Picture);
  job->frames = CountGifImages(job->picture.data(), job->picture.size());
  job->number = ToText(RandomNumber(0, kLargestNameNumber));
  job->stamp = ToText(CurrentTime());
  job->chosen = chosen;
  job->savedText = savedText;
  const bool somewhere = !chosen.empty() || !SpecialFolder(kDesktopFolder).empty();
  if (!somewhere || job->frames < 2) {
    StatusSetText(kMainWindow, 状态条1, 0, "保存失败");
    return;
  }
  encoding = true;
  StatusSetText(kMainWindow, 状态条1, 0, "正在保存动图");
  Job* handed = job.release();
  if (!StartThread(Encode, handed)) {
    delete handed;
    encoding = false;
    StatusSetText(kMainWindow, 状态条1, 0, "保存失败");
  }
}

}  // namespace

bool CanvasPlaysAnimation() { return PictureBoxAnimates(kMainWindow, 图片框1); }

Reply SaveAnimation(const Event&) {
  StartSave(Text(), "已保存至桌面");
  return Reply::None;
}

void SaveAnimationAs(const Text& path) { StartSave(path, "已保存"); }

}  // namespace zanvo::editor

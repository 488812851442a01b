// Making the animation: frames fitted to the first frame's size and encoded on a worker
// thread, so the window stays responsive; the bar follows the frames, and the result comes
// back to the GUI thread to be previewed or saved to the desktop. The worker holds the
// library, so the editor's release of it at exit never unmaps code that still runs.
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "files.h"
#include "gif_encode.h"
#include "gif_maker.h"
#include "program.h"
#include "text.h"

namespace zanvo::gif {
namespace {

enum class Purpose { Preview, Save };

struct EncodeJob {
  Purpose purpose = Purpose::Preview;
  std::vector<MakerFrame> frames;
  GifEncodeOptions options;
  std::atomic<bool> cancelled{false};
  std::vector<uint8_t> gif;
};

// The job running now; the worker holds it too, so a job outlives a closed window.
std::mutex currentLock;
std::shared_ptr<EncodeJob> current;

void SetProgress(int percent) { WriteProperty(kGifWindow, 进度条, Prop::Position, percent); }

void EnableButtons(bool enabled) {
  for (int unit : {按钮加入图片, 按钮加入剪贴板, 按钮上移, 按钮下移, 按钮删除, 按钮预览, 按钮保存})
    WriteProperty(kGifWindow, unit, Prop::Disabled, !enabled);
}

// Every frame at the first frame's size, as display mode 2 places a picture. The job owns
// its frames, so only those of another size are replaced.
void FitFrames(EncodeJob& job) {
  const int width = job.frames[0].width, height = job.frames[0].height;
  for (MakerFrame& f : job.frames) {
    if (job.cancelled) return;
    if (f.width != width || f.height != height) f = MakerFrame{width, height, FitFrame(f, width, height), f.delay_ms};
  }
}

// "ZanvoGif" and the first number whose file does not exist yet; never overwrites.
bool SaveToDesktop(const Bytes& gif) {
  Text folder = SpecialFolder(kDesktopFolder);
  if (folder.empty() || gif.empty()) return false;
  if (folder.str().back() != '\\') folder = JoinText(folder, "\\");
  return WriteUnderNewName(gif, 100000,
                           [&](int attempt) { return JoinText(folder, "ZanvoGif", ToText(attempt + 1), ".gif"); });
}

// On the GUI thread once the worker is done.
void FinishEncoding(const std::shared_ptr<EncodeJob>& job) {
  {
    std::lock_guard<std::mutex> lock(currentLock);
    if (current == job) current.reset();
  }
  if (job->cancelled || !IsWindowLoaded(kGifWindow)) return;
  Maker().encoding = false;
  EnableButtons(true);
  const Bytes gif(job->gif.data(), job->gif.size());
  const bool made = !gif.empty();
  if (made) WriteProperty(kGifWindow, 预览图, Prop::Picture, gif);
  if (job->purpose == Purpose::Save)
    SetStatus(made && SaveToDesktop(gif) ? "已保存至桌面" : "保存失败");
  else
    SetStatus(made ? "预览已更新" : "预览失败");
  SetProgress(0);
}

// The worker never waits for the GUI thread: progress and the result are posted to it.
void Encode(const std::shared_ptr<EncodeJob>& job) {
  FitFrames(*job);
  std::vector<GifSourceFrame> sources;
  for (const MakerFrame& f : job->frames) sources.push_back(GifSourceFrame{f.bgra.data(), f.delay_ms});
  int shown = -1;
  auto progress = [&](int done, int total) {
    const int percent = done * 100 / total;
    if (percent != shown && !job->cancelled) {
      shown = percent;
      PostToGuiThread([job, percent] {
        if (!job->cancelled && IsWindowLoaded(kGifWindow)) SetProgress(percent);
      });
    }
    return !job->cancelled;
  };
  if (!job->cancelled && !sources.empty())
    job->gif = EncodeGif(job->frames[0].width, job->frames[0].height, sources, job->options, progress);
  PostToGuiThread([job] { FinishEncoding(job); });
}

// The worker holds the library through the runtime's thread entry.
bool StartWorker(const std::shared_ptr<EncodeJob>& job) {
  HANDLE thread = StartGuardedThread([job] { Encode(job); });
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}

void StartEncoding(Purpose purpose) {
  MakerState& m = Maker();
  if (m.encoding) return;
  if (m.frames.empty()) {
    SetStatus(purpose == Purpose::Save ? "保存失败" : "请先加入图片");
    return;
  }
  auto job = std::make_shared<EncodeJob>();
  job->purpose = purpose;
  job->frames = m.frames;
  job->options.loop_count = ReadBool(kGifWindow, 选择框循环, Prop::Checked) ? 0 : 1;
  job->options.dither = ReadBool(kGifWindow, 选择框抖动, Prop::Checked);
  {
    std::lock_guard<std::mutex> lock(currentLock);
    current = job;
  }
  m.encoding = true;
  EnableButtons(false);
  SetProgress(0);
  SetStatus("正在生成…");
  if (!StartWorker(job)) {
    m.encoding = false;
    EnableButtons(true);
    SetStatus(purpose == Purpose::Save ? "保存失败" : "预览失败");
  }
}

}  // namespace

void CancelEncoding() {
  std::lock_guard<std::mutex> lock(currentLock);
  if (current) current->cancelled = true;
  current.reset();
  Maker().encoding = false;
}

Reply PreviewAnimation(const Event&) {
  StartEncoding(Purpose::Preview);
  return Reply::None;
}

Reply SaveAnimation(const Event&) {
  StartEncoding(Purpose::Save);
  return Reply::None;
}

}  // namespace zanvo::gif

// GIF encoding of an animation against ImageMagick's convert, on the same frames in the same
// run: wall time, file size and PSNR (both files read back with the project's decoder).
//   gif_encode_bench [frames=100] [convert=/usr/bin/convert]
// Build it optimised (CMAKE_BUILD_TYPE=Release). convert's time includes its start and
// reading the frames from PPM files; ours starts from the frames in memory.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "decode.h"
#include "gif_encode.h"

// posix_spawn needs an environment; passing this one gives convert the same variables as this
// program.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// One frame is 250 × 250 × 4 = 250000 bytes.
constexpr int kSide = 250;
using Frame = std::vector<uint8_t>;  // BGRA

// A photo-like backdrop: gradients, waves and grain.
Frame Backdrop(int shift) {
  Frame f(kSide * kSide * 4);
  // Seeded the same on every call, so every backdrop has identical grain and pan frames differ
  // only by `shift`.
  std::mt19937 grain(11);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int u = x + shift;
      const double wave = std::sin(u * 0.045) * std::cos(y * 0.06) + 0.5 * std::sin((u + y) * 0.021);
      const int n = static_cast<int>(grain() % 13) - 6;
      uint8_t* p = &f[(y * kSide + x) * 4];
      // The bytes are B, G, R, A, so p[2] is red; the wave term lies within ±1.5, and clamp keeps
      // each sum with grain inside 0..255.
      p[2] = uint8_t(std::clamp(int(60 + 120.0 * y / kSide + 50 * wave) + n, 0, 255));
      p[1] = uint8_t(std::clamp(int(90 + 80 * std::sin(u * 0.013) + 30 * wave) + n, 0, 255));
      p[0] = uint8_t(std::clamp(int(150 - 100.0 * y / kSide + 40 * wave) + n, 0, 255));
      p[3] = 255;
    }
  return f;
}

// A shaded ball over the backdrop, going round.
void DrawBall(Frame& f, int k) {
  const double cx = 125 + 80 * std::cos(k * 0.13), cy = 125 + 60 * std::sin(k * 0.17);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
      // Only pixels within 32 of the centre are replaced; the light falls off with distance from a
      // point 12 up and left of the centre, so that side is brightest, and clamp catches negative
      // light.
      if (d > 32) continue;
      const double light = 1 - std::hypot(dx + 12, dy + 12) / 60;
      uint8_t* p = &f[(y * kSide + x) * 4];
      p[2] = uint8_t(std::clamp(int(255 * light + 40), 0, 255));
      p[1] = uint8_t(std::clamp(int(180 * light), 0, 255));
      p[0] = uint8_t(std::clamp(int(60 * light), 0, 255));
    }
}

// "pan" shifts the backdrop 2 pixels a frame, "ball" draws the ball on the still backdrop; any
// other name gives identical frames.
std::vector<Frame> Scene(const std::string& name, int count) {
  std::vector<Frame> frames;
  const Frame still = Backdrop(0);
  for (int k = 0; k < count; ++k) {
    Frame f = name == "pan" ? Backdrop(k * 2) : still;
    if (name == "ball") DrawBall(f, k);
    frames.push_back(std::move(f));
  }
  return frames;
}

bool WritePpm(const std::string& path, const Frame& f) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kSide << " " << kSide << "\n255\n";
  // P6 wants R, G, B, so each BGRA pixel writes bytes 2, 1, 0 and drops alpha.
  for (size_t i = 0; i < f.size(); i += 4) out.put(char(f[i + 2])).put(char(f[i + 1])).put(char(f[i]));
  return bool(out);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double Psnr(const std::vector<Frame>& want, const std::vector<uint8_t>& gif) {
  const zanvo::Picture got = zanvo::DecodePicture(gif.data(), gif.size());
  // A wrong frame count or width scores 0; only the three colour bytes of each pixel are compared.
  if (got.frames.size() != want.size() || got.width != kSide) return 0;
  double sq = 0;
  size_t n = 0;
  for (size_t k = 0; k < want.size(); ++k)
    for (size_t i = 0; i < want[k].size(); i += 4)
      for (int c = 0; c < 3; ++c) {
        const double d = double(want[k][i + c]) - got.frames[k].pixels[i + c];
        sq += d * d, ++n;
      }
  // 10·log10(255²·n / squared error): a mean squared error of 1 gives 48.13 dB, and identical
  // frames give 99 rather than dividing by zero.
  return sq == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * n / sq);
}

struct Result {
  // Starting at 1e9 lets min take the first run; a failed convert run returns with 1e9 seconds and
  // 0 bytes.
  double seconds = 1e9;
  size_t bytes = 0;
  double psnr = 0;
};

// The best of `runs` wall times of convert over the PPM files.
Result RunConvert(const std::string& convert, const std::vector<std::string>& extra,
                  const std::vector<std::string>& ppms, const std::string& out, const std::vector<Frame>& frames,
                  int runs) {
  // Arguments in order: delay, loop, the caller's extra options, the frames, the output. `argv`
  // points into `args`, which lives until the function returns.
  std::vector<std::string> args{convert, "-delay", "10", "-loop", "0"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), ppms.begin(), ppms.end());
  args.push_back(out);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Result r;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, convert.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
    // The time includes starting convert and its reading the PPM files.
    r.seconds = std::min(r.seconds, Seconds(start));
  }
  const std::vector<uint8_t> gif = ReadFile(out);
  r.bytes = gif.size();
  r.psnr = Psnr(frames, gif);
  return r;
}

Result RunOurs(const std::vector<Frame>& frames, bool dither, int runs) {
  std::vector<zanvo::GifSourceFrame> sources;
  for (const Frame& f : frames) sources.push_back(zanvo::GifSourceFrame{f.data(), 100});
  zanvo::GifEncodeOptions options;
  options.dither = dither;
  Result r;
  std::vector<uint8_t> gif;
  // Every run encodes anew; the last output is the one measured for size and PSNR.
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    gif = zanvo::EncodeGif(kSide, kSide, sources, options);
    r.seconds = std::min(r.seconds, Seconds(start));
  }
  r.bytes = gif.size();
  r.psnr = Psnr(frames, gif);
  return r;
}

void Row(const char* scene, const char* how, const Result& ours, const Result& theirs) {
  // Above 1, a ratio means ours took longer or wrote more bytes.
  std::printf("%-5s %-22s ours %6.3f s %8zu B %5.2f dB | convert %6.3f s %8zu B %5.2f dB | time %.2f x, size %.2f x\n",
              scene, how, ours.seconds, ours.bytes, ours.psnr, theirs.seconds, theirs.bytes, theirs.psnr,
              ours.seconds / theirs.seconds, double(ours.bytes) / double(theirs.bytes));
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const std::string convert = argc > 2 ? argv[2] : "/usr/bin/convert";
  const int runs = 3;  // ours; convert's default dithering takes a minute, so it runs once
  char dir_template[] = "/tmp/gif_bench_XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so `dir_template` becomes the made folder's name.
  if (!mkdtemp(dir_template)) return 1;
  const std::string dir = dir_template;
  std::printf("%d frames of %dx%d, ours best of %d runs; convert is %s\n", count, kSide, kSide, runs, convert.c_str());
  for (const char* scene : {"ball", "pan"}) {
    const std::vector<Frame> frames = Scene(scene, count);
    std::vector<std::string> ppms;
    for (int k = 0; k < count; ++k) {
      char name[32];
      // Three-digit names keep the frames in order for up to 1000 frames.
      std::snprintf(name, sizeof name, "/f%03d.ppm", k);
      ppms.push_back(dir + name);
      if (!WritePpm(ppms.back(), frames[k])) return 1;
    }
    const std::string out = dir + "/convert.gif";
    // Every convert writes the same output file; each RunConvert reads it back before the next
    // overwrites it.
    Row(scene, "diffused / default", RunOurs(frames, true, runs), RunConvert(convert, {}, ppms, out, frames, 1));
    Row(scene, "plain / +dither", RunOurs(frames, false, runs), RunConvert(convert, {"+dither"}, ppms, out, frames, 1));
    Row(scene, "diffused / -layers opt", RunOurs(frames, true, 1),
        RunConvert(convert, {"-layers", "optimize"}, ppms, out, frames, 1));
    // The frames and output go before the next scene, and the folder only after both scenes, as
    // rmdir needs it empty.
    for (const std::string& p : ppms) std::remove(p.c_str());
    std::remove(out.c_str());
  }
  rmdir(dir.c_str());
  return 0;
}

// Picture box timing and memory against the platform's imaging component (WIC) and against
// calling libjpeg-turbo and libpng directly. Run it under Wine (or Windows):
//   picture_bench.exe            all measurements
//   picture_bench.exe --gif      the animation's first frame and playback alone
//   picture_bench.exe --canvas   playback under two captions, and 截图/保存 of a photo
//   picture_bench.exe --framing  a photo dragged and zoomed in the box, a framed animation
// It starts itself again with --memory FILE (--framing-memory FILE) for the memory
// measurement, so that the pictures this program makes up front do not count in the peak.
#include <windows.h>
#include <psapi.h>
#include <wincodec.h>

#include <algorithm>
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <png.h>
extern "C" {
#include <jpeglib.h>
}

#include "controls.h"
#include "decode.h"
#include "decode_fixtures.h"
#include "encode.h"
#include "program.h"
#include "window.h"

using namespace zanvo;

namespace {

// --- the pictures, made here ---

using ByteVec = std::vector<uint8_t>;

// Smooth shading, edges and grain: compresses and decodes like a photograph, not like a
// flat test pattern.
std::vector<uint8_t> Photo(int w, int h, int channels) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * channels);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      int grain = static_cast<int>(seed >> 28) - 8;
      double fx = x / static_cast<double>(w), fy = y / static_cast<double>(h);
      int r = static_cast<int>(128 + 100 * std::sin(fx * 9 + fy * 3)) + grain;
      int g = static_cast<int>(128 + 90 * std::cos(fy * 7 - fx * 2)) + grain;
      int b = ((x / 97 + y / 61) % 2 ? 200 : 60) + grain;
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * channels];
      p[0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
      if (channels == 4) {
        // Opaque in the middle, fading out towards the edges.
        double d = std::hypot(fx - 0.5, fy - 0.5) * 2;
        p[3] = static_cast<uint8_t>(std::clamp(static_cast<int>(255 * (1.3 - d)), 0, 255));
      }
    }
  }
  return px;
}

ByteVec EncodeJpeg(int w, int h) {
  std::vector<uint8_t> rgb = Photo(w, h, 3);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(c.next_scanline) * w * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  ByteVec bytes(out, out + size);
  jpeg_destroy_compress(&c);
  free(out);
  return bytes;
}

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* v = static_cast<ByteVec*>(png_get_io_ptr(png));
  v->insert(v->end(), data, data + n);
}

ByteVec EncodePngWithAlpha(int w, int h) {
  std::vector<uint8_t> rgba = Photo(w, h, 4);
  ByteVec bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &bytes, PngWrite, nullptr);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * w * 4]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// A ball moving over a striped background, each frame a full picture with its own delay.
ByteVec EncodeGif(int side, int frames, int delayCs) {
  using namespace fixtures;
  std::vector<Rgba> palette;
  for (int i = 0; i < 64; ++i)
    palette.push_back({static_cast<uint8_t>(i * 4), static_cast<uint8_t>(255 - i * 4), static_cast<uint8_t>(i * 2)});
  std::vector<GifFrame> list;
  for (int f = 0; f < frames; ++f) {
    Indexed im{side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side), {}};
    int cx = side / 2 + static_cast<int>(side / 3 * std::cos(f * 0.3)), cy = side / 2;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        bool ball = (x - cx) * (x - cx) + (y - cy) * (y - cy) < side * side / 36;
        im.index[static_cast<size_t>(y) * side + x] = static_cast<uint8_t>(ball ? 63 : ((x + y + f) / 8) % 48);
      }
    GifFrame g;
    g.image = std::move(im);
    g.delay_cs = delayCs;
    list.push_back(std::move(g));
  }
  return MakeGif(side, side, palette, list);
}

// --- direct library calls, no drawing ---

// libjpeg at 1/`denom` scale; `whole` keeps every row, else each row overwrites the last.
void LibraryJpeg(const ByteVec& bytes, std::vector<uint8_t>& bgra, unsigned denom, bool whole) {
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, bytes.data(), bytes.size());
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_EXT_BGRA;
  c.scale_num = 1;
  c.scale_denom = denom;
  jpeg_start_decompress(&c);
  const size_t row = static_cast<size_t>(c.output_width) * 4;
  bgra.resize(whole ? row * c.output_height : row);
  while (c.output_scanline < c.output_height) {
    JSAMPROW at = &bgra[whole ? c.output_scanline * row : 0];
    jpeg_read_scanlines(&c, &at, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
}

bool DirectJpeg(const ByteVec& bytes, std::vector<uint8_t>& bgra) {
  LibraryJpeg(bytes, bgra, 1, true);
  return true;
}

// The least libjpeg does for the file: its smallest scale, one value a block, rows not
// kept. Every coefficient's code is still read at any scale.
bool JpegEighth(const ByteVec& bytes, std::vector<uint8_t>& bgra) {
  LibraryJpeg(bytes, bgra, 8, false);
  return true;
}

struct PngSource {
  const ByteVec* bytes;
  size_t at;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  if (s->at + n > s->bytes->size()) png_error(png, "short");
  memcpy(out, s->bytes->data() + s->at, n);
  s->at += n;
}

bool DirectPng(const ByteVec& bytes, std::vector<uint8_t>& bgra) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  PngSource src{&bytes, 0};
  png_set_read_fn(png, &src, PngRead);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  bgra.resize(static_cast<size_t>(w) * h * 4);
  for (png_uint_32 y = 0; y < h; ++y) rows.push_back(&bgra[static_cast<size_t>(y) * w * 4]);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// --- the platform's imaging component: every frame to 32-bit BGRA ---

template <class T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

bool WicDecode(IWICImagingFactory* factory, const ByteVec& bytes, std::vector<uint8_t>& bgra) {
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  bool ok =
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) &&
      SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder));
  UINT frames = 0;
  if (ok) ok = SUCCEEDED(decoder->GetFrameCount(&frames));
  for (UINT i = 0; ok && i < frames; ++i) {
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    UINT w = 0, h = 0;
    ok = SUCCEEDED(decoder->GetFrame(i, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
         SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                         WICBitmapPaletteTypeCustom)) &&
         SUCCEEDED(converter->GetSize(&w, &h));
    if (ok) {
      bgra.resize(static_cast<size_t>(w) * h * 4);
      ok = SUCCEEDED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(bgra.size()), bgra.data()));
    }
    Release(converter);
    Release(frame);
  }
  Release(decoder);
  Release(stream);
  return ok;
}

// --- our picture box ---

enum { kBenchWindow = 90 };
enum { 窗口, 字幕1, 字幕2, 画框 };
constexpr WindowSettings kWindowSettings{.position = Place::AsDefined};
constexpr PictureBoxSettings kBoxSettings{.displayMode = DisplayMode::Centred};
// Two captions as the editor's lie over its canvas, shown only where a measurement asks.
constexpr FontSpec kCaptionFont{"黑体", -21, 700};
constexpr LabelSettings kCaption{
    .look = {.textColour = Colour{0x2040E0}, .font = &kCaptionFont}, .hAlign = HAlign::Left, .wordWrap = true};
// The editor's canvas.
constexpr int kCanvas = 250;
// clang-format off
constexpr UnitDef kUnits[] = {
    {0, Kind::Window, "", "", 0, 0, 300, 300, "picture bench", kShown, kWindowSettings},
    {1, Kind::TransparentLabel, "字幕1", "", 20, 20, 224, 48, "上面的字幕 Caption", 0, kCaption},
    {2, Kind::TransparentLabel, "字幕2", "", 20, 200, 224, 48, "下面的字幕 Caption", 0, kCaption},
    {3, Kind::PictureBox, "画框", "", 10, 10, kCanvas, kCanvas, "", kShown, kBoxSettings},
};
// clang-format on
static_assert(RowsInOrder(kUnits));
static_assert(SettingsMatchKinds(kUnits));
const WindowDef kDef{kBenchWindow, kUnits, 4};

void ShowCaptions(bool shown) {
  WriteProperty(kBenchWindow, 字幕1, Prop::Visible, shown);
  WriteProperty(kBenchWindow, 字幕2, Prop::Visible, shown);
}

void StartRuntime() {
  InitRuntime(GetModuleHandleW(nullptr));
  UseControlKinds();
  static const WindowDef* const defs[] = {&kDef};
  RegisterWindows(defs, 1);
  LoadWindow(kBenchWindow);
  UpdateWindow(WindowHandle(kBenchWindow));
  ProcessEvents();
}

void ShowInBox(const Bytes& bytes) {
  WriteProperty(kBenchWindow, 画框, Prop::Picture, bytes);  // decodes and paints at once
  GdiFlush();
}

// As the editor shows a file just read: the bytes handed over, not copied.
void HandToBox(Bytes&& bytes) {
  WriteProperty(kBenchWindow, 画框, Prop::Picture, Value(std::move(bytes)));
  GdiFlush();
}

void SetMode(int mode) { WriteProperty(kBenchWindow, 画框, Prop::DisplayMode, mode); }

// --- measuring ---

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart * 1000.0 / freq.QuadPart;
}

// Each run's time in milliseconds; `between` runs untimed before each run.
std::vector<double> TimeEach(int runs, const std::function<void()>& run,
                             const std::function<void()>& between = nullptr) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    if (between) between();
    double start = Now();
    run();
    ms.push_back(Now() - start);
  }
  return ms;
}

// The fastest of several runs (the machine is shared: slower runs measure the neighbours).
double Time(int runs, const std::function<void()>& run, const std::function<void()>& between = nullptr) {
  std::vector<double> ms = TimeEach(runs, run, between);
  return *std::min_element(ms.begin(), ms.end());
}

// Where a user waits on every step, the typical and the worst steps count, not the fastest.
struct Spread {
  double median = 0, p95 = 0, max = 0;
};

Spread SpreadOf(std::vector<double> ms) {
  if (ms.empty()) return {};
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

// Kernel plus user time in ms, as GetProcessTimes and GetThreadTimes give them.
double SpentMs(const FILETIME& kernel, const FILETIME& user) {
  auto ms = [](FILETIME f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 10000.0; };
  return ms(kernel) + ms(user);
}

double CpuMs() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  return SpentMs(kernel, user);
}

// This thread's time: during playback the GUI thread's share, the rest the drawing thread's.
double GuiCpuMs() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  return SpentMs(kernel, user);
}

// Runs the message loop for `ms` without polling, as the editor's main loop would.
void RunLoop(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  for (DWORD now; (now = GetTickCount()) < end;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

using DecodeFn = bool (*)(const ByteVec&, std::vector<uint8_t>&);

// A library's own least cost for the file, printed against its full decode.
struct Floor {
  const char* name;
  DecodeFn decode;
};

struct Row {
  const char* name;
  ByteVec bytes;
  DecodeFn direct;
  std::vector<int> modes;
  std::vector<Floor> floors;
};

// Two pictures of one size (BGRA) compared colour channel by channel: the mean and largest
// difference, and the detail kept (the sum of the differences between neighbouring pixels
// in `ours` against the same in `reference`; below 1 is softer).
struct Likeness {
  double mean = 0;
  int largest = 0;
  double detail = 0;
};

Likeness LikenessOf(const uint8_t* ours, const uint8_t* reference, int width, int height) {
  double sum = 0, detailOurs = 0, detailReference = 0;
  int largest = 0;
  auto step = [](const uint8_t* px, size_t a, size_t b) { return abs(px[a] - px[b]); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const size_t at = (static_cast<size_t>(y) * width + x) * 4 + c;
        const int d = abs(ours[at] - reference[at]);
        sum += d;
        largest = std::max(largest, d);
        for (size_t next : {x + 1 < width ? at + 4 : at, y + 1 < height ? at + static_cast<size_t>(width) * 4 : at}) {
          detailOurs += step(ours, next, at);
          detailReference += step(reference, next, at);
        }
      }
    }
  }
  return {sum / (static_cast<double>(width) * height * 3), largest, detailOurs / std::max(detailReference, 1.0)};
}

// The box's fast path against the whole picture decoded and shrunk the same way: the
// mean and largest difference per channel.
void PrintLook(const Bytes& bytes, int mode) {
  const BoxView box{kCanvas, kCanvas, mode, GetSysColor(COLOR_BTNFACE), {}};
  PlacedPicture fast = PlacePictureData(bytes.data(), bytes.size(), box);
  PlacedPicture whole = PlaceDecoded(DecodePicture(bytes), box);
  if (fast.empty() || fast.pixels.size() != whole.pixels.size()) {
    printf("    looks: sizes differ\n");
    return;
  }
  const Likeness look = LikenessOf(fast.pixels.data(), whole.pixels.data(), fast.width, fast.height);
  printf("    looks: %dx%d, mean difference %.2f levels (goal <= %s), largest %d\n", fast.width, fast.height, look.mean,
         mode == 0 ? "0" : "2", look.largest);
}

void Compare(IWICImagingFactory* factory, Row& row, int runs) {
  Bytes bytes(row.bytes.data(), row.bytes.size());
  Picture probe = DecodePicture(bytes);
  printf("%-34s %6.1f MB  %dx%d, %zu frame(s)\n", row.name, row.bytes.size() / 1048576.0, probe.width, probe.height,
         probe.frames.size());
  probe = Picture();
  auto clear = [] { ShowInBox(Bytes()); };
  // Every decoder gets fresh memory for its pixels, as a new picture does: touching fresh
  // pages is a large part of the cost.
  double wic = Time(runs, [&] {
    std::vector<uint8_t> out;
    WicDecode(factory, row.bytes, out);
  });
  double direct = 0;
  if (row.direct) {
    direct = Time(runs, [&] {
      std::vector<uint8_t> out;
      row.direct(row.bytes, out);
    });
  }
  printf("  WIC decode %9.1f ms", wic);
  if (direct > 0) printf("   library's full decode %9.1f ms", direct);
  printf("\n");
  for (const Floor& f : row.floors) {
    double least = Time(runs, [&] {
      std::vector<uint8_t> out;
      f.decode(row.bytes, out);
    });
    printf("  %s %8.1f ms = library %.3f\n", f.name, least, least / direct);
  }
  for (int mode : row.modes) {
    SetMode(mode);
    Bytes given;
    double ours = Time(
        runs, [&] { HandToBox(std::move(given)); },
        [&] {
          clear();
          given = bytes;
        });
    clear();
    // What the box did before it decoded only what it shows: everything, then placed.
    const BoxView box{kCanvas, kCanvas, mode, GetSysColor(COLOR_BTNFACE), {}};
    double whole = Time(runs, [&] { PlacedPicture p = PlaceDecoded(DecodePicture(bytes), box); });
    // Blending and shrinking alone, from a picture decoded beforehand.
    const Picture decoded = DecodePicture(bytes);
    double placing = Time(runs, [&] { PlacedPicture p = PlaceDecoded(decoded, box); });
    printf("  mode %d: ours, decode + draw %8.1f ms   / WIC %.3f", mode, ours, ours / wic);
    if (direct > 0) printf("   / library %.3f", ours / direct);
    printf("\n          whole decode + place %8.1f ms   / WIC %.3f", whole, whole / wic);
    if (direct > 0) printf("   / library %.3f", whole / direct);
    printf("\n          placing a decoded picture alone %.1f ms, %.2f ns a pixel\n", placing,
           placing * 1e6 / (static_cast<double>(decoded.width) * decoded.height));
    PrintLook(bytes, mode);
  }
  SetMode(2);
}

// With a large picture shown: changing the display mode places it anew; a repaint (a
// caption dragged over the canvas causes many) is one blit of what was placed.
void RepaintCosts(const ByteVec& jpeg) {
  SetMode(2);
  ShowInBox(Bytes(jpeg.data(), jpeg.size()));
  HWND box = WindowHandle(kBenchWindow, 画框);
  for (int mode : {0, 1, 2}) {
    double place = Time(
        5, [&] { SetMode(mode); }, [&] { SetMode((mode + 1) % 3); });
    double repaint = Time(20, [&] {
      InvalidateRect(box, nullptr, FALSE);
      UpdateWindow(box);
      GdiFlush();
    });
    printf("12-megapixel picture, display mode %d: placing %.2f ms, repainting %.3f ms\n", mode, place, repaint);
  }
  ShowInBox(Bytes());
}

// The screen read back under the canvas, as 截图 and 保存 once took their pixels: the
// box's rectangle copied from its window's device context, converted to 24-bit rows and
// decoded again as a BMP file.
Picture ReadBackFromScreen(HWND box) {
  RECT r;
  GetWindowRect(box, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int rowSize = (24 * w + 31) / 32 * 4;
  std::string file(54 + static_cast<size_t>(rowSize) * h, '\0');
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, w, 4), put(22, h, 4);
  put(26, 1, 2), put(28, 24, 2), put(34, static_cast<uint32_t>(rowSize * h), 4);
  HDC source = GetWindowDC(box), screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, w, h, 1, 24, BI_RGB, static_cast<DWORD>(rowSize * h), 0, 0, 0, 0};
  GetDIBits(screen, bitmap, 0, h, &file[54], &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  ReleaseDC(box, source);
  return DecodePicture(Bytes(std::move(file)));
}

// 截图 and 保存 of a 12-megapixel photo shown on the canvas under two captions: the
// composition (and its JPEG) against the screen read back (and its JPEG), in one run.
void ExportCosts(const ByteVec& jpeg) {
  SetMode(2);
  ShowCaptions(true);
  ShowInBox(Bytes(jpeg.data(), jpeg.size()));
  RunLoop(300);
  HWND box = WindowHandle(kBenchWindow, 画框);
  double composeOnly = Time(20, [] { Composition c = ComposePictureBox(kBenchWindow, 画框); });
  double composeJpeg = Time(20, [] {
    Composition c = ComposePictureBox(kBenchWindow, 画框);
    std::vector<uint8_t> saved = zanvo::EncodeJpeg(PixelsView{c.bgra.data(), c.width, c.height});
  });
  double readBack = Time(20, [&] { Picture p = ReadBackFromScreen(box); });
  double readBackJpeg = Time(20, [&] {
    Picture p = ReadBackFromScreen(box);
    std::vector<uint8_t> saved = zanvo::EncodeJpeg(PixelsView{p.frames[0].pixels.data(), p.width, p.height});
  });
  printf(
      "Copy and save (the two buttons) of a 12-megapixel photo on the %dx%d canvas under two captions (goal <= 10 "
      "ms):\n"
      "    composition %.2f ms, + JPEG %.2f ms; the screen read back %.2f ms, + JPEG %.2f ms "
      "(composition / read-back %.2f, with JPEG %.2f)\n",
      kCanvas, kCanvas, composeOnly, composeJpeg, readBack, readBackJpeg, composeOnly / readBack,
      composeJpeg / readBackJpeg);
  ShowCaptions(false);
  ShowInBox(Bytes());
}

struct GifSource {
  const uint8_t* data;
  size_t size, at;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<GifSource*>(gif->UserData);
  const size_t k = std::min(static_cast<size_t>(n), s->size - s->at);
  memcpy(out, s->data + s->at, k);
  s->at += k;
  return static_cast<int>(k);
}

// giflib reading every frame's colour indices and nothing else: the least any player
// pays for a frame it shows. Returns the frames read.
int GiflibIndicesOnly(const Bytes& file) {
  GifSource src{file.data(), file.size(), 0};
  int error = 0, frames = 0;
  GifFileType* gif = DGifOpen(&src, GifRead, &error);
  if (!gif) return 0;
  std::vector<GifPixelType> line;
  for (GifRecordType type; DGifGetRecordType(gif, &type) != GIF_ERROR && type != TERMINATE_RECORD_TYPE;) {
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      for (DGifGetExtension(gif, &code, &ext); ext;) DGifGetExtensionNext(gif, &ext);
    } else if (type == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif) != GIF_ERROR) {
      line.resize(gif->Image.Width);
      for (int y = 0; y < gif->Image.Height; ++y) DGifGetLine(gif, line.data(), gif->Image.Width);
      ++frames;
    }
  }
  DGifCloseFile(gif, &error);
  return frames;
}

// Returns the share of one core while playing; `framing` (the box's text for it) frames the
// animation, else it shows centred.
double PlayGifCpu(int side, bool captions, const char* framing = nullptr) {
  Bytes gif = [side] {
    ByteVec v = EncodeGif(side, 100, 10);
    return Bytes(v.data(), v.size());
  }();
  SetMode(2);
  ShowInBox(Bytes());
  RunLoop(500);
  double cpu0 = CpuMs(), wall0 = Now();
  RunLoop(5000);
  double idle = (CpuMs() - cpu0) / (Now() - wall0) * 100;
  ShowCaptions(captions);
  ShowInBox(gif);
  if (framing) {
    WriteProperty(kBenchWindow, 画框, Prop::Framing, Text(framing));
    SetMode(kFramedMode);
  }
  RunLoop(500);
  cpu0 = CpuMs();
  double gui0 = GuiCpuMs();
  wall0 = Now();
  RunLoop(10000);
  const double wall = Now() - wall0;
  double playing = (CpuMs() - cpu0) / wall * 100, gui = (GuiCpuMs() - gui0) / wall * 100;
  ShowInBox(Bytes());
  ShowCaptions(false);
  SetMode(2);
  int frames = 0;
  const double perFrame = Time(3, [&] { frames = GiflibIndicesOnly(gif); }) / std::max(frames, 1);
  printf(
      "100-frame %dx%d GIF at 10 frames a second in the canvas%s%s%s: %.2f %% of one core (goal <= %s %%; idle "
      "loop %.2f %%), of which the GUI thread %.2f %%\n"
      "    giflib reading each frame's colour indices alone: %.2f ms a frame = %.2f %% of one core at 10 a second\n",
      side, side, captions ? " under two captions" : "", framing ? ", framed at " : "", framing ? framing : "", playing,
      framing ? "1.5" : "1.0", idle, gui, perFrame, perFrame * 10 / 1000 * 100);
  return playing;
}

// The first frame of an animation against one frame's decoding: the whole animation
// decoded, per frame, and the first frame alone.
void GifFirstFrame(const ByteVec& file) {
  Bytes gif(file.data(), file.size());
  SetMode(2);
  double shown = Time(
      7, [&] { ShowInBox(gif); }, [] { ShowInBox(Bytes()); });
  ShowInBox(Bytes());
  Picture probe = DecodePicture(gif);
  const double frames = static_cast<double>(probe.frames.size());
  probe = Picture();
  double all = Time(3, [&] { Picture p = DecodeGif(gif.data(), gif.size()); });
  double first = Time(7, [&] { auto a = GifAnimation::Open(gif.data(), gif.size()); });
  // Taking the bytes (a copy into fresh memory) costs the same for any picture.
  Bytes junk(std::string(gif.size(), 'x'));
  double taking = Time(
      7, [&] { ShowInBox(junk); }, [] { ShowInBox(Bytes()); });
  // As the editor writes a file just read: the bytes handed over, not copied.
  Bytes given;
  double handed = Time(
      7, [&] { HandToBox(std::move(given)); },
      [&] {
        ShowInBox(Bytes());
        given = gif;
      });
  ShowInBox(Bytes());
  const double frame = all / frames;
  printf(
      "GIF: first frame shown after %.1f ms, of which %.1f ms take the bytes as for any block of that size; one "
      "frame's decode %.1f ms (all %.0f frames %.1f ms; the first alone %.1f ms)\n"
      "    shown / one frame: %.2f x, without taking the bytes %.2f x, the bytes handed over %.2f x (goal <= 2)\n",
      shown, taking, frame, frames, all, first, shown / frame, (shown - taking) / frame, handed / frame);
}

// --- framing: the photo dragged and zoomed in the box ---

constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;
constexpr double kDecodedPhoto = 4.0 * kPhotoWidth * kPhotoHeight;
constexpr double kZooms[] = {1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1, 2, 4, 8};

std::string ZoomName(double zoom) {
  char name[32];
  if (zoom < 1)
    snprintf(name, sizeof name, "1/%g", 1 / zoom);
  else
    snprintf(name, sizeof name, "%g", zoom);
  return name;
}

void SetFraming(double left, double top, double width, double height) {
  char text[128];
  snprintf(text, sizeof text, "%.17g %.17g %.17g %.17g", left, top, width, height);
  WriteProperty(kBenchWindow, 画框, Prop::Framing, Text(text));
  ProcessEvents();  // nothing of a step before left to place
  GdiFlush();
}

// The photo at `zoom` times its size, centred on the box.
void FrameCentred(double zoom) {
  SetFraming((kCanvas - kPhotoWidth * zoom) / 2, (kCanvas - kPhotoHeight * zoom) / 2, kPhotoWidth * zoom,
             kPhotoHeight * zoom);
}

// The photo framed at `zoom`, centred, placed and painted.
void ShowFramed(const Bytes& photo, double zoom) {
  SetMode(2);
  ShowInBox(photo);
  FrameCentred(zoom);
  SetMode(kFramedMode);
  GdiFlush();
}

// The part of the photo a box shows at 1:1 with the photo's corner at (left, top), in the
// photo's pixels.
RECT ShownAt(int left, int top) {
  const RECT box{-left, -top, kCanvas - left, kCanvas - top}, photo{0, 0, kPhotoWidth, kPhotoHeight};
  RECT shown{};
  IntersectRect(&shown, &box, &photo);
  return shown;
}

// The box places the part shown and a box's width and height around it, and draws from
// that until a step shows something outside it.
RECT PlacedAround(const RECT& shown) {
  RECT around = shown, photo{0, 0, kPhotoWidth, kPhotoHeight};
  InflateRect(&around, kCanvas, kCanvas);
  IntersectRect(&around, &around, &photo);
  return around;
}

bool Holds(const RECT& placed, const RECT& shown) {
  return placed.left <= shown.left && placed.top <= shown.top && placed.right >= shown.right &&
         placed.bottom >= shown.bottom;
}

BoxView FramedView(const RECT& part) {
  return BoxView{kCanvas,
                 kCanvas,
                 kFramedMode,
                 GetSysColor(COLOR_BTNFACE),
                 {part.left, part.top, part.right - part.left, part.bottom - part.top}};
}

// A drag at 1:1: legs of 3-pixel steps right, down, left and up, each step timed as shown
// (the box repaints before the move returns). The peer places the part shown from the
// bytes, as the box would on every step without the part placed around it (timed on every
// tenth step).
void DragSteps(const Bytes& photo) {
  ShowFramed(photo, 1);
  int left = (kCanvas - kPhotoWidth) / 2, top = (kCanvas - kPhotoHeight) / 2;  // as ShowFramed put it
  RECT placed = PlacedAround(ShownAt(left, top));
  const POINT legs[] = {{3, 0}, {0, 3}, {-3, 0}, {0, -3}};
  constexpr int kStepsALeg = 100;
  std::vector<double> steps, drawn, placing, peer;
  for (const POINT& leg : legs) {
    for (int i = 0; i < kStepsALeg; ++i) {
      left += leg.x, top += leg.y;
      const RECT shown = ShownAt(left, top);
      const bool again = !Holds(placed, shown);
      if (again) placed = PlacedAround(shown);
      const double start = Now();
      MovePictureBoxPicture(kBenchWindow, 画框, leg.x, leg.y);
      GdiFlush();
      const double ms = Now() - start;
      // A step past what was placed shows from it at once; the part it needs is placed
      // when the queue comes to it.
      ProcessEvents();
      GdiFlush();
      steps.push_back(ms);
      drawn.push_back(ms);
      if (again) placing.push_back(Now() - start);
      if (i % 10 == 0) {
        const BoxView view = FramedView(shown);
        const double from = Now();
        PlacedPicture p = PlacePictureData(photo.data(), photo.size(), view);
        peer.push_back(Now() - from);
      }
    }
  }
  const Spread all = SpreadOf(steps), alone = SpreadOf(drawn), again = SpreadOf(placing), each = SpreadOf(peer);
  printf(
      "  drag at 1:1, %zu steps of 3 px: each step shown in median %.2f ms, p95 %.2f, max %.2f (goal <= 8 ms)\n"
      "      %zu steps went past what was placed: the part they need placed after median %.1f ms, max %.1f; every "
      "step drawn from what was placed in median %.2f ms, max %.2f\n"
      "      placing the part shown from the bytes on %zu of the steps: median %.1f ms, max %.1f "
      "(ours / that: median %.3f, max %.3f)\n",
      steps.size(), all.median, all.p95, all.max, placing.size(), again.median, again.max, alone.median, alone.max,
      peer.size(), each.median, each.max, all.median / each.median, all.max / each.median);
}

// What the box shows of the photo framed centred at `zoom`: the part alone, without what
// the box places around it, at that zoom.
BoxView ShownPart(double zoom) {
  const double left = (kCanvas - kPhotoWidth * zoom) / 2, top = (kCanvas - kPhotoHeight * zoom) / 2;
  // Every photo pixel a box pixel touches.
  auto first = [zoom](double origin, int whole) {
    return static_cast<int>(std::clamp(std::floor(-origin / zoom), 0.0, double(whole)));
  };
  auto end = [zoom](double origin, int whole) {
    return static_cast<int>(std::clamp(std::ceil((kCanvas - origin) / zoom), 0.0, double(whole)));
  };
  const RECT part{first(left, kPhotoWidth), first(top, kPhotoHeight), end(left, kPhotoWidth), end(top, kPhotoHeight)};
  BoxView view = FramedView(part);
  view.width = std::clamp(static_cast<int>(std::lround(view.source.width * zoom)), 1, view.source.width);
  view.height = std::clamp(static_cast<int>(std::lround(view.source.height * zoom)), 1, view.source.height);
  return view;
}

// A zoom step in and out around the centre from each zoom, against decoding the whole
// photo; the framing is written back (untimed) before each step. Beside it, placing only
// the part shown at the new zoom: what a step would cost without the part placed around it
// for the drags that follow.
void ZoomSteps(const Bytes& photo, double library) {
  ShowFramed(photo, 1);
  printf(
      "  zoom step by %.2f around the centre (goal <= 40 ms), median of 5 (max); / library's full decode %.1f ms:\n"
      "    from   step  shown median (max)  / library   sharp median (max)   the part shown alone placed\n",
      kZoomStep, library);
  double worst = 0;
  for (double zoom : kZooms) {
    for (double factor : {kZoomStep, 1 / kZoomStep}) {
      const double to = zoom * factor;
      if (to > 8 || to < 1.0 / 64) continue;  // at a limit nothing changes
      const Spread s = SpreadOf(TimeEach(
          5, [&] { ZoomPictureBoxPicture(kBenchWindow, 画框, factor), GdiFlush(); }, [&] { FrameCentred(zoom); }));
      // Shown at once from what was placed; sharp once the queue has placed what the step needs.
      const Spread sharp = SpreadOf(TimeEach(
          5,
          [&] {
            ZoomPictureBoxPicture(kBenchWindow, 画框, factor);
            ProcessEvents();
            GdiFlush();
          },
          [&] { FrameCentred(zoom); }));
      const BoxView part = ShownPart(to);
      const Spread alone =
          SpreadOf(TimeEach(3, [&] { PlacedPicture p = PlacePictureData(photo.data(), photo.size(), part); }));
      worst = std::max(worst, s.max);
      printf("    %-5s  %-4s %8.1f (%5.1f) ms     %.3f    %8.1f (%5.1f) ms   %6.1f ms\n", ZoomName(zoom).c_str(),
             factor > 1 ? "in" : "out", s.median, s.max, s.median / library, sharp.median, sharp.max, alone.median);
    }
  }
  printf("    slowest step %.1f ms = library %.3f\n", worst, worst / library);
}

// The box's composition at zooms from 1/8 to 1 against the whole photo decoded and the
// same part shrunk by area averaging (LikenessOf). Each zoom shows a whole number of the photo's pixels, once with the
// photo on the box's pixel grid and once centred, where a box pixel may fall half-way between the placed pixels (the
// box shows the one under its centre).
void Sharpness(const Bytes& photo) {
  ShowFramed(photo, 1);
  const Picture whole = DecodePicture(photo);
  printf(
      "  sharpness against the whole photo decoded and shrunk by area (goal: a small difference, detail kept ~1):\n"
      "    zoom   photo px   on the grid: mean, largest, detail    centred: mean, largest, detail\n");
  for (int part : {2000, 1600, 1000, 800, 625, 500, 400, 320, 250}) {
    const double zoom = double(kCanvas) / part;
    printf("    %.3f  %4d", zoom, part);
    // On the grid the part's corner, and the part placed around it, lie on whole box pixels.
    const int grid = part / std::gcd(part, kCanvas);
    for (bool onGrid : {true, false}) {
      int x0 = (kPhotoWidth - part) / 2, y0 = (kPhotoHeight - part) / 2;
      if (onGrid) x0 = x0 / grid * grid, y0 = y0 / grid * grid;
      SetFraming(-x0 * zoom, -y0 * zoom, kPhotoWidth * zoom, kPhotoHeight * zoom);
      const Composition ours = ComposePictureBox(kBenchWindow, 画框);
      const PlacedPicture ref = PlaceFrame(whole.frames[0].pixels.data(), whole.width, whole.height, false,
                                           FramedView(RECT{x0, y0, x0 + part, y0 + part}));
      if (ours.width != ref.width || ours.height != ref.height) {
        printf("   sizes differ");
        continue;
      }
      const Likeness look = LikenessOf(ours.bgra.data(), ref.pixels.data(), ours.width, ours.height);
      printf("   %19.2f %5d %7.3f   ", look.mean, look.largest, look.detail);
    }
    printf("\n");
  }
}

void FramingCosts(const ByteVec& jpeg) {
  const Bytes photo(jpeg.data(), jpeg.size());
  const double library = Time(3, [&] {
    std::vector<uint8_t> out;
    DirectJpeg(jpeg, out);
  });
  printf("Framing a 12-megapixel JPEG (%dx%d) in the %dx%d box:\n", kPhotoWidth, kPhotoHeight, kCanvas, kCanvas);
  DragSteps(photo);
  ZoomSteps(photo, library);
  Sharpness(photo);
  SetMode(2);
  ShowInBox(Bytes());
}

// A 250x250 animation enlarged twice around the box's centre, against it shown centred.
void FramedGifCpu() {
  const double centred = PlayGifCpu(kCanvas, false);
  const double framed = PlayGifCpu(kCanvas, false, "-125 -125 500 500");
  printf("    framed / centred: %.2f\n", framed / centred);
}

// The child: the editor-like window idle, then one picture shown; peak growth against
// the decoded size (for an animation, one frame's) and the file.
Bytes ReadWholeFile(const wchar_t* file) {
  HANDLE h = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Bytes();
  std::string data(GetFileSize(h, nullptr), '\0');
  DWORD got = 0;
  ReadFile(h, data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
  CloseHandle(h);
  return Bytes{std::move(data)};
}

// A child's start: the window up, the picture read from `file` (empty when it cannot be),
// the window left to settle before the baseline is taken.
Bytes StartChild(const wchar_t* file) {
  StartRuntime();
  Bytes bytes = ReadWholeFile(file);
  RunLoop(300);
  return bytes;
}

PROCESS_MEMORY_COUNTERS_EX MemoryNow() {
  PROCESS_MEMORY_COUNTERS_EX m{};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m);
  return m;
}

int MeasureMemory(const wchar_t* file) {
  const Bytes bytes = StartChild(file);
  if (bytes.empty()) return 1;
  const PROCESS_MEMORY_COUNTERS_EX before = MemoryNow();
  ShowInBox(bytes);
  RunLoop(5000);  // the bench's animation goes round once and on
  const PROCESS_MEMORY_COUNTERS_EX after = MemoryNow();
  Picture probe = DecodePicture(bytes);  // after the measurement: only for the size
  const bool animated = probe.frames.size() > 1;
  double frame = static_cast<double>(probe.width) * probe.height * 4;
  double decoded = frame * static_cast<double>(probe.frames.size());
  double peak = static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize);
  double kept = static_cast<double>(after.WorkingSetSize) - static_cast<double>(before.WorkingSetSize);
  double fileSize = static_cast<double>(bytes.size());
  printf("%dx%d %s shown: file %.1f MB, decoded %.1f MB; peak %.1f MB above idle (%.2f x decoded), %.1f MB kept\n",
         probe.width, probe.height, animated ? "GIF animation" : "picture", fileSize / 1048576, decoded / 1048576,
         peak / 1048576, peak / decoded, kept / 1048576);
  // The box keeps its own copy of the bytes.
  printf("    beyond the file: peak %.1f frames, kept %.1f frames\n", (peak - fileSize) / frame,
         (kept - fileSize) / frame);
  return 0;
}

// The child, framing: the photo shown framed (fitted), then at each zoom dragged past the
// part placed around what is shown and zoomed in and out; the peak growth against the
// decoded size.
int MeasureFramingMemory(const wchar_t* file) {
  const Bytes bytes = StartChild(file);
  if (bytes.empty()) return 1;
  const PROCESS_MEMORY_COUNTERS_EX before = MemoryNow();
  SetMode(kFramedMode);
  ShowInBox(bytes);
  for (double zoom : kZooms) {
    FrameCentred(zoom);
    for (int i = 0; i < 60; ++i) MovePictureBoxPicture(kBenchWindow, 画框, 7, 5);
    ZoomPictureBoxPicture(kBenchWindow, 画框, kZoomStep);
    ZoomPictureBoxPicture(kBenchWindow, 画框, 1 / kZoomStep);
  }
  RunLoop(500);
  const PROCESS_MEMORY_COUNTERS_EX after = MemoryNow();
  const double peak = static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize);
  const double committed = static_cast<double>(after.PeakPagefileUsage) - static_cast<double>(before.PagefileUsage);
  const double fileSize = static_cast<double>(bytes.size());
  printf(
      "%dx%d picture framed at zooms 1/64..8, dragged and zoomed: decoded %.1f MB; peak working set %.1f MB above "
      "idle (%.3f x decoded, goal <= 0.3), peak private bytes %.1f MB above idle (%.3f x); the file kept %.1f MB\n",
      kPhotoWidth, kPhotoHeight, kDecodedPhoto / 1048576, peak / 1048576, peak / kDecodedPhoto, committed / 1048576,
      committed / kDecodedPhoto, fileSize / 1048576);
  return 0;
}

// `how` is the child's flag: --memory or --framing-memory.
int MeasureMemoryInChild(const ByteVec& picture, const wchar_t* how = L"--memory") {
  wchar_t dir[MAX_PATH], file[MAX_PATH], self[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"zpb", 0, file);
  HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(h, picture.data(), static_cast<DWORD>(picture.size()), &put, nullptr);
  CloseHandle(h);
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" " + how + L" \"" + file + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  fflush(stdout);
  if (CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 120000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  DeleteFileW(file);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--memory") return MeasureMemory(argv[2]);
  if (argc == 3 && std::wstring(argv[1]) == L"--framing-memory") return MeasureFramingMemory(argv[2]);
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc == 2 && std::wstring(argv[1]) == L"--gif") {  // the animation alone, for profiling
    StartRuntime();
    GifFirstFrame(EncodeGif(500, 100, 4));
    PlayGifCpu(500, false);
    return 0;
  }
  if (argc == 2 && std::wstring(argv[1]) == L"--canvas") {  // playback under captions, 截图 and 保存
    StartRuntime();
    PlayGifCpu(250, false);
    PlayGifCpu(250, true);
    ExportCosts(EncodeJpeg(4000, 3000));
    return 0;
  }
  if (argc == 2 && std::wstring(argv[1]) == L"--framing") {  // dragging and zooming a photo, a framed animation
    const ByteVec photo = EncodeJpeg(kPhotoWidth, kPhotoHeight);
    StartRuntime();
    FramingCosts(photo);
    MeasureMemoryInChild(photo);
    MeasureMemoryInChild(photo, L"--framing-memory");
    FramedGifCpu();
    return 0;
  }
  printf("making the pictures...\n");
  Row rows[] = {
      {"12-megapixel JPEG (4000x3000)",
       EncodeJpeg(4000, 3000),
       DirectJpeg,
       {0, 1, 2},
       {{"library at its smallest scale (1/8)", JpegEighth}}},
      {"8-megapixel PNG with alpha (3264x2448)", EncodePngWithAlpha(3264, 2448), DirectPng, {0, 1, 2}, {}},
      {"100-frame GIF (500x500)", EncodeGif(500, 100, 4), nullptr, {2}, {}},
  };
  StartRuntime();
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory)))) {
    printf("no WIC\n");
    return 1;
  }
  printf(
      "fastest of 7 runs; ours = WriteProperty of the picture into a %dx%d box, painted, the bytes handed over as "
      "the editor hands over a file it has read\n",
      kCanvas, kCanvas);
  for (Row& row : rows) Compare(factory, row, 7);
  factory->Release();
  RepaintCosts(rows[0].bytes);
  ExportCosts(rows[0].bytes);
  FramingCosts(rows[0].bytes);
  GifFirstFrame(rows[2].bytes);
  FramedGifCpu();
  PlayGifCpu(250, true);
  PlayGifCpu(500, false);
  MeasureMemoryInChild(rows[0].bytes);
  MeasureMemoryInChild(rows[0].bytes, L"--framing-memory");
  MeasureMemoryInChild(rows[2].bytes);
  return 0;
}

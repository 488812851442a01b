// Writes a small seed corpus per fuzz target: make_seeds <dir> gives <dir>/<target>/*.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "decode_fixtures.h"

using namespace zanvo::fixtures;

namespace {

std::string g_root;

// Writes one seed as <root>/<target>/<name> and makes both folders on each call; a file that
// cannot be opened prints the reason and ends the program with exit code 1, keeping the seeds
// written so far.
void Write(const std::string& target, const std::string& name, const ByteVec& bytes) {
  const std::string dir = g_root + "/" + target;
  // The root goes first because mkdir makes no parents; a folder that already exists just fails
  // quietly, which repeated calls rely on.
  mkdir(g_root.c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) {
    std::perror(name.c_str());
    std::exit(1);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <dir>\n");
    return 2;
  }
  g_root = argv[1];
  Indexed img = Pattern(7, 5, 16);
  // Entry 2 becomes fully transparent and entry 3 partly, so the seeds made from img carry both
  // kinds of alpha.
  img.palette[2].a = 0;
  img.palette[3].a = 100;

  // Five depths times three header sizes, less the one pair skipped below, give 14 BMP seeds; only
  // the ones with a 124-byte header are top-down.
  for (int bpp : {1, 4, 8, 24, 32}) {
    for (int header : {12, 40, 124}) {
      if (header == 12 && bpp == 32) continue;
      DibOptions o;
      o.bpp = bpp;
      o.header_size = header;
      o.top_down = header == 124;
      Write("bmp", "bpp" + std::to_string(bpp) + "_h" + std::to_string(header) + ".bmp", MakeBmp(img, o));
    }
  }
  DibOptions fields;
  fields.bpp = 32;
  fields.compression = 3;
  Write("bmp", "bitfields.bmp", MakeBmp(img, fields));

  // The first argument of MakeIcon is the ICO header's type: 1 for these icons and 2 for the
  // cursor seed below.
  for (int bpp : {1, 4, 8, 24, 32})
    Write("icon", "bpp" + std::to_string(bpp) + ".ico", MakeIcon(1, {{7, 5, 0, MakeIconDib(img, bpp)}}));
  Write("icon", "two.cur",
        MakeIcon(2, {{16, 16, 2, MakeIconDib(Pattern(4, 4, 2), 1)}, {32, 32, 0, MakeIconDib(img, 8)}}));
  Write("icon", "png.ico", MakeIcon(1, {{32, 32, 0, MakePng(img, PngKind::kRgba)}}));

  Write("pcx", "eight.pcx", MakePcx8(Pattern(9, 6, 200)));
  Write("pcx", "runs.pcx", MakePcx8(Pattern(40, 3, 3, 8)));
  Write("pcx", "mono.pcx", MakePcxMono(Pattern(19, 4, 2)));

  const Indexed photo = Pattern(24, 16, 6, 4);
  Write("jpeg", "rgb.jpg", MakeJpeg(photo, JpegKind::kRgb));
  Write("jpeg", "gray.jpg", MakeJpeg(photo, JpegKind::kGray));
  Write("jpeg", "progressive.jpg", MakeJpeg(photo, JpegKind::kProgressive));
  Write("jpeg", "cmyk.jpg", MakeJpeg(photo, JpegKind::kAdobeCmyk));
  Write("jpeg", "colour422.jpg", MakeJpeg(photo, JpegKind::kRgb422));

  Write("png", "rgba.png", MakePng(img, PngKind::kRgba));
  Write("png", "rgb_interlaced.png", MakePng(img, PngKind::kRgb, true));
  Write("png", "palette.png", MakePng(img, PngKind::kPalette));
  Write("png", "gray16.png", MakePng(img, PngKind::kGray16, true));

  GifFrame a, b, c;
  a.image = Pattern(6, 4, 4);
  a.image.palette.clear();
  a.delay_cs = 5;
  b.left = 2;
  b.top = 1;
  b.image = Pattern(3, 3, 8);  // local colour table
  b.disposal = 2;
  b.transparent = 1;
  c.image = Pattern(5, 9, 4);
  c.image.palette.clear();
  c.interlaced = true;
  c.disposal = 3;
  // Frames a and c have cleared palettes, so they draw on this shared table; b brings its own.
  Write("gif", "one.gif", MakeGif(6, 4, Pattern(1, 1, 4).palette, {a}));
  Write("gif", "three.gif", MakeGif(6, 9, Pattern(1, 1, 4).palette, {a, b, c, a}));

  // The encoder's inputs: an options byte, then a picture.
  auto withOptions = [](uint8_t options, ByteVec picture) {
    // fuzz_gif_encode reads this byte first, with bit 0 turning dithering on and the rest giving
    // the loop count; so 1 means dithered with loop count 0, 4 means undithered with loop count 2,
    // and 0 means neither.
    picture.insert(picture.begin(), options);
    return picture;
  };
  Write("gif_encode", "three.gif", withOptions(1, MakeGif(6, 9, Pattern(1, 1, 4).palette, {a, b, c, a})));
  Write("gif_encode", "rgba.png", withOptions(4, MakePng(Pattern(40, 30, 200), PngKind::kRgba)));
  Write("gif_encode", "photo.jpg", withOptions(0, MakeJpeg(photo, JpegKind::kRgb)));
  return 0;
}

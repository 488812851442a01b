/*
 * Builds small pictures as in-memory byte vectors for decoder tests. BMP, icon, cursor and PCX
 * files are assembled byte by byte with little-endian helpers. PNG, JPEG and GIF go through the
 * libpng, libjpeg and giflib encoders, whose output callbacks append to a ByteVec. Pattern and
 * Photo make the source images, and every writer reads them through At or palette lookups. BMP
 * size and offset fields are first written as 0, then patched with Set32 once the following bytes
 * exist.
 */
#include "decode_fixtures.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <type_traits>

extern "C" {
#include <jpeglib.h>
}

namespace zanvo::fixtures {

namespace {

// Little-endian, low byte first, keeping only the low 16 bits: 0x1234 gives 34 12.
void Put16(ByteVec& v, uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
// Low half first, so 0x00FF0000 becomes 00 00 FF 00.
void Put32(ByteVec& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
// Overwrites four bytes already in v, so v must already reach at + 4.
void Set32(ByteVec& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
}

// Bits per row rounded up to a multiple of 32, in bytes: width 5 at 4 bpp is 20 bits, giving 4
// bytes; width 3 at 24 bpp is 72 bits, giving 12 bytes.
uint32_t Stride(int width, int bpp) { return (static_cast<uint32_t>(width) * bpp + 31) / 32 * 4; }

// Rows of one DIB image, bottom-up unless top_down, each padded to 4 bytes.
// The fourth byte of 32-bit pixels: `fourth`, or the palette alpha when it is -1.
void PutDibRows(ByteVec& v, const Indexed& img, int bpp, bool top_down, int fourth) {
  for (int r = 0; r < img.height; ++r) {
    // When bottom-up, the first row written is the image's last row.
    const int y = top_down ? r : img.height - 1 - r;
    // Zero-filled so that padding stays 0 and packed bits can be ORed in.
    ByteVec row(Stride(img.width, bpp), 0);
    for (int x = 0; x < img.width; ++x) {
      const uint8_t index = img.index[static_cast<size_t>(y) * img.width + x];
      // Looked up for every depth, so the palette must hold an entry for each index, even at 1, 4
      // or 8 bpp.
      const Rgba c = img.palette[index];
      switch (bpp) {
        // Only the index's low bit is used; the leftmost pixel is the high bit, so x = 9 sets bit
        // 6 of byte 1.
        case 1: row[x / 8] |= (index & 1) << (7 - x % 8); break;
        // Even x goes in the high nibble, odd x in the low nibble.
        case 4: row[x / 2] |= (index & 15) << (x % 2 ? 0 : 4); break;
        case 8: row[x] = index; break;
        case 16: {  // 5-5-5
          // The top 5 bits of each channel, with blue lowest and the top bit 0. r = 255, g = 0, b
          // = 8 gives 0x7C01, stored as 01 7C.
          uint32_t p = ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
          row[x * 2] = p & 0xFF, row[x * 2 + 1] = p >> 8;
          break;
        }
        // Stored in B, G, R order.
        case 24: row[x * 3] = c.b, row[x * 3 + 1] = c.g, row[x * 3 + 2] = c.r; break;
        case 32:
          row[x * 4] = c.b, row[x * 4 + 1] = c.g, row[x * 4 + 2] = c.r;
          row[x * 4 + 3] = static_cast<uint8_t>(fourth < 0 ? c.a : fourth);
          break;
      }
    }
    v.insert(v.end(), row.begin(), row.end());
  }
}

// BITMAPINFOHEADER, a larger variant or the core header; without the colour table.
void PutDibHeader(ByteVec& v, const Indexed& img, int height, const DibOptions& o) {
  // Remembered so that a larger header can be zero-padded to exactly header_size bytes.
  const size_t start = v.size();
  // The core header has 16-bit width and height and no compression fields. It cannot mark rows
  // top-down.
  if (o.header_size == 12) {
    Put32(v, 12);
    Put16(v, img.width);
    Put16(v, height);
    Put16(v, 1);
    Put16(v, o.bpp);
    return;
  }
  Put32(v, o.header_size);
  Put32(v, img.width);
  // Top-down rows are signalled by a negative height; the cast keeps its two's-complement bits.
  Put32(v, static_cast<uint32_t>(o.top_down ? -height : height));
  Put16(v, 1);
  Put16(v, o.bpp);
  Put32(v, o.compression);
  Put32(v, 0);  // image size may be 0 for uncompressed images
  // Horizontal and vertical resolution in pixels per metre.
  Put32(v, 2835);
  Put32(v, 2835);
  Put32(v, o.clr_used);
  Put32(v, 0);
  // Red, green and blue masks. In a larger header they occupy bytes 40 to 51 whatever the
  // compression. With a 40-byte header and compression 3, they follow the header instead.
  if (o.header_size > 40 || o.compression == 3) {
    Put32(v, 0x00FF0000);
    Put32(v, 0x0000FF00);
    Put32(v, 0x000000FF);
  }
  // Zero-fills the rest of the header: a 108-byte header gets 52 bytes written and 56 bytes of
  // padding.
  if (o.header_size > 40) v.resize(start + o.header_size, 0);
}

}  // namespace

Indexed Pattern(int width, int height, int colours, int block) {
  Indexed img;
  img.width = width;
  img.height = height;
  // Channels wrap at 256 through the casts. For example, i = 1 gives r 77, g 231 and b 115. Alpha
  // stays at the default of 255.
  for (int i = 0; i < colours; ++i) {
    Rgba c;
    c.r = static_cast<uint8_t>(i * 67 + 10);
    c.g = static_cast<uint8_t>(i * 151 + 80);
    c.b = static_cast<uint8_t>(i * 211 + 160);
    img.palette.push_back(c);
  }
  // The block column plus 3 per block row, modulo colours. With block 2 and colours 4, pixel (5,3)
  // gives 2 + 3 = 5, which is index 1.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.index.push_back(static_cast<uint8_t>((x / block + (y / block) * 3) % colours));
  return img;
}

ByteVec MakeBmp(const Indexed& img, const DibOptions& o) {
  // The 14-byte file header: "BM", file size, two 16-bit reserved fields written as one zero, then
  // the pixel offset.
  ByteVec v = {'B', 'M'};
  Put32(v, 0);  // file size, set below
  Put32(v, 0);
  Put32(v, 0);  // pixel offset, set below
  PutDibHeader(v, img, img.height, o);
  if (o.bpp <= 8) {
    // With clr_used 0, the table holds 1 << bpp entries. Entries beyond the palette are written
    // black.
    const int entries = o.clr_used ? o.clr_used : 1 << o.bpp;
    for (int i = 0; i < entries; ++i) {
      Rgba c = i < static_cast<int>(img.palette.size()) ? img.palette[i] : Rgba{};
      v.push_back(c.b);
      v.push_back(c.g);
      v.push_back(c.r);
      // Core-header entries are 3 bytes; the others carry a fourth, zero byte.
      if (o.header_size != 12) v.push_back(0);
    }
  }
  // The pixel offset at byte 10 is the size so far, past the header, any masks and the table.
  Set32(v, 10, static_cast<uint32_t>(v.size()));
  // Top-down rows only for headers that can express them.
  PutDibRows(v, img, o.bpp, o.top_down && o.header_size != 12, 0x5A);  // BMP ignores it
  // The total file size at byte 2, patched last.
  Set32(v, 2, static_cast<uint32_t>(v.size()));
  return v;
}

ByteVec MakeIconDib(const Indexed& img, int bpp, bool alpha_in_pixels) {
  ByteVec v;
  DibOptions o;
  o.bpp = bpp;
  // The doubled height counts the colour image and the AND mask together, as icon DIBs require.
  PutDibHeader(v, img, img.height * 2, o);
  if (bpp <= 8) {
    // The table always holds a full 1 << bpp entries, whatever the palette size.
    for (int i = 0; i < (1 << bpp); ++i) {
      Rgba c = i < static_cast<int>(img.palette.size()) ? img.palette[i] : Rgba{};
      v.insert(v.end(), {c.b, c.g, c.r, 0});
    }
  }
  PutDibRows(v, img, bpp, false, alpha_in_pixels ? -1 : 0);
  // The AND mask: 1-bpp rows, bottom-up, each padded to 4 bytes.
  for (int r = 0; r < img.height; ++r) {
    const int y = img.height - 1 - r;
    ByteVec row(Stride(img.width, 1), 0);
    for (int x = 0; x < img.width; ++x)
      if (img.At(x, y).a == 0) row[x / 8] |= 1 << (7 - x % 8);
    v.insert(v.end(), row.begin(), row.end());
  }
  return v;
}

// Directory header: reserved 0, type, then the entry count.
ByteVec MakeIcon(int type, const std::vector<IconEntry>& entries) {
  ByteVec v;
  Put16(v, 0);
  Put16(v, type);
  Put16(v, static_cast<uint32_t>(entries.size()));
  // 6 header bytes plus 16 per entry, so two entries put the first image at 38.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
  for (const IconEntry& e : entries) {
    // Width, height and colour count as given, then a zero reserved byte.
    v.insert(v.end(), {e.width, e.height, e.colour_count, 0});
    Put16(v, type == 1 ? 1 : 3);   // planes, or the hot spot of a cursor
    Put16(v, type == 1 ? 32 : 5);  // bit count, or the hot spot
    Put32(v, static_cast<uint32_t>(e.image.size()));
    Put32(v, offset);
    // Images follow the directory back to back, in entry order.
    offset += static_cast<uint32_t>(e.image.size());
  }
  for (const IconEntry& e : entries) v.insert(v.end(), e.image.begin(), e.image.end());
  return v;
}

namespace {

// PCX run-length coding. A count byte has its top two bits set and a 6-bit count, so runs stop at
// 63. A lone byte with its top two bits set needs a count of 1 so it is not taken as a count:
// bytes 5 5 5 C1 become C3 05 C1 C1.
void PutRuns(ByteVec& v, const ByteVec& line) {
  for (size_t i = 0; i < line.size();) {
    size_t run = 1;
    while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
    if (run > 1 || (line[i] & 0xC0) == 0xC0) { v.push_back(static_cast<uint8_t>(0xC0 | run)); }
    v.push_back(line[i]);
    i += run;
  }
}

ByteVec PcxHeader(const Indexed& img, uint8_t version, uint8_t bpp, uint16_t line_bytes) {
  // A 128-byte header, fields little-endian. Byte 0 is 0x0A, followed by version, encoding 1
  // (run-length) and bits per pixel. The window starts at 0,0 and ends at width-1, height-1.
  ByteVec v(128, 0);
  v[0] = 0x0A;
  v[1] = version;
  v[2] = 1;
  v[3] = bpp;
  v[8] = (img.width - 1) & 0xFF, v[9] = (img.width - 1) >> 8;
  v[10] = (img.height - 1) & 0xFF, v[11] = (img.height - 1) >> 8;
  // One plane at byte 65, bytes per line at 66, palette info 1 at 68.
  v[65] = 1;
  v[66] = line_bytes & 0xFF, v[67] = line_bytes >> 8;
  v[68] = 1;
  return v;
}

}  // namespace

ByteVec MakePcx8(const Indexed& img, uint8_t version) {
  // Width 5 becomes 6. The padding byte is 0 and is coded with the row.
  const uint16_t line_bytes = static_cast<uint16_t>((img.width + 1) / 2 * 2);  // even, as writers do
  ByteVec v = PcxHeader(img, version, 8, line_bytes);
  for (int y = 0; y < img.height; ++y) {
    ByteVec line(line_bytes, 0);
    for (int x = 0; x < img.width; ++x) line[x] = img.index[static_cast<size_t>(y) * img.width + x];
    // Each line is coded separately, so runs never span lines.
    PutRuns(v, line);
  }
  // The 0x0C marker, then 256 RGB entries, black past the palette.
  v.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    Rgba c = i < static_cast<int>(img.palette.size()) ? img.palette[i] : Rgba{};
    v.insert(v.end(), {c.r, c.g, c.b});
  }
  return v;
}

ByteVec MakePcxMono(const Indexed& img) {
  // Bits rounded up to 16 per line: width 20 gives 4 bytes.
  const uint16_t line_bytes = static_cast<uint16_t>((img.width + 15) / 16 * 2);
  ByteVec v = PcxHeader(img, 3, 1, line_bytes);
  for (int y = 0; y < img.height; ++y) {
    ByteVec line(line_bytes, 0);
    for (int x = 0; x < img.width; ++x)
      if (img.index[static_cast<size_t>(y) * img.width + x]) line[x / 8] |= 0x80 >> (x % 8);
    PutRuns(v, line);
  }
  return v;
}

namespace {

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  // The io pointer is the ByteVec given to png_set_write_fn.
  auto* v = static_cast<ByteVec*>(png_get_io_ptr(png));
  v->insert(v->end(), data, data + n);
}
// Nothing is buffered outside the vector, so there is nothing to flush.
void PngFlush(png_structp) {}

}  // namespace

namespace {

template <class Image>
ByteVec EncodePng(const Image& img, PngKind kind, bool interlaced) {
  ByteVec out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on an error; the caller then gets an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return ByteVec();
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  // Indexed by PngKind, so this array's order must match the enum's.
  const int types[] = {PNG_COLOR_TYPE_RGBA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY};
  const int depth = kind == PngKind::kGray16 ? 16 : 8;
  png_set_IHDR(png, info, img.width, img.height, depth, types[static_cast<int>(kind)],
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> plte;
  std::vector<png_byte> trns;
  if constexpr (std::is_same_v<Image, Indexed>) {
    if (kind == PngKind::kPalette) {
      for (const Rgba& c : img.palette) {
        plte.push_back({c.r, c.g, c.b});
        // Each entry's alpha goes into tRNS so that palette transparency is kept.
        trns.push_back(c.a);
      }
      png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
      png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    }
  }
  png_write_info(png, info);
  // With Adam7 set, png_write_image writes every pass from the full rows given.
  png_set_interlace_handling(png);
  // The rows must outlive png_write_image, which reads them through the pointers.
  std::vector<ByteVec> rows(img.height);
  for (int y = 0; y < img.height; ++y) {
    ByteVec& row = rows[y];
    for (int x = 0; x < img.width; ++x) {
      const Rgba c = img.At(x, y);
      switch (kind) {
        case PngKind::kRgba: row.insert(row.end(), {c.r, c.g, c.b, c.a}); break;
        case PngKind::kRgb: row.insert(row.end(), {c.r, c.g, c.b}); break;
        case PngKind::kPalette:
          if constexpr (std::is_same_v<Image, Indexed>)
            row.push_back(img.index[static_cast<size_t>(y) * img.width + x]);
          break;
        // The green channel in both bytes: g = 0x80 becomes the sample 0x8080.
        case PngKind::kGray16: row.insert(row.end(), {c.g, c.g}); break;  // big-endian g*257
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (ByteVec& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

ByteVec MakePng(const Indexed& img, PngKind kind, bool interlaced) { return EncodePng(img, kind, interlaced); }
ByteVec MakePng(const TrueColour& img, PngKind kind, bool interlaced) { return EncodePng(img, kind, interlaced); }

namespace {

// mgr must stay the first member: c->dest points at it and the callbacks cast it back to JpegSink.
struct JpegSink {
  jpeg_destination_mgr mgr;
  ByteVec* out;
  ByteVec buffer;
};

void JpegInit(j_compress_ptr c) {
  auto* s = reinterpret_cast<JpegSink*>(c->dest);
  s->buffer.resize(4096);
  s->mgr.next_output_byte = s->buffer.data();
  s->mgr.free_in_buffer = s->buffer.size();
}
boolean JpegEmpty(j_compress_ptr c) {
  auto* s = reinterpret_cast<JpegSink*>(c->dest);
  // libjpeg calls this only when the buffer is full, so the whole buffer is appended.
  s->out->insert(s->out->end(), s->buffer.begin(), s->buffer.end());
  s->mgr.next_output_byte = s->buffer.data();
  s->mgr.free_in_buffer = s->buffer.size();
  return TRUE;
}
void JpegTerm(j_compress_ptr c) {
  auto* s = reinterpret_cast<JpegSink*>(c->dest);
  // Only the part used: buffer size minus free_in_buffer.
  s->out->insert(s->out->end(), s->buffer.begin(), s->buffer.end() - s->mgr.free_in_buffer);
}

}  // namespace

namespace {

template <class Image>
ByteVec EncodeJpeg(const Image& img, JpegKind kind) {
  ByteVec out;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  JpegSink sink;
  sink.mgr.init_destination = JpegInit;
  sink.mgr.empty_output_buffer = JpegEmpty;
  sink.mgr.term_destination = JpegTerm;
  sink.out = &out;
  c.dest = &sink.mgr;
  c.image_width = img.width;
  c.image_height = img.height;
  c.input_components = kind == JpegKind::kGray ? 1 : kind == JpegKind::kAdobeCmyk ? 4 : 3;
  c.in_color_space = kind == JpegKind::kGray ? JCS_GRAYSCALE : kind == JpegKind::kAdobeCmyk ? JCS_CMYK : JCS_RGB;
  // Must come after in_color_space is set, because the defaults are chosen from it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (kind == JpegKind::kProgressive) jpeg_simple_progression(&c);
  // Only the first component's factors change. The default 2x2 gives 4:2:0, 2x1 gives 4:2:2 and
  // 1x2 gives 4:4:0, while the other components stay 1x1.
  if (kind == JpegKind::kRgb422 || kind == JpegKind::kRgb440) {
    c.comp_info[0].h_samp_factor = kind == JpegKind::kRgb422 ? 2 : 1;
    c.comp_info[0].v_samp_factor = kind == JpegKind::kRgb422 ? 1 : 2;
  }
  jpeg_start_compress(&c, TRUE);
  ByteVec row;
  // jpeg_write_scanlines advances next_scanline by the single row passed each time.
  while (c.next_scanline < c.image_height) {
    row.clear();
    for (int x = 0; x < img.width; ++x) {
      const Rgba p = img.At(x, c.next_scanline);
      switch (kind) {
        case JpegKind::kGray: row.push_back(p.g); break;
        // Inverted CMYK as Adobe's programs store it: no black, ink = 255 - colour.
        case JpegKind::kAdobeCmyk: row.insert(row.end(), {p.r, p.g, p.b, 255}); break;
        // kRgb, kProgressive, kRgb422 and kRgb440 all take plain RGB samples.
        default: row.insert(row.end(), {p.r, p.g, p.b});
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  // Flushes the remaining bytes through JpegTerm before the struct is freed.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return out;
}

}  // namespace

ByteVec MakeJpeg(const Indexed& img, JpegKind kind) { return EncodeJpeg(img, kind); }
ByteVec MakeJpeg(const TrueColour& img, JpegKind kind) { return EncodeJpeg(img, kind); }

TrueColour Photo(int width, int height, bool alpha) {
  TrueColour img{width, height, std::vector<Rgba>(static_cast<size_t>(width) * height)};
  // A fixed seed, so each call with the same arguments gives the same pixels.
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top 4 bits of the generator minus 8, in the range -8 to 7.
      const int grain = static_cast<int>(seed >> 28) - 8;
      const double fx = x / static_cast<double>(width), fy = y / static_cast<double>(height);
      const int r = static_cast<int>(128 + 100 * std::sin(fx * 9 + fy * 3)) + grain;
      const int g = static_cast<int>(128 + 90 * std::cos(fy * 7 - fx * 2)) + grain;
      // Blue switches between 60 and 200 on a 97 by 61 checkerboard, giving hard edges.
      const int b = ((x / 97 + y / 61) % 2 ? 200 : 60) + grain;
      Rgba& p = img.px[static_cast<size_t>(y) * width + x];
      p.r = static_cast<uint8_t>(std::clamp(r, 0, 255));
      p.g = static_cast<uint8_t>(std::clamp(g, 0, 255));
      p.b = static_cast<uint8_t>(std::clamp(b, 0, 255));
      // Opaque in the middle, fading out towards the edges.
      const double d = std::hypot(fx - 0.5, fy - 0.5) * 2;
      // d is 0 at the centre and 1 at an edge's midpoint, so alpha is 255 up to d = 0.3, 76 at d =
      // 1, and 0 in the corners. Without alpha, a stays 255.
      if (alpha) p.a = static_cast<uint8_t>(std::clamp(static_cast<int>(255 * (1.3 - d)), 0, 255));
    }
  }
  return img;
}

namespace {

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  auto* v = static_cast<ByteVec*>(gif->UserData);
  v->insert(v->end(), data, data + n);
  return n;
}

// The table size is the next power of two, at least 2: 5 colours give 8, with the extra entries
// black. An empty palette gives no table.
ColorMapObject* MakeMap(const std::vector<Rgba>& palette) {
  if (palette.empty()) return nullptr;
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;
  std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
  return GifMakeMapObject(size, colours.data());
}

}  // namespace

ByteVec MakeGif(int width, int height, const std::vector<Rgba>& palette, const std::vector<GifFrame>& frames) {
  ByteVec out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  // true selects GIF89a, which the graphic control extensions need.
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = MakeMap(palette);
  // Colour resolution 8, background index 0.
  EGifPutScreenDesc(gif, width, height, 8, 0, global);
  for (const GifFrame& f : frames) {
    if (f.control) {
      // Disposal in bits 2 to 4 and the transparency flag in bit 0, so disposal 2 with a
      // transparent index gives 0x09. The delay follows little-endian, then the index, or 0 when
      // there is none.
      const uint8_t ext[4] = {static_cast<uint8_t>((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0)),
                              static_cast<uint8_t>(f.delay_cs & 0xFF), static_cast<uint8_t>(f.delay_cs >> 8),
                              static_cast<uint8_t>(f.transparent >= 0 ? f.transparent : 0)};
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    ColorMapObject* local = MakeMap(f.image.palette);
    // giflib forgets the image before's local colour table, unfreed, when this one has none.
    if (!local && gif->Image.ColorMap) {
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    EGifPutImageDesc(gif, f.left, f.top, f.image.width, f.image.height, f.interlaced, local);
    std::vector<int> order;
    if (f.interlaced) {
      // Rows are passed in stored order, pass by pass: a height of 5 gives 0, 4, 2, 1, 3.
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < f.image.height; y += step[pass]) order.push_back(y);
    } else {
      for (int y = 0; y < f.image.height; ++y) order.push_back(y);
    }
    for (int y : order) {
      // One row of indices, copied out of the frame's index vector.
      std::vector<GifPixelType> line(f.image.index.begin() + static_cast<size_t>(y) * f.image.width,
                                     f.image.index.begin() + static_cast<size_t>(y + 1) * f.image.width);
      EGifPutLine(gif, line.data(), f.image.width);
    }
    // Each local table is freed once its image is written; the global one only after the file is
    // closed.
    if (local) GifFreeMapObject(local);
  }
  EGifCloseFile(gif, &error);
  if (global) GifFreeMapObject(global);
  return out;
}

}  // namespace zanvo::fixtures

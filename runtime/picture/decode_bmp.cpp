// BMP files and the DIB images inside icons and cursors.
#include <cstring>

#include "decode.h"
#include "decode_internal.h"

namespace zanvo {

namespace {

using detail::Le16;
using detail::Le32;

struct DibInfo {
  int64_t width = 0;
  int64_t height = 0;  // rows stored; an icon's XOR and AND images together
  bool top_down = false;
  int bpp = 0;
  size_t header_size = 0;  // with the three masks that follow a plain 40-byte header
  size_t palette_entries = 0;
  size_t palette_entry_size = 4;  // 3 in the old OS/2 core header
};

// 32-bit pixels with bit fields are taken only when the fields are the plain B, G, R bytes.
bool PlainBitFields(const uint8_t* masks) {
  return Le32(masks) == 0x00FF0000 && Le32(masks + 4) == 0x0000FF00 && Le32(masks + 8) == 0x000000FF;
}

bool ParseDibHeader(const uint8_t* p, size_t n, DibInfo* d) {
  if (n < 4) return false;
  uint32_t size = Le32(p);
  uint32_t clr_used = 0;
  if (size == 12) {  // OS/2 core header: 16-bit sizes, 3-byte palette entries
    if (n < 12) return false;
    d->width = Le16(p + 4);
    d->height = Le16(p + 6);
    d->bpp = static_cast<int>(Le16(p + 10));
    d->header_size = 12;
    d->palette_entry_size = 3;
  } else {
    if (size < 40 || size > n) return false;
    d->width = static_cast<int32_t>(Le32(p + 4));
    d->height = static_cast<int32_t>(Le32(p + 8));
    d->bpp = static_cast<int>(Le16(p + 14));
    d->header_size = size;
    uint32_t compression = Le32(p + 16);
    clr_used = Le32(p + 32);
    if (compression == 3 && d->bpp == 32) {
      // The masks follow a 40-byte header, or sit inside a header of 52 bytes or more.
      if (size == 40) {
        if (n < 52) return false;
        d->header_size = 52;
      } else if (size < 52) {
        return false;
      }
      if (!PlainBitFields(p + 40)) return false;
    } else if (compression != 0) {
      return false;  // RLE, JPEG/PNG inside, other bit fields
    }
  }
  if (d->height < 0) {
    d->top_down = true;
    d->height = -d->height;  // int64: even INT32_MIN negates safely
  }
  if (d->bpp != 1 && d->bpp != 4 && d->bpp != 8 && d->bpp != 24 && d->bpp != 32) return false;
  if (d->bpp <= 8) {
    size_t full = size_t{1} << d->bpp;
    d->palette_entries = (clr_used == 0 || clr_used > full) ? full : clr_used;
  }
  return d->width >= 1 && d->height >= 1 && d->width <= kMaxPictureSide &&
         d->height <= 2 * static_cast<int64_t>(kMaxPictureSide);
}

struct Palette {
  uint8_t bgra[256][4];
};

// Indices beyond the colour table draw black.
bool ReadPalette(const DibInfo& d, const uint8_t* p, size_t n, Palette* pal) {
  for (auto& c : pal->bgra) c[0] = c[1] = c[2] = 0, c[3] = 255;
  if (d.palette_entries * d.palette_entry_size > n) return false;
  for (size_t i = 0; i < d.palette_entries; ++i) {
    const uint8_t* e = p + i * d.palette_entry_size;
    pal->bgra[i][0] = e[0];
    pal->bgra[i][1] = e[1];
    pal->bgra[i][2] = e[2];
  }
  return true;
}

uint64_t Stride(int64_t width, int bpp) { return (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4; }

// Whether n bytes hold `rows` rows of d's pixel format; the last row may lack its padding.
bool RowsFit(const DibInfo& d, int64_t rows, size_t n) {
  const uint64_t row_bytes = (static_cast<uint64_t>(d.width) * d.bpp + 7) / 8;
  return Stride(d.width, d.bpp) * (rows - 1) + row_bytes <= n;
}

// Decodes `rows` rows of d's pixel format into out (rows top-down). False when the data is
// too short.
bool ReadDibRows(const DibInfo& d, int64_t rows, const Palette& pal, const uint8_t* bits, size_t n, uint8_t* out) {
  if (!RowsFit(d, rows, n)) return false;
  const uint64_t stride = Stride(d.width, d.bpp);
  const size_t w = static_cast<size_t>(d.width);
  for (int64_t r = 0; r < rows; ++r) {
    const uint8_t* src = bits + stride * r;
    uint8_t* dst = out + static_cast<size_t>(d.top_down ? r : rows - 1 - r) * w * 4;
    for (size_t x = 0; x < w; ++x, dst += 4) {
      switch (d.bpp) {
        case 24:
        case 32: {
          const uint8_t* s = src + x * (d.bpp / 8);
          dst[0] = s[0], dst[1] = s[1], dst[2] = s[2], dst[3] = 255;
          break;
        }
        default: {
          const int per_byte = 8 / d.bpp;
          const int shift = 8 - d.bpp * (1 + static_cast<int>(x % per_byte));
          unsigned index = (src[x / per_byte] >> shift) & ((1u << d.bpp) - 1);
          std::memcpy(dst, pal.bgra[index], 4);
        }
      }
    }
  }
  return true;
}

// An icon's image as a DIB: XOR image with the AND mask below it; height doubled.
Picture DecodeIconDib(const uint8_t* p, size_t n) {
  DibInfo d;
  if (!ParseDibHeader(p, n, &d)) return Picture();
  const int64_t rows = d.height / 2;
  if (!detail::SizeAllowed(d.width, rows)) return Picture();
  Palette pal;
  if (!ReadPalette(d, p + d.header_size, n - d.header_size, &pal)) return Picture();
  const size_t bits_at = d.header_size + d.palette_entries * d.palette_entry_size;
  if (!RowsFit(d, rows, n - bits_at)) return Picture();  // before allocating
  Picture picture = detail::NewPicture(static_cast<int>(d.width), static_cast<int>(rows));
  uint8_t* out = picture.frames[0].pixels.data();
  if (!ReadDibRows(d, rows, pal, p + bits_at, n - bits_at, out)) return Picture();

  const size_t count = static_cast<size_t>(d.width * rows);
  if (d.bpp == 32) {
    // Alpha in the fourth byte; icons from before alpha leave it zero and use the mask.
    const uint64_t stride = Stride(d.width, 32);
    bool any_alpha = false;
    for (int64_t r = 0; r < rows; ++r) {
      const uint8_t* src = p + bits_at + stride * r;
      uint8_t* dst = out + static_cast<size_t>(d.top_down ? r : rows - 1 - r) * d.width * 4;
      for (int64_t x = 0; x < d.width; ++x) {
        dst[x * 4 + 3] = src[x * 4 + 3];
        any_alpha |= src[x * 4 + 3] != 0;
      }
    }
    if (any_alpha) {
      detail::NoteAlpha(picture);
      return picture;
    }
    for (size_t i = 0; i < count; ++i) out[i * 4 + 3] = 255;
  }
  // AND mask: a set bit is transparent (or inverts the screen, which a picture cannot).
  // A missing mask leaves the image opaque.
  const uint64_t mask_at = bits_at + Stride(d.width, d.bpp) * rows;
  if (mask_at <= n) {
    DibInfo m = d;
    m.bpp = 1;
    Palette mask_pal;
    for (auto& c : mask_pal.bgra) c[0] = c[1] = c[2] = c[3] = 255;
    mask_pal.bgra[1][3] = 0;
    std::vector<uint8_t> mask(count * 4);
    if (ReadDibRows(m, rows, mask_pal, p + mask_at, n - mask_at, mask.data())) {
      for (size_t i = 0; i < count; ++i) out[i * 4 + 3] = mask[i * 4 + 3];
    }
  }
  detail::NoteAlpha(picture);
  return picture;
}

bool IsPng(const uint8_t* p, size_t n) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return n >= 8 && std::memcmp(p, kSignature, 8) == 0;
}

}  // namespace

Picture DecodeBmp(const uint8_t* p, size_t n) {
  if (!p || n < 18 || p[0] != 'B' || p[1] != 'M') return Picture();
  DibInfo d;
  if (!ParseDibHeader(p + 14, n - 14, &d) || !detail::SizeAllowed(d.width, d.height)) return Picture();
  const size_t palette_at = 14 + d.header_size;
  Palette pal;
  if (!ReadPalette(d, p + palette_at, n - palette_at, &pal)) return Picture();
  // Some writers leave the offset zero: the pixels then follow the colour table.
  size_t bits_at = Le32(p + 10);
  if (bits_at == 0) bits_at = palette_at + d.palette_entries * d.palette_entry_size;
  if (bits_at >= n || !RowsFit(d, d.height, n - bits_at)) return Picture();
  Picture picture = detail::NewPicture(static_cast<int>(d.width), static_cast<int>(d.height));
  if (!ReadDibRows(d, d.height, pal, p + bits_at, n - bits_at, picture.frames[0].pixels.data())) return Picture();
  return picture;
}

Picture DecodeIcon(const uint8_t* p, size_t n) {
  if (!p || n < 6 || Le16(p) != 0 || (Le16(p + 2) != 1 && Le16(p + 2) != 2)) return Picture();
  const size_t count = Le16(p + 4);
  if (count == 0 || 6 + 16 * count > n) return Picture();
  // The first image 32 pixels wide with more than 15 colours, else the last one. A colour
  // count of 0 means 256 or more (every true-colour icon says 0), so it counts as more.
  const uint8_t* chosen = p + 6 + 16 * (count - 1);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + 16 * i;
    if (e[0] == 32 && (e[2] == 0 || e[2] > 15)) {
      chosen = e;
      break;
    }
  }
  const uint64_t bytes = Le32(chosen + 8), offset = Le32(chosen + 12);
  if (bytes == 0 || offset + bytes > n) return Picture();
  const uint8_t* image = p + offset;
  if (IsPng(image, bytes)) return DecodePng(image, bytes);
  return DecodeIconDib(image, bytes);
}

}  // namespace zanvo

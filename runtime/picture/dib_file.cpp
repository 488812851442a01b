/*
 * Puts the 14-byte BMP file header in front of a clipboard DIB. Only the signature, the file size
 * and the pixel offset are written, and the other bytes stay zero. The offset counts the DIB
 * header and then the colour table or bit masks that TableSize measures from the header's own
 * fields, so it points where the DIB keeps its pixels.
 */
#include "dib_file.h"

#include <algorithm>

#include "decode_internal.h"

namespace zanvo {

namespace {

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

constexpr uint32_t kBitFields = 3, kAlphaBitFields = 6;

// Bytes of the colour table and bit masks that follow the header.
uint64_t TableSize(const uint8_t* dib, uint32_t header) {
  if (header == 12) {
    const uint32_t bpp = detail::Le16(dib + 10);
    return bpp <= 8 ? (uint64_t{3} << bpp) : 0;
  }
  const uint32_t bpp = detail::Le16(dib + 14), compression = detail::Le32(dib + 16), used = detail::Le32(dib + 32);
  // A colour count of zero means the full table for the depth: 8 bits gives 4 << 8 = 1024 bytes,
  // and above 8 bits there is none.
  uint64_t table = used ? uint64_t{used} * 4 : bpp <= 8 ? (uint64_t{4} << bpp) : 0;
  if (header == 40 && compression == kBitFields) table += 12;  // the masks follow a plain header
  if (header == 40 && compression == kAlphaBitFields) table += 16;
  return table;
}

}  // namespace

std::string BmpFileFromDib(const uint8_t* dib, size_t size) {
  // The cap keeps 14 + size within the 32-bit file size field.
  if (!dib || size < 16 || size > 0x7FFFFFF0u) return std::string();
  const uint32_t header = detail::Le32(dib);
  if (header != 12 && header != 40 && header != 52 && header != 56 && header != 108 && header != 124)
    return std::string();
  if (header > size) return std::string();
  const uint64_t offset = 14 + uint64_t{header} + TableSize(dib, header);
  if (offset - 14 > size) return std::string();
  std::string file(14 + size, '\0');
  file[0] = 'B', file[1] = 'M';
  Put32(file, 2, static_cast<uint32_t>(file.size()));
  Put32(file, 10, static_cast<uint32_t>(offset));
  std::copy(dib, dib + size, file.begin() + 14);
  return file;
}

}  // namespace zanvo

// PNG through libpng's simplified writer, into memory: it reports failure by its return
// value and never jumps out of this frame.
#include <png.h>

#include <new>

#include "encode.h"

namespace zanvo {
namespace {

bool AnyTransparency(const PixelsView& p) {
  const size_t bytes = static_cast<size_t>(p.width) * p.height * 4;
  for (size_t i = 3; i < bytes; i += 4)
    if (p.bgra[i] != 255) return true;
  return false;
}

}  // namespace

std::vector<uint8_t> EncodePng(const PixelsView& picture) {
  if (!picture.bgra || picture.width < 1 || picture.height < 1 || picture.width > kMaxEncodeSide ||
      picture.height > kMaxEncodeSide)
    return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  const bool alpha = AnyTransparency(picture);
  image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<uint8_t> out, packed;
  try {
    // An opaque picture is stored without alpha: a quarter smaller. libpng wants its pixels
    // packed, three bytes each.
    const uint8_t* pixels = picture.bgra;
    if (!alpha) {
      const size_t count = static_cast<size_t>(picture.width) * picture.height;
      packed.resize(count * 3);
      for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) packed[i * 3 + c] = picture.bgra[i * 4 + c];
      pixels = packed.data();
    }
    const png_int_32 stride = picture.width * (alpha ? 4 : 3);
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr)) return {};
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, stride, nullptr)) return {};
    out.resize(size);
  } catch (const std::bad_alloc&) { return {}; }
  return out;
}

}  // namespace zanvo

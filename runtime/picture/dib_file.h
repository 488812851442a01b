// A DIB as the clipboard holds it (header, colour table or masks, pixels) made a BMP file
// that the decoders read, by putting the file header before it. No windows.h here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zanvo {

// The BMP file, or empty when the bytes start with no DIB header (core, info, V4, V5)
// or are too short for the header and its colour table.
std::string BmpFileFromDib(const uint8_t* dib, size_t size);

}  // namespace zanvo

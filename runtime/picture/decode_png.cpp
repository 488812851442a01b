// PNG through libpng, every colour type turned into 8-bit BGRA. libpng's errors longjmp
// back to Run; as with JPEG, Run keeps its state in the heap-held job and has no locals
// with destructors.
#include <png.h>

#include <cstring>
#include <memory>

#include "decode.h"
#include "decode_internal.h"

namespace zanvo {

namespace {

struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  std::vector<png_bytep> rows;
  Picture picture;
  // Placing in a box instead of decoding whole; interlaced files are decoded whole.
  const BoxView* box = nullptr;
  PlacedPicture placed;
  bool interlaced = false;
  std::vector<uint8_t> row;
  std::unique_ptr<detail::RowPlacer> placer;

  ~PngJob() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void ErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningFn(png_structp, png_const_charp) {}

// Reading past the end is an error: a cut-off file gives no picture.
void ReadFn(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (count > job->size - job->pos) png_error(png, "truncated");
  std::memcpy(out, job->data + job->pos, count);
  job->pos += count;
}

// One pass: each row blended and shrunk into the box as it comes out of libpng.
bool PlaceRows(PngJob* job, png_uint_32 width, png_uint_32 height) {
  const BoxFit fit = FitInBox(static_cast<int>(width), static_cast<int>(height), *job->box);
  job->placed.natural_width = static_cast<int>(width);
  job->placed.natural_height = static_cast<int>(height);
  job->placed.placed = fit.placed;
  if (fit.width < 1 || fit.height < 1) return false;
  job->placer = std::make_unique<detail::RowPlacer>(static_cast<int>(width), static_cast<int>(height), fit,
                                                    job->box->background, job->placed, true);
  job->row.resize(static_cast<size_t>(width) * 4);
  // Rows below those a box in mode 0 shows are not read.
  while (!job->placer->done()) {
    png_read_row(job->png, job->row.data(), nullptr);
    job->placer->Add(job->row.data(), true);
  }
  return true;
}

bool Run(PngJob* job) {
  png_structp png = job->png;
  png_infop info = job->info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, job, ReadFn);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  // A chunk's length is allocated before its data is read: without a cap, a few bytes
  // claiming a 2 GB text chunk cost 2 GB. Chunks the picture does not need are skipped
  // unread (all ancillary ones but tRNS); the rest may not exceed 8 MB.
  png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
  png_set_chunk_cache_max(png, 1000);
#ifdef PNG_HANDLE_AS_UNKNOWN_SUPPORTED
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
#endif
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!detail::SizeAllowed(width, height)) return false;
  // Deflate expands at most 1032 times: a file too small for the rows it claims is cut off,
  // and gives no picture before anything is allocated.
  const uint64_t bits = uint64_t{png_get_bit_depth(png, info)} * png_get_channels(png, info);
  if (uint64_t{height} * ((uint64_t{width} * bits + 7) / 8 + 1) > uint64_t{job->size} * 1032 + 1032) return false;

  job->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  const bool placing = job->box && !job->interlaced;
  png_set_expand(png);  // palette, gray below 8 bits and tRNS become 8-bit channels with alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  if (!placing) png_set_bgr(png);               // the placer takes red first
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return false;
  if (placing) return PlaceRows(job, width, height);

  job->picture = detail::NewPicture(static_cast<int>(width), static_cast<int>(height));
  job->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    job->rows[y] = job->picture.frames[0].pixels.data() + static_cast<size_t>(y) * width * 4;
  png_read_image(png, job->rows.data());
  // What follows the image data (IEND, text) does not matter.
  return true;
}

std::unique_ptr<PngJob> NewJob(const uint8_t* data, size_t size) {
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return nullptr;
  auto job = std::make_unique<PngJob>();
  job->data = data;
  job->size = size;
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarningFn);
  if (!job->png) return nullptr;
  job->info = png_create_info_struct(job->png);
  if (!job->info) return nullptr;
  return job;
}

}  // namespace

Picture DecodePng(const uint8_t* data, size_t size) {
  auto job = NewJob(data, size);
  if (!job || !Run(job.get())) return Picture();
  detail::NoteAlpha(job->picture);
  return std::move(job->picture);
}

PlacedPicture PlacePng(const uint8_t* data, size_t size, const BoxView& box) {
  auto job = NewJob(data, size);
  if (!job) return PlacedPicture();
  job->box = &box;
  if (!Run(job.get())) return PlacedPicture();
  if (!job->interlaced) return std::move(job->placed);
  detail::NoteAlpha(job->picture);
  return PlaceDecoded(job->picture, box);
}

}  // namespace zanvo

// JPEG through libjpeg. libjpeg reports errors by calling error_exit, which must not
// return: it longjmps back to Run. Everything Run touches after setjmp lives in the
// heap-held job, and Run has no locals with destructors, so the jump skips nothing.
#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <memory>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

#include "decode.h"
#include "decode_internal.h"

namespace zanvo {

namespace {

struct JpegJob {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  jpeg_source_mgr src{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  bool created = false;
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::vector<uint8_t> row, bgra;
  Picture picture;
  // Placing in a box instead of decoding whole.
  const BoxView* box = nullptr;
  PlacedPicture placed;
  std::unique_ptr<detail::RowPlacer> placer;

  ~JpegJob() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

JpegJob* JobOf(j_common_ptr cinfo) { return static_cast<JpegJob*>(cinfo->client_data); }

void ErrorExit(j_common_ptr cinfo) { std::longjmp(JobOf(cinfo)->jump, 1); }
void OutputMessage(j_common_ptr) {}  // warnings and traces stay quiet

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The whole file is handed over at once; being asked for more means it ended early.
// libjpeg would then invent an end marker and draw grey; a cut-off file gives no picture.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  if (static_cast<unsigned long>(count) > cinfo->src->bytes_in_buffer) { ERREXIT(cinfo, JERR_INPUT_EOF); }
  cinfo->src->next_input_byte += count;
  cinfo->src->bytes_in_buffer -= count;
}

// Called while a progressive file is absorbed scan by scan.
void CheckScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
    ERREXIT(cinfo, JERR_NOT_COMPILED);
  }
}

// Grey and CMYK rows to BGRA; colour comes out of libjpeg as BGRA already.
void ToBgra(const jpeg_decompress_struct& c, const uint8_t* s, uint8_t* d, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, d += 4) {
    if (c.out_color_space == JCS_GRAYSCALE) {
      d[0] = d[1] = d[2] = s[x];
    } else {
      // Adobe's files store CMYK inverted; others plainly.
      const uint8_t* k = s + x * 4;
      unsigned cc = k[0], m = k[1], yy = k[2], kk = k[3];
      if (!c.saw_Adobe_marker) cc = 255 - cc, m = 255 - m, yy = 255 - yy, kk = 255 - kk;
      d[2] = static_cast<uint8_t>((cc * kk + 127) / 255);
      d[1] = static_cast<uint8_t>((m * kk + 127) / 255);
      d[0] = static_cast<uint8_t>((yy * kk + 127) / 255);
    }
    d[3] = 255;
  }
}

// Where an edge of the picture, `at` pixels along a side `whole` long, lies in the picture
// reduced to n/8 (`scaled` long, libjpeg's size: the last pixel may cover less than
// 8/n): rounded to the nearest edge between reduced pixels.
int64_t ScaledEdge(int64_t at, int64_t whole, JDIMENSION scaled, int n) {
  if (at >= whole) return scaled;
  return std::min<int64_t>((at * n + 4) / 8, scaled);
}

// Whether a part `length` long of a side `whole` long gives, at n/8, twice the `out`
// pixels it is shrunk to, short of a pixel lost to rounding. A whole side counts libjpeg's
// size; a part its exact length, so that a part barely larger than the box is not read
// at a scale that would have to be enlarged.
bool ScaleSuffices(int length, int64_t whole, JDIMENSION scaled, int out, int n) {
  const int64_t need = 2 * int64_t{out} - 1;
  return length >= whole ? scaled >= need : int64_t{length} * n >= 8 * need;
}

// The smallest of libjpeg's reduced scales (n/8) that still gives twice the size the box
// needs of the part shown, short of a pixel lost to rounding: the DCT does most of the
// shrinking, the placer's averaging the rest. At just the size needed, the reduced
// picture's pixels (whole 8 x 8 blocks, colour from 16 x 16) straddle the box's pixels and
// edges come out visibly softer than the whole picture shrunk.
void ChooseScale(jpeg_decompress_struct& c, const BoxFit& fit) {
  const PictureRect& part = fit.source;
  c.scale_denom = 8;
  for (c.scale_num = 1; c.scale_num < 8; ++c.scale_num) {
    jpeg_calc_output_dimensions(&c);
    const int n = static_cast<int>(c.scale_num);
    if (ScaleSuffices(part.width, c.image_width, c.output_width, fit.width, n) &&
        ScaleSuffices(part.height, c.image_height, c.output_height, fit.height, n))
      return;
  }
}

// The part shown, in the pixels of the picture as libjpeg reduces it. Each edge lands
// within half a reduced pixel of its place, and the scale keeps a reduced pixel at about
// half an output pixel or less (ChooseScale), so the part comes out within a pixel of
// where the whole picture, shrunk, has it. At full scale it is exact.
PictureRect ScaledPart(const jpeg_decompress_struct& c, const PictureRect& part) {
  const int n = static_cast<int>(c.scale_num * 8 / c.scale_denom);
  const int64_t left = ScaledEdge(part.left, c.image_width, c.output_width, n);
  const int64_t top = ScaledEdge(part.top, c.image_height, c.output_height, n);
  const int64_t right = ScaledEdge(int64_t{part.left} + part.width, c.image_width, c.output_width, n);
  const int64_t bottom = ScaledEdge(int64_t{part.top} + part.height, c.image_height, c.output_height, n);
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

// libjpeg decodes only the columns of the part, from the iMCU column it starts in (the
// part's left edge moves by as much). One column more than shown is asked for on either
// side: libjpeg upsamples the colour of a cut's edge columns from their own colour only,
// so they differ from the whole picture's.
void CropColumns(jpeg_decompress_struct& c, PictureRect& part) {
  JDIMENSION x = part.left > 0 ? static_cast<JDIMENSION>(part.left) - 1 : 0;
  const JDIMENSION end = std::min<JDIMENSION>(c.output_width, static_cast<JDIMENSION>(part.left + part.width) + 1);
  JDIMENSION width = end - x;
  if (width >= c.output_width) return;
  jpeg_crop_scanline(&c, &x, &width);
  part.left -= static_cast<int>(x);
}

// Rows above the part are skipped, not decoded, down to the iMCU row before the one the
// part starts in: smooth upsampling of a row's colour reads the colour rows above it, and
// libjpeg has none after a skip. The rows of that one iMCU row are read and passed over.
void SkipRows(jpeg_decompress_struct& c, PictureRect& part) {
#if JPEG_LIB_VERSION >= 70
  const JDIMENSION block = static_cast<JDIMENSION>(c.min_DCT_v_scaled_size);
#else
  const JDIMENSION block = static_cast<JDIMENSION>(c.min_DCT_scaled_size);
#endif
  const JDIMENSION rows = block * static_cast<JDIMENSION>(c.max_v_samp_factor);
  const JDIMENSION imcu = rows > 0 ? static_cast<JDIMENSION>(part.top) / rows : 0;
  if (imcu < 2) return;
  const JDIMENSION skipped = jpeg_skip_scanlines(&c, (imcu - 1) * rows);
  part.top -= static_cast<int>(skipped);
}

bool ReadRows(JpegJob* job) {
  jpeg_decompress_struct& c = job->cinfo;
  const bool plain = c.out_color_space != JCS_GRAYSCALE && c.out_color_space != JCS_CMYK;
  if (!plain) job->row.resize(static_cast<size_t>(c.output_width) * c.output_components);
  if (job->placer || !plain) job->bgra.resize(static_cast<size_t>(c.output_width) * 4);
  while (c.output_scanline < c.output_height) {
    if (job->placer && job->placer->done()) return true;  // the rest is not shown
    uint8_t* out = job->bgra.data();
    if (!job->placer && plain)
      out = job->picture.frames[0].pixels.data() + static_cast<size_t>(c.output_scanline) * c.output_width * 4;
    JSAMPROW rows[1] = {plain ? out : job->row.data()};
    const JDIMENSION y = c.output_scanline;
    if (jpeg_read_scanlines(&c, rows, 1) != 1) return false;
    if (!plain) ToBgra(c, job->row.data(), out, c.output_width);
    if (job->placer) {
      job->placer->Add(out, false);
    } else if (!plain) {
      std::copy(out, out + job->bgra.size(),
                job->picture.frames[0].pixels.data() + static_cast<size_t>(y) * c.output_width * 4);
    }
  }
  // The end of the file does not matter once every row is there.
  return true;
}

bool Run(JpegJob* job) {
  if (setjmp(job->jump)) return false;
  jpeg_decompress_struct& c = job->cinfo;
  c.client_data = job;  // kept by jpeg_create_decompress, which may fail already
  job->created = true;  // destroying a half-created decompressor is safe
  jpeg_create_decompress(&c);
  c.mem->max_memory_to_use = kMaxJpegWorkMemory;
  job->src.next_input_byte = job->data;
  job->src.bytes_in_buffer = job->size;
  job->src.init_source = InitSource;
  job->src.fill_input_buffer = FillInputBuffer;
  job->src.skip_input_data = SkipInputData;
  job->src.resync_to_restart = jpeg_resync_to_restart;
  job->src.term_source = TermSource;
  c.src = &job->src;
  job->progress.progress_monitor = CheckScans;
  c.progress = &job->progress;

  if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) return false;
  if (!detail::SizeAllowed(c.image_width, c.image_height)) return false;
  switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE: c.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: c.out_color_space = JCS_CMYK; break;
    default: c.out_color_space = JCS_EXT_BGRA;
  }
  BoxFit fit;
  if (job->box) {
    fit = FitInBox(static_cast<int>(c.image_width), static_cast<int>(c.image_height), *job->box);
    job->placed.natural_width = static_cast<int>(c.image_width);
    job->placed.natural_height = static_cast<int>(c.image_height);
    job->placed.placed = fit.placed;
    if (fit.width < 1 || fit.height < 1) return false;
    // Mode 0 shows the picture's own pixels: never reduced.
    if (!fit.crop) ChooseScale(c, fit);
  }
  jpeg_start_decompress(&c);
  if (!detail::SizeAllowed(c.output_width, c.output_height)) return false;
  if (job->box) {
    // From here on the part is in the pixels of the rows libjpeg delivers.
    fit.source = ScaledPart(c, fit.source);
    CropColumns(c, fit.source);
    SkipRows(c, fit.source);
    job->placer = std::make_unique<detail::RowPlacer>(
        static_cast<int>(c.output_width), static_cast<int>(c.output_height - c.output_scanline), fit, 0, job->placed);
  } else {
    job->picture = detail::NewPicture(static_cast<int>(c.output_width), static_cast<int>(c.output_height));
  }
  return ReadRows(job);
}

std::unique_ptr<JpegJob> NewJob(const uint8_t* data, size_t size) {
  auto job = std::make_unique<JpegJob>();
  job->data = data;
  job->size = size;
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = ErrorExit;
  job->err.output_message = OutputMessage;
  return job;
}

bool IsJpeg(const uint8_t* data, size_t size) { return data && size >= 2 && data[0] == 0xFF && data[1] == 0xD8; }

}  // namespace

Picture DecodeJpeg(const uint8_t* data, size_t size) {
  if (!IsJpeg(data, size)) return Picture();
  auto job = NewJob(data, size);
  if (!Run(job.get())) return Picture();
  return std::move(job->picture);
}

PlacedPicture PlaceJpeg(const uint8_t* data, size_t size, const BoxView& box) {
  if (!IsJpeg(data, size)) return PlacedPicture();
  auto job = NewJob(data, size);
  job->box = &box;
  if (!Run(job.get())) return PlacedPicture();
  return std::move(job->placed);
}

}  // namespace zanvo

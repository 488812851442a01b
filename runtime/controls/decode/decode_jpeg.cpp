// JPEG through libjpeg. libjpeg reports errors by calling error_exit, which must not
// return: it longjmps back to Run. Everything Run touches after setjmp lives in the
// heap-held job, and Run has no locals with destructors, so the jump skips nothing.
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
  std::vector<uint8_t> row;
  Picture picture;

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

void StoreRow(JpegJob* job, JDIMENSION y) {
  jpeg_decompress_struct& c = job->cinfo;
  const uint8_t* s = job->row.data();
  uint8_t* d = job->picture.frames[0].pixels.data() + static_cast<size_t>(y) * c.output_width * 4;
  for (JDIMENSION x = 0; x < c.output_width; ++x, d += 4) {
    switch (c.out_color_space) {
      case JCS_GRAYSCALE: d[0] = d[1] = d[2] = s[x]; break;
      case JCS_CMYK: {
        // Adobe's files store CMYK inverted; others plainly.
        const uint8_t* k = s + x * 4;
        unsigned cc = k[0], m = k[1], yy = k[2], kk = k[3];
        if (!c.saw_Adobe_marker) cc = 255 - cc, m = 255 - m, yy = 255 - yy, kk = 255 - kk;
        d[2] = static_cast<uint8_t>((cc * kk + 127) / 255);
        d[1] = static_cast<uint8_t>((m * kk + 127) / 255);
        d[0] = static_cast<uint8_t>((yy * kk + 127) / 255);
        break;
      }
      default: d[2] = s[x * 3], d[1] = s[x * 3 + 1], d[0] = s[x * 3 + 2];
    }
    d[3] = 255;
  }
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
    default: c.out_color_space = JCS_RGB;
  }
  jpeg_start_decompress(&c);
  if (!detail::SizeAllowed(c.output_width, c.output_height)) return false;
  job->row.resize(static_cast<size_t>(c.output_width) * c.output_components);
  job->picture = detail::NewPicture(static_cast<int>(c.output_width), static_cast<int>(c.output_height));
  while (c.output_scanline < c.output_height) {
    JSAMPROW rows[1] = {job->row.data()};
    JDIMENSION y = c.output_scanline;
    if (jpeg_read_scanlines(&c, rows, 1) != 1) return false;
    StoreRow(job, y);
  }
  // The end of the file does not matter once every row is there.
  return true;
}

}  // namespace

Picture DecodeJpeg(const uint8_t* data, size_t size) {
  if (!data || size < 2 || data[0] != 0xFF || data[1] != 0xD8) return Picture();
  auto job = std::make_unique<JpegJob>();
  job->data = data;
  job->size = size;
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = ErrorExit;
  job->err.output_message = OutputMessage;
  if (!Run(job.get())) return Picture();
  return std::move(job->picture);
}

}  // namespace zanvo

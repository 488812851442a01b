// JPEG through libjpeg. Errors longjmp back to Run, so everything Run touches after
// setjmp lives in the heap-held job and Run has no locals with destructors.
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <memory>
#include <new>

extern "C" {
#include <jpeglib.h>
}

#include "encode.h"

namespace zanvo {
namespace {

constexpr int kMaxJpegSide = 65500;  // libjpeg's JPEG_MAX_DIMENSION
constexpr size_t kChunk = 64 * 1024;

struct JpegJob {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  jpeg_destination_mgr dest{};
  std::jmp_buf jump{};
  bool created = false;
  std::vector<uint8_t> out;

  ~JpegJob() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

JpegJob* JobOf(j_common_ptr cinfo) { return static_cast<JpegJob*>(cinfo->client_data); }

void ErrorExit(j_common_ptr cinfo) { std::longjmp(JobOf(cinfo)->jump, 1); }
void OutputMessage(j_common_ptr) {}

// The output grows a chunk at a time; libjpeg writes into the spare end. No exception
// may cross libjpeg's C frames: a refused allocation jumps out like libjpeg's own errors.
void GiveSpace(JpegJob* job, size_t used) {
  bool grown = true;
  try {
    job->out.resize(used + kChunk);
  } catch (const std::bad_alloc&) { grown = false; }
  if (!grown) std::longjmp(job->jump, 1);
  job->dest.next_output_byte = job->out.data() + used;
  job->dest.free_in_buffer = kChunk;
}

void InitDestination(j_compress_ptr cinfo) { GiveSpace(JobOf(reinterpret_cast<j_common_ptr>(cinfo)), 0); }

// Called when the spare end is full: all of it was written.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  JpegJob* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  GiveSpace(job, job->out.size());
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  JpegJob* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  job->out.resize(job->out.size() - job->dest.free_in_buffer);
}

bool Run(JpegJob* job, const PixelsView& picture, int quality) {
  if (setjmp(job->jump)) return false;
  jpeg_compress_struct& c = job->cinfo;
  c.client_data = job;
  job->created = true;
  jpeg_create_compress(&c);
  job->dest.init_destination = InitDestination;
  job->dest.empty_output_buffer = EmptyOutputBuffer;
  job->dest.term_destination = TermDestination;
  c.dest = &job->dest;

  c.image_width = static_cast<JDIMENSION>(picture.width);
  c.image_height = static_cast<JDIMENSION>(picture.height);
  c.input_components = 4;
  c.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  for (int i = 0; i < c.num_components; ++i) {
    c.comp_info[i].h_samp_factor = 1;
    c.comp_info[i].v_samp_factor = 1;
  }
  c.optimize_coding = TRUE;  // smaller at no cost in quality
  jpeg_start_compress(&c, TRUE);
  const size_t stride = static_cast<size_t>(picture.width) * 4;
  while (c.next_scanline < c.image_height) {
    // libjpeg takes rows as non-const but only reads them.
    JSAMPROW row = const_cast<uint8_t*>(picture.bgra) + c.next_scanline * stride;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const PixelsView& picture, int quality) {
  if (!picture.bgra || picture.width < 1 || picture.height < 1 || picture.width > kMaxJpegSide ||
      picture.height > kMaxJpegSide)
    return {};
  auto job = std::make_unique<JpegJob>();
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = ErrorExit;
  job->err.output_message = OutputMessage;
  if (!Run(job.get(), picture, quality)) return {};
  return std::move(job->out);
}

}  // namespace zanvo

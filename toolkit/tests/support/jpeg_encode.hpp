/*
 * Compresses packed 8-bit RGB rows into a JPEG held in memory and returns its bytes, with the
 * coding variant picked by a small set of options. The pixel vector must hold w * h * 3 bytes.
 */
#pragma once
// JPEG files made on the spot for decoder tests, from packed RGB rows.
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ovk::testing {

struct JpegOptions {
  int quality = 90;
  bool progressive = false;
  bool arithmetic = false;
  bool optimize_coding = false;
};

inline std::vector<std::uint8_t> encode_jpeg(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& rgb,
                                             JpegOptions options = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; they would overwrite the
  // options below if they came later.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&c);
  c.arith_code = options.arithmetic ? TRUE : FALSE;
  c.optimize_coding = options.optimize_coding ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < h) {
    // Rows have no padding: with w = 4, row 2 starts at byte 2 * 4 * 3 = 24. The library's row
    // type is not const, hence the cast.
    auto* row = const_cast<JSAMPROW>(rgb.data() + std::size_t{c.next_scanline} * w * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

}  // namespace ovk::testing

/*
 * Makes icon files in memory: `paint` fills an RGBA image from a function, and the PNG, JPEG and
 * WebP encoders turn such an image into file bytes. The GIF encoder takes a palette and indices
 * instead, because that format stores indices. Each encoder sets up its own library state, copies
 * the result into a `Bytes` and frees what the library allocated, so calls share nothing.
 * `text_of` then gives the bytes as a string for a test to write to disk.
 */
#pragma once
// Tiny icon files made by the real encoders, so each test states its pixels instead of shipping binaries.
#include <gif_lib.h>
#include <jpeglib.h>
#include <spng.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ovk/image.hpp"

namespace halvoris::testing::icons {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// width × height pixels painted by `paint(x, y)`.
inline ovk::Image paint(std::uint32_t w, std::uint32_t h, const std::function<Rgba(std::uint32_t, std::uint32_t)>& f) {
  ovk::Image img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const Rgba c = f(x, y);
      // Rows are packed with no padding: in an image 20 wide, pixel (3, 2) starts at byte (2 * 20
      // + 3) * 4 = 172.
      std::memcpy(&img.rgba[(static_cast<std::size_t>(y) * w + x) * 4], c.data(), 4);
    }
  return img;
}

inline Bytes encode_png(const ovk::Image& img) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = img.width;
  ihdr.height = img.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  Bytes out;
  // SPNG_FMT_PNG means the pixels are already in the header's format, so the 8-bit RGBA set above
  // must match `img.rgba`. A failed encode leaves `out` empty.
  if (spng_encode_image(ctx, img.rgba.data(), img.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    std::size_t len = 0;
    int err = 0;
    auto* buf = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &len, &err));
    if (buf) out.assign(buf, buf + len);
    // Fetching the buffer passes its ownership to the caller; freeing the context would not
    // release it.
    std::free(buf);
  }
  spng_ctx_free(ctx);
  return out;
}

inline Bytes encode_jpeg(const ovk::Image& img) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error handler has to be in place before the compressor is created, since creation itself
  // can report errors.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  jpeg_mem_dest(&c, &buf, &len);
  c.image_width = img.width;
  c.image_height = img.height;
  c.input_components = 4;
  c.in_color_space = JCS_EXT_RGBA;
  // The defaults are derived from `in_color_space`, so that field is set first. JPEG has no alpha,
  // so the fourth byte of each pixel is dropped.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    auto* row = const_cast<JSAMPROW>(&img.rgba[static_cast<std::size_t>(c.next_scanline) * img.width * 4]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // `buf` and `len` are final only after jpeg_finish_compress, and the buffer stays the caller's
  // to free.
  Bytes out(buf, buf + len);
  jpeg_destroy_compress(&c);
  std::free(buf);
  return out;
}

inline Bytes encode_webp(const ovk::Image& img) {
  std::uint8_t* buf = nullptr;
  const std::size_t len = WebPEncodeLosslessRGBA(img.rgba.data(), static_cast<int>(img.width),
                                                 static_cast<int>(img.height), static_cast<int>(img.width * 4), &buf);
  Bytes out(buf, buf + len);
  WebPFree(buf);
  return out;
}

// A GIF of palette indices; `transparent` is the index drawn as nothing (-1 for none).
inline Bytes encode_gif(std::uint32_t w, std::uint32_t h, const std::vector<Rgba>& palette,
                        const std::vector<std::uint8_t>& indices, int transparent) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out,
                              [](GifFileType* g, const GifByteType* data, int len) {
                                // `UserData` is the `&out` given to EGifOpen. Returning fewer
                                // bytes than `len` would count as a write error.
                                auto* o = static_cast<Bytes*>(g->UserData);
                                o->insert(o->end(), data, data + len);
                                return len;
                              },
                              &err);
  // The palette may hold at most 256 colours; unused entries stay black. Its alpha is ignored, as
  // only `transparent` makes pixels clear.
  std::vector<GifColorType> colours(256);
  for (std::size_t i = 0; i < palette.size(); ++i) colours[i] = {palette[i][0], palette[i][1], palette[i][2]};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, static_cast<int>(w), static_cast<int>(h), 8, 0, map);
  // The control block applies to the image that follows, so it goes before the image descriptor.
  if (transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  }
  EGifPutImageDesc(gif, 0, 0, static_cast<int>(w), static_cast<int>(h), false, nullptr);
  std::vector<GifPixelType> row(w);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) row[x] = indices[static_cast<std::size_t>(y) * w + x];
    EGifPutLine(gif, row.data(), static_cast<int>(w));
  }
  // Closing writes the trailer through the callback, so `out` is complete only after this.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

inline std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace halvoris::testing::icons

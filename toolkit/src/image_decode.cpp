#include "ovk/image_decode.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>
#include <spng.h>
#include <webp/decode.h>

#include <fmt/format.h>

#include "platform/pixel_memory.hpp"
#include "theme/read_file.hpp"

namespace ovk::image_decode {
namespace {

std::unexpected<ImageError> fail(std::string message) {
  return std::unexpected(ImageError{std::move(message)});
}

std::unexpected<ImageError> too_large(std::uint64_t w, std::uint64_t h) {
  return fail(fmt::format("image of {}x{} pixels is too large", w, h));
}

struct SpngDeleter {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// Deflate turns a byte of input into at most 1032 bytes of output (258-byte matches of a few bits each),
// so the compressed stream of a PNG is at least its unfiltered pixel bytes over that ratio; the whole file
// stands in for the stream, which only loosens the bound.
bool png_data_can_hold(std::size_t file_bytes, const spng_ihdr& ihdr) {
  constexpr std::uint64_t kDeflateMaxRatio = 1032;
  std::uint64_t channels = 1;
  switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
      channels = 3;
      break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      channels = 2;
      break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      channels = 4;
      break;
    default:
      break;
  }
  const std::uint64_t row_bits = std::uint64_t{ihdr.width} * channels * ihdr.bit_depth;
  const std::uint64_t pixel_bytes = row_bits / 8 * ihdr.height;
  return std::uint64_t{file_bytes} * kDeflateMaxRatio >= pixel_bytes;
}

std::expected<Image, ImageError> decode_png(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(0));
  if (!ctx) return fail("png: out of memory");
  // Chunk limits keep a hostile file from making the decoder allocate large ancillary data.
  spng_set_chunk_limits(ctx.get(), 16u << 20, 16u << 20);
  if (int e = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()))
    return fail(fmt::format("png: {}", spng_strerror(e)));
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr)) return fail(fmt::format("png: {}", spng_strerror(e)));
  if (!dimensions_allowed(ihdr.width, ihdr.height)) return too_large(ihdr.width, ihdr.height);
  // A tiny file may declare a huge image: refuse one whose compressed data cannot hold its pixels before
  // the output buffer is allocated and zero-filled.
  if (!png_data_can_hold(bytes.size(), ihdr))
    return fail(fmt::format("png: {} bytes cannot hold {}x{} pixels", bytes.size(), ihdr.width, ihdr.height));
  std::size_t size = 0;
  if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size))
    return fail(fmt::format("png: {}", spng_strerror(e)));
  Image img{ihdr.width, ihdr.height, platform::make_pixels(size)};
  if (int e = spng_decode_image(ctx.get(), img.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
    return fail(fmt::format("png: {}", spng_strerror(e)));
  return img;
}

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool scans_pending = false;  // while set, running out of data ends the decoding
};

void jpeg_error_exit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings stay quiet, except running out of data while a multi-scan image is still being read: libjpeg
// would go on with what it has to the declared size, so a truncated file ends here like a truncated PNG.
void jpeg_emit_message(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF && err->scans_pending) jpeg_error_exit(cinfo);
}

// Every block of every component carries at least its DC difference, and a Huffman code is at least one
// bit, so Huffman-coded data shorter than one bit per block cannot hold the image. The whole file stands
// in for the entropy-coded data, which only loosens the bound. Arithmetic coding can go far below a bit
// per block, so it has no such floor.
bool jpeg_data_can_hold(std::size_t file_bytes, const jpeg_decompress_struct& cinfo) {
  if (cinfo.arith_code) return true;
  int max_h = 1, max_v = 1;
  for (int i = 0; i < cinfo.num_components; ++i) {
    max_h = std::max(max_h, cinfo.comp_info[i].h_samp_factor);
    max_v = std::max(max_v, cinfo.comp_info[i].v_samp_factor);
  }
  std::uint64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const auto& c = cinfo.comp_info[i];
    const std::uint64_t across = (std::uint64_t{cinfo.image_width} * c.h_samp_factor + 8u * max_h - 1) /
                                 (8u * max_h);
    const std::uint64_t down = (std::uint64_t{cinfo.image_height} * c.v_samp_factor + 8u * max_v - 1) /
                               (8u * max_v);
    blocks += across * down;
  }
  return std::uint64_t{file_bytes} * 8 >= blocks;
}

// A single-scan Huffman image is decoded as rows are asked for. Its entropy decoder stops at the first
// marker that is not a restart (the end marker, or the one made up where the data ends) and fills the
// rest with zeros; reaching it well before the last rows means the data cannot hold the declared height.
// The decoder may be ahead of the output by two rows of blocks (the upsampler looks one row down) plus
// what its 64-bit buffer holds, at least a bit per block. Arithmetic data legitimately ends early (its
// last bytes may stand for many rows), so it is not judged here.
bool jpeg_data_ran_out(const jpeg_decompress_struct& cinfo) {
  if (cinfo.arith_code) return false;
  const int marker = cinfo.unread_marker;
  if (marker == 0 || (marker >= 0xd0 && marker <= 0xd7)) return false;
  std::uint64_t blocks_per_row = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const auto& c = cinfo.comp_info[i];
    const std::uint64_t across = (std::uint64_t{cinfo.image_width} * c.h_samp_factor +
                                  8u * cinfo.max_h_samp_factor - 1) /
                                 (8u * cinfo.max_h_samp_factor);
    blocks_per_row += across * c.v_samp_factor;
  }
  const std::uint64_t rows_ahead = 2 + (64 + blocks_per_row - 1) / blocks_per_row;
  const std::uint64_t lookahead = rows_ahead * cinfo.max_v_samp_factor * DCTSIZE;
  return cinfo.output_scanline + lookahead < cinfo.output_height;
}

struct JpegOutcome {
  std::uint64_t bad_w = 0, bad_h = 0;  // set when the declared size is over the limit
  bool short_data = false;             // set when the data cannot hold the declared size
};

// Kept free of C++ objects with destructors between setjmp and the longjmp that may land here.
bool jpeg_decode_into(std::span<const std::uint8_t> bytes, JpegErrorManager& err,
                      jpeg_decompress_struct& cinfo, Image& img, JpegOutcome& out) {
  if (setjmp(err.jump)) return false;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!dimensions_allowed(cinfo.image_width, cinfo.image_height)) {
    out.bad_w = cinfo.image_width;
    out.bad_h = cinfo.image_height;
    return false;
  }
  if (!jpeg_data_can_hold(bytes.size(), cinfo)) {
    out.short_data = true;
    return false;
  }
  cinfo.out_color_space = JCS_EXT_RGBA;
  err.scans_pending = jpeg_has_multiple_scans(&cinfo);
  jpeg_start_decompress(&cinfo);
  err.scans_pending = false;
  img.width = cinfo.output_width;
  img.height = cinfo.output_height;
  const std::size_t row_bytes = static_cast<std::size_t>(img.width) * 4;
  // Huffman data has passed the bound above, so the whole buffer is made at once; arithmetic data grows
  // it as rows arrive, so data that runs out early never costs the full size.
  if (!cinfo.arith_code) platform::reserve_pixels(img.rgba, row_bytes * img.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    img.rgba.resize(row_bytes * (cinfo.output_scanline + 1));
    JSAMPROW row = img.rgba.data() + static_cast<std::size_t>(cinfo.output_scanline) * row_bytes;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (!jpeg_has_multiple_scans(&cinfo) && jpeg_data_ran_out(cinfo)) {
      out.short_data = true;
      return false;
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

std::expected<Image, ImageError> decode_jpeg(std::span<const std::uint8_t> bytes) {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = jpeg_error_exit;
  err.base.emit_message = jpeg_emit_message;
  jpeg_create_decompress(&cinfo);
  struct Destroy {
    jpeg_decompress_struct* c;
    ~Destroy() { jpeg_destroy_decompress(c); }
  } destroy{&cinfo};
  // libjpeg's own buffers (a progressive image keeps every coefficient) stay within what an allowed
  // image needs: two bytes per coefficient, up to four components.
  cinfo.mem->max_memory_to_use = static_cast<long>(kMaxPixelBytes * 2);
  Image img;
  JpegOutcome out;
  if (!jpeg_decode_into(bytes, err, cinfo, img, out)) {
    if (out.bad_w || out.bad_h) return too_large(out.bad_w, out.bad_h);
    if (out.short_data)
      return fail(fmt::format("jpeg: {} bytes cannot hold {}x{} pixels", bytes.size(), cinfo.image_width,
                              cinfo.image_height));
    return fail(fmt::format("jpeg: {}", err.message));
  }
  return img;
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

// The chunk holding the picture ("VP8 " or "VP8L") as it stands in the file: in a RIFF container its
// payload, which must be present in full; a bare bitstream is the whole input.
struct WebpBitstream {
  std::span<const std::uint8_t> data;
  bool lossless = false;
};

std::expected<WebpBitstream, std::string> webp_bitstream(std::span<const std::uint8_t> bytes) {
  const auto tag = [&](std::size_t at, const char* t) {
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, t, 4) == 0;
  };
  if (!tag(0, "RIFF")) {
    // libwebp also takes a bare bitstream; a VP8L one starts with its signature byte.
    return WebpBitstream{bytes, !bytes.empty() && bytes[0] == 0x2f};
  }
  if (bytes.size() < 12 || !tag(8, "WEBP")) return std::unexpected("not a WebP image");
  const std::uint64_t riff_end = std::uint64_t{le32(bytes, 4)} + 8;
  if (riff_end > bytes.size())
    return std::unexpected(fmt::format("file is cut short ({} of {} bytes)", bytes.size(), riff_end));
  std::size_t at = 12;
  while (at + 8 <= riff_end) {
    const std::uint64_t size = le32(bytes, at + 4);
    const std::uint64_t end = at + 8 + size;
    if (end > riff_end) return std::unexpected("a chunk runs past the end of the file");
    if (tag(at, "VP8 ") || tag(at, "VP8L"))
      return WebpBitstream{bytes.subspan(at + 8, size), tag(at, "VP8L")};
    at = static_cast<std::size_t>(end + (size & 1));
  }
  return std::unexpected("no image data");
}

// A lossy WebP is one VP8 key frame, whose macroblock modes are coded with fixed probabilities: each
// 16×16 macroblock costs over two bits (luma mode at least 1.2, chroma mode at least 0.85), so data under
// a bit per macroblock cannot hold the image.
bool webp_lossy_data_can_hold(std::size_t data_bytes, int w, int h) {
  const std::uint64_t macroblocks =
      ((static_cast<std::uint64_t>(w) + 15) / 16) * ((static_cast<std::uint64_t>(h) + 15) / 16);
  return std::uint64_t{data_bytes} * 8 >= macroblocks;
}

// Lossless data has no such floor (a one-symbol code costs no bits), so a file far smaller than its
// pixels is first decoded down to a single pixel: that needs no buffer of the image's size and stops
// where the data runs out.
bool webp_lossless_dry_run(std::span<const std::uint8_t> bytes) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  config.options.use_scaling = 1;
  config.options.scaled_width = 1;
  config.options.scaled_height = 1;
  config.output.colorspace = MODE_RGBA;
  const bool ok = WebPDecode(bytes.data(), bytes.size(), &config) == VP8_STATUS_OK;
  WebPFreeDecBuffer(&config.output);
  return ok;
}

std::expected<Image, ImageError> decode_webp(std::span<const std::uint8_t> bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
    return fail("webp: not a WebP image");
  const int w = features.width, h = features.height;
  if (!dimensions_allowed(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)))
    return too_large(w, h);
  if (features.has_animation) return fail("webp: animated images are not supported");
  auto stream = webp_bitstream(bytes);
  if (!stream) return fail("webp: " + stream.error());
  const auto cannot_hold = [&] {
    return fail(fmt::format("webp: {} bytes cannot hold {}x{} pixels", bytes.size(), w, h));
  };
  const std::uint64_t pixel_bytes = static_cast<std::uint64_t>(w) * h * 4;
  if (stream->lossless) {
    // The same ratio the PNG bound allows for deflate: a real lossless picture never comes near it.
    constexpr std::uint64_t kDryRunRatio = 1032;
    if (std::uint64_t{bytes.size()} * kDryRunRatio < pixel_bytes && !webp_lossless_dry_run(bytes))
      return cannot_hold();
  } else if (!webp_lossy_data_can_hold(stream->data.size(), w, h)) {
    return cannot_hold();
  }
  Image img{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
            platform::make_pixels(static_cast<std::size_t>(pixel_bytes))};
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), img.rgba.data(), img.rgba.size(), w * 4))
    return fail("webp: decoding failed");
  return img;
}

}  // namespace

bool dimensions_allowed(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return false;
  if (width > kMaxPixelBytes || height > kMaxPixelBytes) return false;
  return width * height * 4 <= kMaxPixelBytes;
}

std::optional<Format> format_for_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (auto& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (ext == ".png") return Format::Png;
  if (ext == ".jpg" || ext == ".jpeg") return Format::Jpeg;
  if (ext == ".webp") return Format::Webp;
  return std::nullopt;
}

std::expected<Image, ImageError> decode(std::span<const std::uint8_t> bytes, Format format) {
  switch (format) {
    case Format::Png:
      return decode_png(bytes);
    case Format::Jpeg:
      return decode_jpeg(bytes);
    case Format::Webp:
      return decode_webp(bytes);
  }
  return fail("unknown format");
}

std::expected<Image, ImageError> decode_file(const std::filesystem::path& path) {
  auto format = format_for_extension(path);
  if (!format) return fail(fmt::format("unsupported image format `{}`", path.extension().string()));
  auto bytes = theme::detail::read_file(path, theme::detail::kImageMaxBytes);
  if (!bytes) return fail(std::move(bytes.error()));
  return decode(*bytes, *format);
}

}  // namespace ovk::image_decode

#include "ovk/image_decode.hpp"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <spng.h>
#include <webp/decode.h>

#include <fmt/format.h>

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
  Image img{ihdr.width, ihdr.height, std::vector<std::uint8_t>(size)};
  if (int e = spng_decode_image(ctx.get(), img.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
    return fail(fmt::format("png: {}", spng_strerror(e)));
  return img;
}

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpeg_error_exit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void jpeg_silence(j_common_ptr, int) {}

// Kept free of C++ objects with destructors between setjmp and the longjmp that may land here.
bool jpeg_decode_into(std::span<const std::uint8_t> bytes, JpegErrorManager& err,
                      jpeg_decompress_struct& cinfo, Image& img, std::uint64_t& bad_w, std::uint64_t& bad_h) {
  if (setjmp(err.jump)) return false;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!dimensions_allowed(cinfo.image_width, cinfo.image_height)) {
    bad_w = cinfo.image_width;
    bad_h = cinfo.image_height;
    return false;
  }
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  img.width = cinfo.output_width;
  img.height = cinfo.output_height;
  img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = img.rgba.data() + static_cast<std::size_t>(cinfo.output_scanline) * img.width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

std::expected<Image, ImageError> decode_jpeg(std::span<const std::uint8_t> bytes) {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = jpeg_error_exit;
  err.base.emit_message = jpeg_silence;
  jpeg_create_decompress(&cinfo);
  struct Destroy {
    jpeg_decompress_struct* c;
    ~Destroy() { jpeg_destroy_decompress(c); }
  } destroy{&cinfo};
  Image img;
  std::uint64_t bad_w = 0, bad_h = 0;
  if (!jpeg_decode_into(bytes, err, cinfo, img, bad_w, bad_h)) {
    if (bad_w || bad_h) return too_large(bad_w, bad_h);
    return fail(fmt::format("jpeg: {}", err.message));
  }
  return img;
}

std::expected<Image, ImageError> decode_webp(std::span<const std::uint8_t> bytes) {
  int w = 0, h = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return fail("webp: not a WebP image");
  if (!dimensions_allowed(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)))
    return too_large(w, h);
  Image img{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
            std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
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

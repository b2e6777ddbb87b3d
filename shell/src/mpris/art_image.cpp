// Decoding album art and fitting it to 512: format sniffing, the GIF reader (the toolkit's decoder
// knows PNG, JPEG and WebP) and an area-averaging resize that works both ways.
#include <gif_lib.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "mpris/art.hpp"
#include "ovk/image_decode.hpp"

namespace halvoris::mpris::art {
namespace {

using ovk::Image;

// The length test comes first, so the comparison stays inside the buffer however short the input
// is. A non-zero `at` serves formats whose second tag sits further in, such as "WEBP" at byte 8 of
// a RIFF file.
bool starts(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at = 0) {
  if (b.size() < at + magic.size()) return false;
  return std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

// Art never needs more than this many source pixels; a few bytes claiming more are refused before
// anything is allocated for them.
constexpr std::uint64_t kMaxArtPixels = 4096ull * 4096;

// Neither reader checks bounds: the caller must have made sure of two bytes from `at` for be16 and
// four for be32. The bytes 0x01 0x2C give 1 * 256 + 44 = 300.
std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }

// The JPEG frame size from its first start-of-frame marker.
std::optional<std::pair<std::uint32_t, std::uint32_t>> jpeg_size(std::span<const std::uint8_t> b) {
  // Scanning begins behind the two-byte start-of-image marker, which decode_art has already
  // matched. Each turn needs four bytes, the marker and a length.
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = b[at + 1];
    // Any number of 0xFF fill bytes may stand before a marker code. Stepping one byte keeps the
    // last of them as the marker's own prefix.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // These markers stand alone, with no length after them. Reading one would take the next marker
    // for a length and lose the chain.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const std::uint32_t len = be16(b, at + 2);
    // Three codes inside the range are not frame headers: C4 holds Huffman tables, C8 is reserved
    // and CC holds arithmetic-coding conditions.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      // Behind the marker and length come one precision byte, then the height at +5 and the width
      // at +7, so nine bytes must be there. The pair swaps them into width, height.
      if (at + 9 > b.size()) return std::nullopt;
      return std::pair{be16(b, at + 7), be16(b, at + 5)};
    }
    // The length counts its own two bytes but not the marker's. A segment at 2 with length 16 is
    // followed by the next marker at 20.
    at += 2 + len;
  }
  return std::nullopt;
}

// Width and height as the encoded image states them; none when the header cannot tell.
std::optional<std::pair<std::uint32_t, std::uint32_t>> stated_size(std::span<const std::uint8_t> b, char kind) {
  switch (kind) {
    case 'p':
      // The signature takes 8 bytes and the first chunk's length and type 8 more, which puts the
      // width at 16 and the height at 20.
      if (b.size() >= 24) return std::pair{be32(b, 16), be32(b, 20)};
      return std::nullopt;
    case 'j':
      return jpeg_size(b);
    case 'w': {
      int w = 0, h = 0;
      if (WebPGetInfo(b.data(), b.size(), &w, &h)) return std::pair{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
      return std::nullopt;
    }
    case 'g':
      // A GIF stores its logical screen size low byte first, right behind the six-byte signature:
      // 0x2C 0x01 is 300.
      if (b.size() >= 10) return std::pair{b[6] | (b[7] << 8u), b[8] | (b[9] << 8u)};
      return std::nullopt;
  }
  return std::nullopt;
}

// Read position over the encoded bytes, which it does not own. `pos` never passes the end, so the
// subtraction in gif_input cannot wrap.
struct GifReader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

// The library's read callback. It hands out at most what is left and returns that count, so a
// truncated file shows up as a short read, finally 0, and the library turns it into an error.
int gif_input(GifFileType* gif, GifByteType* out, int len) {
  auto* r = static_cast<GifReader*>(gif->UserData);
  auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(len, 0)), r->bytes.size() - r->pos);
  std::memcpy(out, r->bytes.data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// Lets unique_ptr close the handle on every return path of decode_gif; the close error has no one
// to go to and is dropped.
struct GifCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};

// The first frame, drawn over a transparent canvas of the logical screen's size.
std::expected<Image, std::string> decode_gif(std::span<const std::uint8_t> bytes) {
  // Declared before `gif` so that it outlives the handle, which keeps a pointer to it as UserData.
  GifReader reader{bytes};
  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, gif_input, &err));
  // GifErrorString gives null for a code it does not know, and a string cannot be built from that,
  // hence the fallback word.
  auto fail = [&](int code) { return std::unexpected(std::string("gif: ") + (GifErrorString(code) ?: "error")); };
  if (!gif) return fail(err);
  // The library holds the sizes as int; negative ones become 0 before the cast, where they would
  // turn into huge unsigned values.
  const auto sw = static_cast<std::uint64_t>(std::max(gif->SWidth, 0));
  const auto sh = static_cast<std::uint64_t>(std::max(gif->SHeight, 0));
  if (!ovk::image_decode::dimensions_allowed(sw, sh))
    return std::unexpected("image of " + std::to_string(sw) + "x" + std::to_string(sh) + " pixels is too large");

  // No palette index is negative, so -1 matches no pixel until a graphics control extension names
  // a transparent one.
  int transparent = -1;
  while (true) {
    GifRecordType type{};
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return fail(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) return std::unexpected(std::string("gif: no image"));
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return fail(gif->Error);
      // ext[0] is the block's byte count, the lowest bit of ext[1] says whether there is a
      // transparent index, and ext[4] holds it. The count is tested before the later bytes are
      // read.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
      // An extension is a chain of sub-blocks ending in a null pointer. All must be read off, or
      // the next record type would be taken from the middle of the chain.
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return fail(gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return fail(gif->Error);
    const GifImageDesc& d = gif->Image;
    // A frame's own palette wins over the global one; with neither, the indices have no colours
    // and the image is refused.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0)
      return std::unexpected(std::string("gif: bad image"));
    Image img{static_cast<std::uint32_t>(sw), static_cast<std::uint32_t>(sh),
              std::vector<std::uint8_t>(static_cast<std::size_t>(sw * sh * 4), 0)};
    std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
    std::vector<int> rows;
    // An interlaced frame sends its rows in four passes. With a height of 10 they arrive as 0, 8,
    // then 4, then 2, 6, then 1, 3, 5, 7, 9; `rows` maps arrival order to the row's place.
    if (d.Interlace) {
      for (int start : {0, 4, 2, 1})
        for (int y = start; y < d.Height; y += (start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2))
          rows.push_back(y);
    } else {
      for (int y = 0; y < d.Height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
      // The row is read even when it falls outside the canvas, because the stream only moves on by
      // reading. The clipping comes after.
      if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) return fail(gif->Error);
      const long ty = static_cast<long>(d.Top) + y;
      if (ty < 0 || ty >= static_cast<long>(sh)) continue;
      for (int x = 0; x < d.Width; ++x) {
        const long tx = static_cast<long>(d.Left) + x;
        if (tx < 0 || tx >= static_cast<long>(sw)) continue;
        int index = line[static_cast<std::size_t>(x)];
        // Transparent pixels and indices beyond the palette leave the canvas pixel as it was,
        // fully transparent.
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        auto* px = img.rgba.data() + (static_cast<std::size_t>(ty) * sw + static_cast<std::size_t>(tx)) * 4;
        px[0] = c.Red;
        px[1] = c.Green;
        px[2] = c.Blue;
        px[3] = 255;
      }
    }
    return img;
  }
}

// Output index i covers source [i * scale, (i + 1) * scale): each source pixel weighs by its overlap.
struct Tap {
  std::uint32_t index;
  float weight;
};
// Works for shrinking and enlarging alike; both sizes must be non-zero. From 3 to 2 the scale is
// 1.5: output 0 covers [0, 1.5), overlaps pixel 0 by 1 and pixel 1 by 0.5, and gets the weights
// 2/3 and 1/3. From 2 to 4 each output lies within one source pixel and copies it with weight 1.
std::vector<std::vector<Tap>> taps(std::uint32_t from, std::uint32_t to) {
  std::vector<std::vector<Tap>> out(to);
  const double scale = static_cast<double>(from) / to;
  for (std::uint32_t i = 0; i < to; ++i) {
    double a = i * scale, b = (i + 1) * scale;
    auto first = static_cast<std::uint32_t>(std::floor(a));
    // `last` is inclusive, and the cap keeps it on a real pixel should rounding push the end of
    // the final range past `from`.
    auto last = std::min<std::uint32_t>(from - 1, static_cast<std::uint32_t>(std::ceil(b)) - 1);
    double total = 0;
    for (std::uint32_t s = first; s <= last; ++s) {
      double w = std::min<double>(b, s + 1) - std::max<double>(a, s);
      if (w <= 0) continue;
      out[i].push_back({s, static_cast<float>(w)});
      total += w;
    }
    // Dividing by the sum makes the weights add up to 1, so an even area keeps its brightness at
    // any scale.
    for (auto& t : out[i]) t.weight = static_cast<float>(t.weight / total);
  }
  return out;
}

// Averages with premultiplied alpha, so transparent pixels lend no colour to their neighbours.
Image resize(const Image& src, std::uint32_t w, std::uint32_t h) {
  // Both passes would only copy here. The early return also keeps the colours of fully transparent
  // pixels, which the averaging drops.
  if (src.width == w && src.height == h) return src;
  auto tx = taps(src.width, w);
  auto ty = taps(src.height, h);
  // Rows are resized first, into an image of the new width and old height, then columns. Floats
  // carry the unrounded sums between the passes, so rounding happens once, at the end.
  std::vector<float> mid(static_cast<std::size_t>(w) * src.height * 4);
  for (std::uint32_t y = 0; y < src.height; ++y) {
    const auto* row = src.rgba.data() + static_cast<std::size_t>(y) * src.width * 4;
    for (std::uint32_t x = 0; x < w; ++x) {
      float acc[4] = {};
      for (const auto& t : tx[x]) {
        const auto* p = row + static_cast<std::size_t>(t.index) * 4;
        // Alpha times weight is the pixel's share in the colour sum. An opaque red beside a clear
        // pixel, half weight each, sums to alpha 127.5 and red 255 * 127.5; the division at the
        // end gives back red 255, with alpha 128.
        float a = p[3] * t.weight;
        acc[0] += p[0] * a;
        acc[1] += p[1] * a;
        acc[2] += p[2] * a;
        acc[3] += a;
      }
      std::memcpy(&mid[(static_cast<std::size_t>(y) * w + x) * 4], acc, sizeof acc);
    }
  }
  Image out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      float acc[4] = {};
      for (const auto& t : ty[y]) {
        const float* p = &mid[(static_cast<std::size_t>(t.index) * w + x) * 4];
        for (int k = 0; k < 4; ++k) acc[k] += p[k] * t.weight;
      }
      auto* o = out.rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      // With no alpha there is nothing to divide by; the pixel keeps the zeros it was created
      // with.
      if (acc[3] <= 0) continue;
      for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[k] / acc[3]), 0L, 255L));
      o[3] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[3]), 0L, 255L));
    }
  }
  return out;
}

}  // namespace

// The smaller ratio makes the longer side kArtSide and keeps the proportions, enlarging small
// images too. With a side of 512, 1000x500 becomes 512x256. Very thin images would round to 0, so
// 1 is the least. Neither argument may be 0.
std::pair<std::uint32_t, std::uint32_t> fit_size(std::uint32_t w, std::uint32_t h) {
  const double ratio = std::min(static_cast<double>(kArtSide) / w, static_cast<double>(kArtSide) / h);
  auto side = [&](std::uint32_t v) {
    return static_cast<std::uint32_t>(std::max(1.0, std::round(v * ratio)));
  };
  return {side(w), side(h)};
}

// The leading bytes alone choose the decoder. The stated size is checked before any pixels are
// decoded; when the header does not give one, the decoder decides. Every failure, an unknown
// format included, comes back as text starting with "decode: ".
std::expected<MprisArt, std::string> decode_art(std::span<const std::uint8_t> bytes) {
  namespace dec = ovk::image_decode;
  std::expected<Image, std::string> image = std::unexpected(std::string("unknown image format"));
  char kind = 0;
  if (starts(bytes, "\x89PNG\r\n\x1a\n"))
    kind = 'p';
  else if (starts(bytes, "\xff\xd8\xff"))
    kind = 'j';
  else if (starts(bytes, "RIFF") && starts(bytes, "WEBP", 8))
    kind = 'w';
  else if (starts(bytes, "GIF87a") || starts(bytes, "GIF89a"))
    kind = 'g';
  if (auto size = stated_size(bytes, kind)) {
    // Two 32-bit factors cannot overflow a 64-bit product, so a huge claim cannot wrap round to a
    // small one.
    const std::uint64_t pixels = std::uint64_t{size->first} * size->second;
    if (pixels > kMaxArtPixels)
      return std::unexpected("decode: image of " + std::to_string(size->first) + "x" + std::to_string(size->second) +
                             " pixels is too large");
  }
  auto from = [](std::expected<Image, dec::ImageError> r) -> std::expected<Image, std::string> {
    if (!r) return std::unexpected(r.error().message);
    return std::move(*r);
  };
  if (kind == 'p')
    image = from(dec::decode(bytes, dec::Format::Png));
  else if (kind == 'j')
    image = from(dec::decode(bytes, dec::Format::Jpeg));
  else if (kind == 'w')
    image = from(dec::decode(bytes, dec::Format::Webp));
  else if (kind == 'g')
    image = decode_gif(bytes);
  if (!image) return std::unexpected("decode: " + image.error());
  // Keeps zero out of the divisions in fit_size and taps.
  if (image->width == 0 || image->height == 0) return std::unexpected(std::string("decode: empty image"));
  auto [w, h] = fit_size(image->width, image->height);
  auto pixels = std::make_shared<const Image>(resize(*image, w, h));
  return MprisArt{w, h, std::move(pixels)};
}

}  // namespace halvoris::mpris::art

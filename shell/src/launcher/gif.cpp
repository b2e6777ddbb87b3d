/*
 * Decodes the first image of an in-memory GIF with giflib and paints it on a transparent canvas
 * the size of the logical screen. giflib pulls the bytes through a callback that advances a cursor
 * over the caller's span. Records are read strictly in order until an image descriptor appears,
 * with the transparent colour index picked up on the way. An error from a record, extension or
 * line read yields no image, never a partial one.
 */
#include "launcher/gif.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "launcher/icon_limits.hpp"

namespace halvoris::launcher::icon_cache {
namespace {

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int read_from_memory(GifFileType* gif, GifByteType* out, int len) {
  auto* r = static_cast<Reader*>(gif->UserData);
  if (len <= 0) return 0;
  // at never passes the end of the span, so the subtraction cannot wrap. At the end of the data
  // the count falls short of len, which giflib takes as a read error.
  const std::size_t n = std::min(static_cast<std::size_t>(len), r->bytes.size() - r->at);
  std::memcpy(out, r->bytes.data() + r->at, n);
  r->at += n;
  return static_cast<int>(n);
}

struct GifClose {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};

}  // namespace

std::optional<ovk::Image> decode_gif_first_frame(std::span<const std::uint8_t> bytes) {
  Reader reader{bytes};
  int err = 0;
  // giflib keeps the pointer to reader, so reader is declared first and outlives the handle.
  std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&reader, read_from_memory, &err));
  if (!gif) return std::nullopt;

  // Pixel indices are never negative, so -1 means no colour is transparent.
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return std::nullopt;
    if (type == TERMINATE_RECORD_TYPE) return std::nullopt;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return std::nullopt;
      // The graphics control block before the first image says which index is transparent.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        // The first byte of the block is its length and the fields follow it, hence ext + 1.
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The remaining sub-blocks have to be consumed up to the null that ends them, or the next
      // record read would start in the middle of the extension.
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return std::nullopt;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0) return std::nullopt;
    std::uint64_t screen_w = gif->SWidth > 0 ? static_cast<std::uint64_t>(gif->SWidth) : 0;
    std::uint64_t screen_h = gif->SHeight > 0 ? static_cast<std::uint64_t>(gif->SHeight) : 0;
    // Without a usable screen size the canvas is made just large enough for the frame: Left 2 and
    // Width 16 give 18.
    if (screen_w == 0 || screen_h == 0) {
      screen_w = static_cast<std::uint64_t>(d.Left) + static_cast<std::uint64_t>(d.Width);
      screen_h = static_cast<std::uint64_t>(d.Top) + static_cast<std::uint64_t>(d.Height);
    }
    // Screen and frame are checked separately because each sizes its own buffer, and a frame may
    // be larger than the screen.
    if (!icon_dimensions_allowed(screen_w, screen_h) ||
        !icon_dimensions_allowed(static_cast<std::uint64_t>(d.Width), static_cast<std::uint64_t>(d.Height)))
      return std::nullopt;
    // A frame's own colour table takes precedence over the global one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return std::nullopt;

    const auto fw = static_cast<std::size_t>(d.Width);
    const auto fh = static_cast<std::size_t>(d.Height);
    std::vector<GifPixelType> indices(fw * fh);
    // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9.
    if (d.Interlace) {
      static constexpr int kStart[] = {0, 4, 2, 1};
      static constexpr int kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (std::size_t y = kStart[pass]; y < fh; y += kStep[pass])
          if (DGifGetLine(gif.get(), &indices[y * fw], d.Width) == GIF_ERROR) return std::nullopt;
    } else {
      for (std::size_t y = 0; y < fh; ++y)
        if (DGifGetLine(gif.get(), &indices[y * fw], d.Width) == GIF_ERROR) return std::nullopt;
    }

    ovk::Image img{static_cast<std::uint32_t>(screen_w), static_cast<std::uint32_t>(screen_h), {}};
    img.rgba.assign(static_cast<std::size_t>(screen_w * screen_h * 4), 0);
    for (std::size_t y = 0; y < fh; ++y) {
      const std::size_t sy = static_cast<std::size_t>(d.Top) + y;
      // Parts of the frame that lie outside the screen are clipped.
      if (sy >= screen_h) break;
      for (std::size_t x = 0; x < fw; ++x) {
        const std::size_t sx = static_cast<std::size_t>(d.Left) + x;
        if (sx >= screen_w) break;
        const int index = indices[y * fw + x];
        // Skipped pixels keep the zeroed canvas value. The second test also keeps an index beyond
        // the colour table from reading past its end.
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        std::uint8_t* p = &img.rgba[(sy * screen_w + sx) * 4];
        p[0] = c.Red;
        p[1] = c.Green;
        p[2] = c.Blue;
        p[3] = 255;
      }
    }
    return img;
  }
}

}  // namespace halvoris::launcher::icon_cache

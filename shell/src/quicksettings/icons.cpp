/*
 * Holds the panel's drawings as SVG text and turns them into images in two stages. A set of plain
 * rasters is made first by render_icons; icon then makes a coloured copy of one raster on demand
 * and keeps it in the set's cache. That cache sits behind a shared pointer, so copies of a set
 * read, fill and empty the same map. Nothing here locks it, so a set and its copies have to be
 * used from one thread at a time.
 */
#include "quicksettings/icons.hpp"

#include <string>

#include "ovk/theme/assets.hpp"

namespace halvoris::quicksettings::icons {

namespace {

// Simple single-colour masks; only the alpha of each drawing is used, the colour comes at use.
constexpr std::array<std::string_view, kQsIconCount> kSvg = {
    // Header: four rounded squares.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 26.884 26.2"><g fill="#000"><rect x="1" y="1" width="11" height="11" rx="3"/><rect x="14.884" y="1" width="11" height="11" rx="3"/><rect x="1" y="14.2" width="11" height="11" rx="3"/><rect x="14.884" y="14.2" width="11" height="11" rx="3"/></g></svg>)svg",
    // Power.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25.43 25"><g fill="#000"><rect x="11.5" y="0" width="2.43" height="11" rx="1.2"/><path d="M6.2 4.1a1.2 1.2 0 0 1 1.7 1.7A8.6 8.6 0 1 0 17.5 5.8a1.2 1.2 0 0 1 1.7-1.7A11 11 0 1 1 6.2 4.1z"/></g></svg>)svg",
    // Wifi.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24.977 21.64"><g fill="#000"><path d="M12.49 21.64l-4.2-4.9a6.3 6.3 0 0 1 8.4 0z"/><path d="M12.49 9.6a10.6 10.6 0 0 1 7.1 2.7l-1.7 2a8 8 0 0 0-10.8 0l-1.7-2a10.6 10.6 0 0 1 7.1-2.7z"/><path d="M12.49 3.2A17 17 0 0 1 23.7 7.4l-1.7 2a14.4 14.4 0 0 0-19 0l-1.7-2A17 17 0 0 1 12.49 3.2z"/></g></svg>)svg",
    // MobileData: four rising bars.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 22.68 19.92"><g fill="#000"><rect x="0" y="14" width="4" height="5.92" rx="1"/><rect x="6.2" y="9.5" width="4" height="10.42" rx="1"/><rect x="12.4" y="5" width="4" height="14.92" rx="1"/><rect x="18.6" y="0" width="4" height="19.92" rx="1"/></g></svg>)svg",
    // Bluetooth.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25.254 25.25"><g fill="#000"><path d="M11.6 0l7.6 6.8-5.2 5.8 5.2 5.8-7.6 6.85V15.3l-4.7 4.4-1.6-1.7 5.9-5.4-5.9-5.4 1.6-1.7 4.7 4.4zM14 5.3v5.2l2.6-2.8zm0 9.4v5.2l2.6-2.4z"/></g></svg>)svg",
    // Settings: a gear.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 23.078 25"><g fill="#000"><path d="M9.5 0h4l.6 3.4 2.4 1.4 3.2-1.2 2 3.5-2.6 2.2v2.8l2.6 2.2-2 3.5-3.2-1.2-2.4 1.4-.6 3.4h-4l-.6-3.4-2.4-1.4-3.2 1.2-2-3.5 2.6-2.2V9.3L1.3 7.1l2-3.5 3.2 1.2 2.4-1.4zM11.5 8.5a4 4 0 1 0 0 8 4 4 0 1 0 0-8z"/></g></svg>)svg",
    // AirplaneMode.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24.357 25.16"><g fill="#000"><path d="M11 0h2.4l1.2 9.6 9.8 5v2.6l-9.8-2.8-.6 6 3 2.4v2.36l-4.8-1.4-4.8 1.4v-2.36l3-2.4-.6-6L0 17.2v-2.6l9.8-5z"/></g></svg>)svg",
    // DoNotDisturb: a moon.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25 25.17"><g fill="#000"><path d="M10 .3A12.6 12.6 0 1 0 24.7 15 10 10 0 0 1 10 .3z"/></g></svg>)svg",
    // DarkMode: a half-filled drop.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 18.1 25"><g fill="#000"><path d="M9.05 0C9.05 0 0 10 0 15.95A9.05 9.05 0 0 0 18.1 15.95C18.1 10 9.05 0 9.05 0zm0 4v18.9a6.9 6.9 0 0 1 0-13.8z"/></g></svg>)svg",
    // RotationLock: an arc with a lock.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25.298 25.3"><g fill="#000"><path d="M12.65 0A12.65 12.65 0 0 0 1.3 7l2.1 1.1A10.3 10.3 0 0 1 22.9 12.65h-3l4 5 4-5h-2.7A12.65 12.65 0 0 0 12.65 0z"/><rect x="7.6" y="13" width="10" height="8" rx="1.5"/><path d="M9.6 13v-2a3 3 0 0 1 6 0v2h-1.8v-2a1.2 1.2 0 0 0-2.4 0v2z"/></g></svg>)svg",
    // Vpn: a shield.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25 25.09"><g fill="#000"><path d="M12.5 0L23 4v7.5c0 6.5-4.4 11.6-10.5 13.59C6.4 23.1 2 18 2 11.5V4z"/></g></svg>)svg",
    // Flashlight.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 23 23"><g fill="#000"><path d="M6 0h11v5l-3 4v14H9V9L6 5z"/></g></svg>)svg",
    // Brightness: a sun with eight rays.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25 25"><g fill="#000"><circle cx="12.5" cy="12.5" r="5"/><rect x="11.5" y="0" width="2" height="4" rx="1"/><rect x="11.5" y="21" width="2" height="4" rx="1"/><rect x="0" y="11.5" width="4" height="2" rx="1"/><rect x="21" y="11.5" width="4" height="2" rx="1"/><rect x="3" y="3" width="4" height="2" rx="1" transform="rotate(45 5 4)"/><rect x="18" y="20" width="4" height="2" rx="1" transform="rotate(45 20 21)"/><rect x="18" y="3" width="4" height="2" rx="1" transform="rotate(-45 20 4)"/><rect x="3" y="20" width="4" height="2" rx="1" transform="rotate(-45 5 21)"/></g></svg>)svg",
    // Volume: a speaker with waves.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24.952 20.52"><g fill="#000"><path d="M0 6.5h4.5L11 1v18.5l-6.5-5.5H0z"/><path d="M14 5.5a6.5 6.5 0 0 1 0 9.5l-1.4-1.4a4.5 4.5 0 0 0 0-6.7z"/><path d="M17.3 2.2a11 11 0 0 1 0 16.1l-1.4-1.4a9 9 0 0 0 0-13.3z"/></g></svg>)svg",
    // BrightnessStart: a smaller sun.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25 25"><g fill="#000"><circle cx="12.5" cy="12.5" r="4"/><circle cx="12.5" cy="3" r="1.3"/><circle cx="12.5" cy="22" r="1.3"/><circle cx="3" cy="12.5" r="1.3"/><circle cx="22" cy="12.5" r="1.3"/><circle cx="5.8" cy="5.8" r="1.3"/><circle cx="19.2" cy="19.2" r="1.3"/><circle cx="19.2" cy="5.8" r="1.3"/><circle cx="5.8" cy="19.2" r="1.3"/></g></svg>)svg",
    // VolumeStart: a speaker with one wave.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25.251 25.26"><g fill="#000"><path d="M2 8.5h5L13.5 3v19.26L7 16.8H2z"/><path d="M16.5 8a6.5 6.5 0 0 1 0 9.3l-1.4-1.4a4.5 4.5 0 0 0 0-6.5z"/></g></svg>)svg",
    // Play.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 21.792 24.97"><g fill="#000"><path d="M3 .6C1.5-.3 0 .5 0 2.2v20.6c0 1.7 1.5 2.5 3 1.6l17.6-10.3c1.5-.9 1.5-2.4 0-3.3z"/></g></svg>)svg",
    // Pause.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 25 25"><g fill="#000"><rect x="3" y="0" width="7" height="25" rx="2"/><rect x="15" y="0" width="7" height="25" rx="2"/></g></svg>)svg",
    // Previous.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24.572 23.95"><g fill="#000"><rect x="0" y="0" width="3.5" height="23.95" rx="1.5"/><path d="M24.572 1.5v20.95c0 1.2-1.3 1.9-2.3 1.3L5.5 13.2c-1-.6-1-2 0-2.6L22.3.2c1-.6 2.3.1 2.3 1.3z"/></g></svg>)svg",
    // Next.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24.571 23.95"><g fill="#000"><rect x="21.071" y="0" width="3.5" height="23.95" rx="1.5"/><path d="M0 1.5v20.95c0 1.2 1.3 1.9 2.3 1.3l16.8-10.55c1-.6 1-2 0-2.6L2.3.2C1.3-.4 0 .3 0 1.5z"/></g></svg>)svg",
};

}  // namespace

// The enumerator's value is the index, so the drawings must stand in the order of QsIcon. A new
// icon needs its drawing at the matching position and a higher kQsIconCount; with too few drawings
// the array still compiles and leaves empty views at its end. There is no range check, so the
// argument must be a real enumerator. The returned view points at a string literal and stays valid
// for the whole run.
std::string_view icon_svg(QsIcon i) { return kSvg[static_cast<std::size_t>(i)]; }

QsIcons render_icons(std::uint32_t size) {
  QsIcons set;
  // This records the size asked for, not the smaller one the media icons get.
  set.size = size;
  for (std::size_t i = 0; i < kQsIconCount; ++i) {
    // The comparison treats Play and everything after it as media icons, so an icon added behind
    // Play would shrink too. Multiplying before dividing keeps the rounding loss below one pixel:
    // for a size of 27, 81 / 4 gives 20, whereas 27 / 4 * 3 would give 18.
    std::uint32_t px = i >= static_cast<std::size_t>(QsIcon::Play) ? size * 3 / 4 : size;
    auto svg = kSvg[i];
    // A null result is stored as it is and does not stop the loop. It surfaces later: icon returns
    // null for such a raster, and transport_button returns an empty element.
    set.rasters[i] =
        ovk::theme::assets::rasterize_svg(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()), px);
  }
  return set;
}

ovk::ImageRef icon(const QsIcons& set, const ovk::ImageRef& raster, ovk::Color color) {
  // Checked before the key is built, so a null raster never gets a cache entry.
  if (!raster) return nullptr;
  // The key holds the raster's address and the exact colour components. Alpha 0.5 and alpha 0.51
  // are therefore two entries with two images, and a colour that fades adds one for each value it
  // passes through until forget_recoloured is called. The address does not keep the raster alive,
  // so an entry is meaningful only as long as its raster exists.
  QsIcons::Key key{raster.get(), {color.r, color.g, color.b, color.a}};
  // The set is const, but that covers only the pointer and not the map behind it, which is how a
  // lookup can add entries. The pointer must not be null here; a set gets its map by default.
  auto& cache = *set.cache;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto tinted = std::make_shared<ovk::Image>();
  tinted->width = raster->width;
  tinted->height = raster->height;
  // The tint goes into a new image and the raster stays as it was, so one raster can serve several
  // colours.
  tinted->rgba = ovk::theme::assets::tint_mask(raster->rgba, color);
  ovk::ImageRef ref = tinted;
  // From here on the same buffer is handed out for every request with this key, so its pixels must
  // be complete by now and must not be changed afterwards.
  cache[key] = ref;
  return ref;
}

// Only the coloured copies go; the rasters stay, so the next icon call tints again without parsing
// any SVG. Copies of the set lose their entries too, as they share the map. An image still
// referenced elsewhere lives on until that reference is dropped.
void forget_recoloured(const QsIcons& set) {
  if (set.cache) set.cache->clear();
}

}  // namespace halvoris::quicksettings::icons

// Icon cache and icon decoding: what a view rebuild pays per icon once the cache is warm, and what one
// decode on a miss costs at the portrait home grid's icon size (140 px on a 1080-pixel-wide surface).
#include <benchmark/benchmark.h>
#include <spng.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/icon_cache.hpp"
#include "launcher/resample.hpp"

namespace {

namespace ic = halvoris::launcher::icon_cache;

// A typical application icon: a rounded tile with a gradient, a ring and a glyph-like path.
constexpr const char* kAppSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#4fa3ff"/><stop offset="1" stop-color="#1f5fd0"/></linearGradient></defs>
<rect x="8" y="8" width="112" height="112" rx="26" fill="url(#g)"/>
<circle cx="64" cy="64" r="34" fill="none" stroke="#ffffff" stroke-width="8" opacity="0.9"/>
<path d="M50 44 L86 64 L50 84 Z" fill="#ffffff"/>
</svg>)svg";

struct TempFiles {
  std::filesystem::path dir;
  TempFiles() {
    dir = std::filesystem::temp_directory_path() / ("halvoris-icons-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "app.svg") << kAppSvg;
    write_png(dir / "app.png", 256);
    write_png(dir / "app48.png", 48);
  }
  ~TempFiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static void write_png(const std::filesystem::path& p, std::uint32_t side) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(side) * side * 4);
    for (std::uint32_t y = 0; y < side; ++y)
      for (std::uint32_t x = 0; x < side; ++x) {
        auto* q = &px[(static_cast<std::size_t>(y) * side + x) * 4];
        q[0] = static_cast<std::uint8_t>(x);
        q[1] = static_cast<std::uint8_t>(y);
        q[2] = static_cast<std::uint8_t>(x ^ y);
        q[3] = 255;
      }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = ihdr.height = side;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    spng_encode_image(ctx, px.data(), px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t len = 0;
    int err = 0;
    auto* buf = static_cast<char*>(spng_get_png_buffer(ctx, &len, &err));
    std::ofstream(p, std::ios::binary).write(buf, static_cast<std::streamsize>(len));
    std::free(buf);
    spng_ctx_free(ctx);
  }
};

TempFiles& files() {
  static TempFiles f;
  return f;
}

// A view rebuild asks for every icon; with a full cache each request is a hit on one of 1,000 entries.
void BM_IconCacheWarmHit(benchmark::State& state) {
  ic::IconCache cache([](const std::string&, std::uint32_t) { return std::optional<ovk::Image>{}; });
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) {
    paths.push_back("/usr/share/icons/hicolor/scalable/apps/org.example.App" + std::to_string(i) + ".svg");
    cache.insert({paths.back(), 140}, std::make_shared<const ovk::Image>(ovk::Image{1, 1, {0, 0, 0, 0}}));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.get(paths[i], 140));
    i = (i + 7) % paths.size();
  }
}
BENCHMARK(BM_IconCacheWarmHit);

void BM_SvgIconDecode140(benchmark::State& state) {
  const auto path = files().dir / "app.svg";
  for (auto _ : state) benchmark::DoNotOptimize(ic::load_icon(path, 140));
}
BENCHMARK(BM_SvgIconDecode140)->Unit(benchmark::kMicrosecond);

// A 256-pixel PNG fitted to 140 with Lanczos3.
void BM_PngIconDecode140(benchmark::State& state) {
  const auto path = files().dir / "app.png";
  for (auto _ : state) benchmark::DoNotOptimize(ic::load_icon(path, 140));
}
BENCHMARK(BM_PngIconDecode140)->Unit(benchmark::kMicrosecond);

// A 48-pixel PNG enlarged to the portrait home grid's 94 px on a 720-pixel-wide surface.
void BM_PngIconEnlarge48To94(benchmark::State& state) {
  const auto path = files().dir / "app48.png";
  for (auto _ : state) benchmark::DoNotOptimize(ic::load_icon(path, 94));
}
BENCHMARK(BM_PngIconEnlarge48To94)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// The Lanczos3 fit alone, 256 to 140 pixels.
void BM_Lanczos3Fit256To140(benchmark::State& state) {
  ovk::Image src{256, 256, std::vector<std::uint8_t>(256 * 256 * 4, 200)};
  for (auto _ : state) benchmark::DoNotOptimize(ic::resize_lanczos3(src, 140, 140));
}
BENCHMARK(BM_Lanczos3Fit256To140)->Unit(benchmark::kMicrosecond);
}  // namespace

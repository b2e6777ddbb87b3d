// Loading and compiling a large theme document, and the lookups every paint makes.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "ovk/theme/active.hpp"
#include "ovk/theme/gradient_lut.hpp"
#include "ovk/theme/palette.hpp"
#include "ovk/theme/theme.hpp"

namespace {

using namespace ovk::theme;

// About 1000 slots per mode of every kind, with named colours, gradients and inset stacks.
std::string large_document() {
  std::string colors, slots;
  // The product is taken before the remainder, and the largest, 199 * 4099 = 815701, stays below
  // the modulus, so all 200 colours differ; c1 becomes #001003.
  for (int i = 0; i < 200; ++i)
    colors += fmt::format("{}\"c{}\":\"#{:06X}\"", i ? "," : "", i, i * 4099 % 0xFFFFFF);
  std::string gradients, insets;
  // Each gradient uses three neighbouring colours, so g39 reaches c41, well inside the 200 defined
  // above.
  for (int i = 0; i < 40; ++i) {
    gradients += fmt::format(
        R"({}"g{}":{{"type":"linear","angle_deg":{},"space":"oklab","stops":[{{"pos":0,"color":"@c{}"}},{{"pos":0.5,"color":"@c{}/80"}},{{"pos":1,"color":"@c{}"}}]}})",
        i ? "," : "", i, i * 9, i, i + 1, i + 2);
    insets += fmt::format(R"({}"i{}":[{{"offset":[0,1],"blur":2,"color":"@c{}/40"}}])", i ? "," : "", i, i);
  }
  const char* names[] = {"bg-page", "surface", "surface-alt", "text-primary", "text-secondary",
                         "accent",  "divider", "icon",        "danger",       "danger-bg"};
  // These slots must come first: entry 0 is written without a comma, and everything appended later
  // starts with one.
  for (int i = 0; i < 10; ++i)
    slots += fmt::format(R"({}"{}":{{"type":"color","value":"@c{}"}})", i ? "," : "", names[i], i);
  // The remainder picks the kind, giving 200 slots of each of the five kinds.
  for (int i = 0; i < 1000; ++i) {
    switch (i % 5) {
      case 0:
        slots += fmt::format(
            R"j(,"color-{}":{{"type":"color","value":"rgba({},{},{},0.5)","meta":{{"note":"n"}}}})j", i,
            i % 256, (i * 7) % 256, (i * 13) % 256);
        break;
      case 1:
        slots += fmt::format(R"(,"grad-{}":{{"type":"surface","fill":"@g{}","inset_shadows":"@i{}"}})", i,
                             i % 40, i % 40);
        break;
      case 2:
        slots += fmt::format(
            R"(,"shadow-{}":{{"type":"shadows","shadows":[{{"offset":[0,2],"blur":8,"spread":1,"color":"@c{}/30","blend":"multiply"}}]}})",
            i, i % 200);
        break;
      case 3:
        // The shadow reference names the slot written one step earlier: surface-3 points to
        // shadow-2. Reordering the cases would break that pairing.
        slots += fmt::format(
            R"(,"surface-{}":{{"type":"surface","fill":{{"type":"solid","color":"@c{}"}},"shadows":"shadow-{}"}})",
            i, i % 200, i - 1);
        break;
      default:
        slots += fmt::format(
            R"(,"text-{}":{{"type":"typography","family":{{"ref":"ui"}},"weight":400,"size":14,"line_height":{{"mul":1.4}}}})",
            i);
    }
  }
  // A plain literal that never serves as a format string, so its braces are single. Its references
  // rely on g3, i1 and shadow-2 being generated above.
  slots +=
      R"(,"surface-card-flat":{"type":"surface","fill":"@g3","shadows":"shadow-2","inset_shadows":"@i1"})";
  // Doubled braces come out as single ones; the slots go in as an argument, so their own braces
  // are left alone.
  std::string mode = fmt::format(
      R"({{"wallpaper":{{"path":"bg/day.png"}},"launcher":{{"background":"@c1/E0","border_radius":24}},"window_controls":{{}},"slots":{{{}}}}})",
      slots);
  // Both modes receive the same text, so every slot appears twice in the document.
  return fmt::format(
      R"({{"theme":{{"id":"big","name":"Big"}},"colors":{{{}}},"gradients":{{{}}},"inset_stacks":{{{}}},"modes":{{"light":{},"dark":{}}}}})",
      colors, gradients, insets, mode, mode);
}

// Built on the first call and kept for the life of the program, so later callers get a reference
// to the same bytes.
const std::string& document() {
  static const std::string doc = large_document();
  return doc;
}

// Aborts if the document does not load, so the lookup benchmarks cannot run without their theme.
void install_large_theme() {
  auto t = load_theme_bytes("/bench/big", document());
  if (!t) std::abort();
  active::set_theme(std::move(*t));
}

void BM_LoadAndCompileLargeTheme(benchmark::State& state) {
  for (auto _ : state) {
    auto t = load_theme_bytes("/bench/big", document());
    if (!t) state.SkipWithError(to_string(t.error()).c_str());
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
  state.counters["doc_bytes"] = static_cast<double>(document().size());
}
BENCHMARK(BM_LoadAndCompileLargeTheme)->Unit(benchmark::kMillisecond);

void BM_ActiveThemeHandle(benchmark::State& state) {
  // One thread installs the theme for all; the library holds the threads at the loop's start until
  // each has arrived, so none reads before it is set.
  if (state.thread_index() == 0) install_large_theme();
  for (auto _ : state) benchmark::DoNotOptimize(active::active_theme());
}
BENCHMARK(BM_ActiveThemeHandle)->Threads(1)->Threads(4);

void BM_Palette(benchmark::State& state) {
  // Done ahead of the loop to keep loading and compiling out of the lookup's time.
  install_large_theme();
  for (auto _ : state) benchmark::DoNotOptimize(palette());
}
BENCHMARK(BM_Palette);

void BM_ResolveSurface(benchmark::State& state) {
  install_large_theme();
  // This slot takes its fill, shadows and inset shadows by reference instead of holding them
  // inline.
  for (auto _ : state) benchmark::DoNotOptimize(resolve_surface("surface-card-flat"));
}
BENCHMARK(BM_ResolveSurface);

void BM_BuildGradientLut(benchmark::State& state) {
  std::vector<ColorStop> stops;
  // Dividing by 7 puts the eight stops at positions 0 to 1 inclusive, while red climbs from 0 to
  // 0.875 and blue falls from 1 to 0.125.
  for (int i = 0; i < 8; ++i) stops.push_back({ovk::Color{i / 8.f, 0.5f, 1 - i / 8.f, 1}, i / 7.f});
  for (auto _ : state)
    benchmark::DoNotOptimize(gradient_lut::build_gradient_lut(stops, GradientSpace::LinearRgb));
}
BENCHMARK(BM_BuildGradientLut);

}  // namespace

// Application discovery over generated data: 300 desktop entries and a 5,000-file icon tree in a
// temporary directory used as the platform root.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <ovk/theme/active.hpp>

#include "launcher/app_grid.hpp"

namespace {

namespace fs = std::filesystem;
using namespace halvoris;

// Times the icon index build, the desktop entry scan with a ready index, and the two together, on
// one generated tree shared by the whole process. The first benchmark to run creates the tree
// through machine(), before its timed loop. The index reaches the scan as a lookup callback, so
// each benchmark decides when it is built.
constexpr int kEntries = 300;
constexpr int kIconFiles = 5000;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The generated machine, made once per process and removed at exit.
struct Machine {
  fs::path dir;
  config::xdg::Environment env;

  Machine() {
    dir = fs::temp_directory_path() / ("halvoris-discovery-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path root = dir / "root";
    // Icons: themes by sizes, a quarter of the names in several sizes, a scalable copy of some.
    const char* themes[] = {"hicolor", "Adwaita", "breeze", "Papirus"};
    const char* sizes[] = {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256", "scalable"};
    int made = 0;
    for (int n = 0; made < kIconFiles; ++n) {
      // The theme changes with every n and the size with every fourth: n = 5 writes
      // Adwaita/24x24/apps/app5.png, and n = 28 writes hicolor/scalable/apps/app28_48x48.svg.
      const char* theme = themes[n % 4];
      const char* size = sizes[(n / 4) % 8];
      // string_view compares the characters; == on two char pointers would compare addresses.
      const bool svg = std::string_view(size) == "scalable";
      const std::string name = "app" + std::to_string(n % 1200) + (n % 7 == 0 ? "_48x48" : "");
      write(root / "usr/share/icons" / theme / size / "apps" / (name + (svg ? ".svg" : ".png")), "i");
      ++made;
    }
    // The icon names run from app0 to app1196 in steps of four, and each has an unsuffixed file in
    // hicolor. For app0, n = 0 writes the suffixed name, but n = 1200 is no multiple of 7 and
    // writes hicolor/64x64/apps/app0.png.
    for (int i = 0; i < kEntries; ++i) {
      std::string text = "[Desktop Entry]\nType=Application\nName=Application " + std::to_string(i) +
                         "\nName[de]=Anwendung " + std::to_string(i) + "\nComment=Does thing " +
                         std::to_string(i) + "\nExec=app" + std::to_string(i) + " --flag %U\nIcon=app" +
                         std::to_string(i * 4) + "\nCategories=Utility;\nTerminal=false\n"
                         "\n[Desktop Action new]\nName=New\nExec=app --new\n";
      write(root / "usr/share/applications" / ("org.example.App" + std::to_string(i) + ".desktop"), text);
    }
    // Both lookups return nothing, so code that asks through this environment does not see the
    // caller's variables or home directory.
    env = config::xdg::Environment{[](std::string_view) { return std::optional<std::string>(); },
                                   [] { return std::optional<std::string>(); }, root};
    auto theme = ovk::theme::active::fallback_theme();
    theme.dir = dir / "theme";
    ovk::theme::active::set_theme(std::move(theme));
  }
  ~Machine() {
    std::error_code ec;
    // With the error_code overload a failed removal is ignored; an exception leaving a destructor
    // would end the process.
    fs::remove_all(dir, ec);
  }
};

Machine& machine() {
  static Machine m;
  return m;
}

platform::Platform bench_platform() {
  platform::Platform p;
  p.env = machine().env;
  p.find_on_path = [](std::string_view) { return std::nullopt; };
  return p;
}

void BM_IconIndexBuild(benchmark::State& state) {
  const auto& env = machine().env;
  std::size_t names = 0;
  for (auto _ : state) {
    auto index = launcher::app_grid::IconIndex::build(env);
    names = index.size();
    benchmark::DoNotOptimize(index);
  }
  state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_IconIndexBuild)->Unit(benchmark::kMillisecond);

void BM_DesktopScanWarmIndex(benchmark::State& state) {
  auto p = bench_platform();
  auto index = launcher::app_grid::IconIndex::build(p.env);
  launcher::app_grid::EntryProbes probes;
  probes.index_lookup = [&](std::string_view name) { return index.lookup(name); };
  std::size_t apps = 0;
  for (auto _ : state) {
    auto list = launcher::app_grid::scan_desktop_entries(p, probes);
    apps = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["apps"] = static_cast<double>(apps);
}
BENCHMARK(BM_DesktopScanWarmIndex)->Unit(benchmark::kMillisecond);

// What start-up pays: the index built on the first icon lookup, then every entry.
void BM_DiscoveryWithIndexBuild(benchmark::State& state) {
  auto p = bench_platform();
  for (auto _ : state) {
    // Declared inside the loop, so each iteration starts without an index and pays for one build
    // at its first lookup.
    std::optional<launcher::app_grid::IconIndex> index;
    launcher::app_grid::EntryProbes probes;
    probes.index_lookup = [&](std::string_view name) {
      if (!index) index = launcher::app_grid::IconIndex::build(p.env);
      return index->lookup(name);
    };
    auto list = launcher::app_grid::scan_desktop_entries(p, probes);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_DiscoveryWithIndexBuild)->Unit(benchmark::kMillisecond);

}  // namespace

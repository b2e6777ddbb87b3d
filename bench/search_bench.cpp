// Launcher search over a thousand applications, as each keystroke of a query runs it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "launcher/search.hpp"

namespace {

using halvoris::launcher::AppEntry;

// Times launcher search over generated application entries, with the list and query built before
// the timed loop so that only the search is measured. Two benchmarks run the same queries, once
// through the call that returns entries and once through the one that returns hits, so their
// figures can be compared directly. A third searches the same list for text outside ASCII.
std::vector<AppEntry> make_apps(std::size_t n) {
  static const char* kWords[] = {"Text", "Photo", "Music", "Terminal", "Mail", "Files", "Clock", "Maps",
                                 "Notes", "Weather", "Calendar", "Éditeur", "Browser", "Chat", "Video", "Games"};
  std::vector<AppEntry> apps;
  apps.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string a = kWords[i % 16];
    // The second word moves on once every 16 entries, so word pairs repeat after 256: entries 0
    // and 256 are both "Text Text". The number appended to name and id keeps them distinct.
    const std::string b = kWords[(i / 16) % 16];
    AppEntry e;
    e.name = a + " " + b + " " + std::to_string(i);
    e.id = "org.example." + a + b + std::to_string(i) + ".desktop";
    e.exec = "/usr/bin/" + b + "-" + std::to_string(i) + " --new-window %U";
    e.comment = "A " + a + " application for " + b;
    if (i % 3 == 0) e.startup_wm_class = a + "-" + b;
    e.icon = "/usr/share/icons/hicolor/64x64/apps/" + a + ".png";
    apps.push_back(std::move(e));
  }
  return apps;
}

// One search per keystroke of "terminal": the arg is how many letters have been typed.
void BM_SearchPerKeystroke(benchmark::State& state) {
  const auto apps = make_apps(1000);
  // An arg of 1 gives "t" and 8 gives the whole word, matching the inclusive range registered
  // below.
  const std::string query = std::string("terminal").substr(0, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto results = halvoris::launcher::search(apps, query);
    benchmark::DoNotOptimize(results);
  }
}
BENCHMARK(BM_SearchPerKeystroke)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);

// The same without copying the entries: what the views use.
void BM_SearchHitsPerKeystroke(benchmark::State& state) {
  const auto apps = make_apps(1000);
  const std::string query = std::string("terminal").substr(0, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto hits = halvoris::launcher::search_hits(apps, query);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_SearchHitsPerKeystroke)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);

// The query's accented letter is lower case while the generated names start with a capital one, as
// in "Éditeur Text 11".
void BM_SearchNonAscii(benchmark::State& state) {
  const auto apps = make_apps(1000);
  for (auto _ : state) {
    auto results = halvoris::launcher::search(apps, "édi");
    benchmark::DoNotOptimize(results);
  }
}
BENCHMARK(BM_SearchNonAscii)->Unit(benchmark::kMicrosecond);

}  // namespace

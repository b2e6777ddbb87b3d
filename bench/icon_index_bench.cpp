// The icon index over generated trees: one shaped like Debian's papirus, breeze, elementary, adwaita and
// hicolor themes together (the folder, file and link counts of fixtures/icon-themes.shape, with made-up
// names), and a theme folder holding 32 links to itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/icon_index.hpp"

namespace {

namespace fs = std::filesystem;
using halvoris::launcher::app_grid::IconIndex;

void touch(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] auto n = ::write(fd, "i", 1);
  ::close(fd);
}

bool size_like(const std::string& c) {
  if (c == "scalable" || c.empty()) return true;
  for (char ch : c)
    if (!(ch >= '0' && ch <= '9') && ch != 'x' && ch != '@') return false;
  return true;
}

// Names shared the way themes share them: the same context folder (apps, places, ...) holds the same
// names in every size and theme.
std::string context_of(const fs::path& folder) {
  std::string ctx;
  bool theme = true;
  for (const auto& c : folder) {
    if (theme) {
      theme = false;
      continue;
    }
    if (size_like(c.string())) continue;
    if (!ctx.empty()) ctx += '-';
    ctx += c.string();
  }
  return ctx.empty() ? "icons" : ctx;
}

// A generated machine whose only icons are under `root`/usr/share/icons (and whose user data home is
// `root`/data), removed at exit.
struct Tree {
  fs::path dir;
  halvoris::config::xdg::Environment env;

  // `fill` lays out the tree in the new directory.
  Tree(const std::string& name, const std::function<void(const fs::path&)>& fill) {
    dir = fs::temp_directory_path() / ("halvoris-" + name + "-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    env = halvoris::config::xdg::Environment{
        [data = (dir / "data").string()](std::string_view var) -> std::optional<std::string> {
          if (var == "XDG_DATA_HOME") return data;
          return std::nullopt;
        },
        [] { return std::optional<std::string>(); }, dir / "root"};
    fill(dir);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void lay_out_themes(const fs::path& dir) {
  const fs::path icons = dir / "root/usr/share/icons";
  const fs::path elsewhere = dir / "linked.svg";  // what links without a file beside them lead to
  touch(elsewhere);
  std::ifstream in(ICON_THEMES_SHAPE);
  std::vector<std::pair<std::string, std::string>> links;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, path;
    words >> kind >> path;
    if (kind == "l") {
      std::string target;
      words >> target;
      links.emplace_back(path, target);
      continue;
    }
    if (kind != "d") continue;
    int svg = 0, png = 0, other = 0, svg_links = 0, png_links = 0;
    words >> svg >> png >> other >> svg_links >> png_links;
    const fs::path folder = icons / path;
    fs::create_directories(folder);
    const std::string ctx = context_of(path);
    for (int i = 0; i < svg; ++i) touch(folder / (ctx + "-" + std::to_string(i) + ".svg"));
    for (int i = 0; i < png; ++i) touch(folder / (ctx + "-" + std::to_string(i) + ".png"));
    for (int i = 0; i < other; ++i) touch(folder / ("other-" + std::to_string(i)));
    auto link = [&](int i, int files, const char* ext) {
      const fs::path target = files > 0 ? fs::path(ctx + "-" + std::to_string(i % files) + ext) : elsewhere;
      fs::create_symlink(target, folder / (ctx + "-alias-" + std::to_string(i) + ext));
    };
    for (int i = 0; i < svg_links; ++i) link(i, svg, ".svg");
    for (int i = 0; i < png_links; ++i) link(i, png, ".png");
  }
  for (const auto& [at, target] : links) fs::create_directory_symlink(target, icons / at);
}

void lay_out_loop(const fs::path& dir) {
  const fs::path hicolor = dir / "data/icons/hicolor";
  for (const char* size : {"16x16", "48x48", "256x256", "scalable"}) {
    fs::create_directories(hicolor / size / "apps");
    for (int i = 0; i < 20; ++i)
      touch(hicolor / size / "apps" / ("app" + std::to_string(i) + (size[0] == 's' ? ".svg" : ".png")));
  }
  for (int i = 0; i < 32; ++i) fs::create_directory_symlink(".", hicolor / ("l" + std::to_string(i)));
}

void BM_IconIndexFiveThemes(benchmark::State& state) {
  static Tree tree("icon-themes", lay_out_themes);
  const auto& env = tree.env;
  std::size_t names = 0;
  for (auto _ : state) {
    auto index = IconIndex::build(env);
    names = index.size();
    benchmark::DoNotOptimize(index);
  }
  state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_IconIndexFiveThemes)->Unit(benchmark::kMillisecond);

// $XDG_DATA_HOME/icons/hicolor with its sizes and 32 links "lN -> .".
void BM_IconIndexLinkLoop(benchmark::State& state) {
  static Tree tree("icon-loop", lay_out_loop);
  std::size_t names = 0;
  for (auto _ : state) {
    auto index = IconIndex::build(tree.env);
    names = index.size();
    benchmark::DoNotOptimize(index);
  }
  state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_IconIndexLinkLoop)->Unit(benchmark::kMillisecond);

}  // namespace

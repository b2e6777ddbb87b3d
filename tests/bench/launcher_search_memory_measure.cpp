// Measures the home screen's private memory while the launcher of the real shell on headless sway is
// searched for random text again and again: each search is sent through the shell's socket
// ("launcher_search_open" with the query) or typed into the field with wtype (--keys), and waited for
// until the shell has committed a frame for it (from the shell's protocol log, WAYLAND_DEBUG). At each
// checkpoint the launcher is closed and the private memory read once the shell has drawn nothing for 3 s.
// It prints figures; it judges nothing.
//
//   build/tests/e2e/shell/halvoris-search-memory-measure [--gles] [--keys] [--apps N] [--seed N]
//       [--scale N] [--at N ...] [--wrap 'PROGRAM ARGS'] [WxH]
//
// Defaults: 300 applications, checkpoints after 100, 1,000 and 5,000 searches, seed 1, 720x1440, the
// software canvas. --wrap runs the shell under a program (heaptrack, valgrind --tool=massif) to see what
// keeps the memory; the figures printed are then the wrapper's. Run it as root (the bench's sway runs as its
// own user).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "measure_args.hpp"
#include "protocol_log.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using halvoris::e2e::ShellSession;

struct Settings {
  std::size_t apps = 300;
  std::uint32_t seed = 1;
  bool gles = false;
  bool keys = false;
  std::vector<long> checkpoints;
  std::vector<std::string> wrapper;
  int width = 720;
  int height = 1440;
  long scale = 1;
};

bool parse(int argc, char** argv, Settings& s) {
  std::string wrapper;
  const bench::Option options[] = {
      {"--gles", &s.gles},
      {"--wrap", &wrapper},
      {"--keys", &s.keys},
      {"--at", bench::Count{1, [&](long n) { s.checkpoints.push_back(n); }}},
      {"--apps", bench::Count{1, [&](long n) { s.apps = static_cast<std::size_t>(n); }}},
      {"--seed", bench::Count{0, [&](long n) { s.seed = static_cast<std::uint32_t>(n); }}},
      {"--scale", bench::Count{1, [&](long n) { s.scale = n; }}},
  };
  std::vector<bench::ScreenSize> sizes;
  if (!bench::parse_args(argc, argv, options, &sizes)) return false;
  if (!sizes.empty()) {
    s.width = sizes.back().width;
    s.height = sizes.back().height;
  }
  s.wrapper = bench::words_of(wrapper);
  if (s.checkpoints.empty()) s.checkpoints = {100, 1000, 5000};
  std::sort(s.checkpoints.begin(), s.checkpoints.end());
  return true;
}

// Mostly lower-case letters, as a person types a search, with digits, spaces, upper case and letters of
// other scripts that the primary font has or a fallback font gives. Never the query before it, which
// would give the shell nothing new to draw.
std::string random_query(std::mt19937& rng, const std::string& last) {
  static const std::vector<std::string> kChars = [] {
    std::vector<std::string> c;
    for (char ch = 'a'; ch <= 'z'; ++ch)
      for (int k = 0; k < 4; ++k) c.emplace_back(1, ch);
    for (char ch = 'A'; ch <= 'Z'; ++ch) c.emplace_back(1, ch);
    for (char ch = '0'; ch <= '9'; ++ch) c.emplace_back(1, ch);
    for (const char* u : {" ", " ", "é", "ü", "ß", "ñ", "ø", "д", "ж", "λ", "ω", "ש", "ب", "ก", "क"})
      c.emplace_back(u);
    return c;
  }();
  std::uniform_int_distribution<std::size_t> length(1, 10), pick(0, kChars.size() - 1);
  std::string q;
  do {
    q.clear();
    const std::size_t n = length(rng);
    for (std::size_t i = 0; i < n; ++i) q += kChars[pick(rng)];
  } while (q == last);
  return q;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::uint64_t rollup_kib(pid_t pid, const std::string& key) {
  std::ifstream roll("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(roll, line);)
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()));
  return 0;
}

bool wtype(const ShellSession& session, std::vector<std::string> args) {
  args.insert(args.begin(), "wtype");
  const auto r = bench::run({.argv = args, .env = session.sway().client_env(), .unset = {"WAYLAND_SOCKET"}});
  return r.status == 0;
}

void cursor(const ShellSession& session, std::vector<std::string> args) {
  args.insert(args.begin(), {"--", "seat", "seat0", "cursor"});
  (void)session.sway().swaymsg(args);
}

class Searcher {
 public:
  Searcher(ShellSession& session, const Settings& settings) : session_(session), settings_(settings) {}

  bool open() {
    if (!session_.request(R"({"action":"toggle_launcher"})") || !session_.wait_quiet()) return false;
    if (settings_.keys) {
      // A press on the search row gives the field the keys.
      cursor(session_, {"set", std::to_string(settings_.width / settings_.scale / 2), "72"});
      cursor(session_, {"press", "button1"});
      cursor(session_, {"release", "button1"});
      if (!session_.wait_quiet()) return false;
    }
    return true;
  }

  // One search, waited for until the shell has committed after it.
  bool search(const std::string& query) {
    const std::uintmax_t mark = bench::file_size_now(session_.shell().err_path());
    if (settings_.keys) {
      std::vector<std::string> args = {"-d", "5", query};
      // The field is emptied again afterwards, as a person starts the next search.
      for (std::size_t i = 0; i < query.size(); ++i)
        if ((static_cast<unsigned char>(query[i]) & 0xC0) != 0x80)
          args.insert(args.end(), {"-k", "BackSpace"});
      if (!wtype(session_, args)) return false;
    } else if (!session_.request(R"({"action":"launcher_search_open","query":)" + json_string(query) + "}")) {
      return false;
    }
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (halvoris::e2e::commits_in(bench::read_file_from(session_.shell().err_path(), mark)) > 0)
        return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  // The launcher closed and nothing drawn for 3 s: the memory at rest.
  bool rest() { return session_.request(R"({"action":"show_homescreen"})") && session_.wait_quiet(30s, 3s); }

 private:
  ShellSession& session_;
  const Settings& settings_;
};

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: %s [--gles] [--keys] [--apps N] [--seed N] [--scale N] [--at N ...] [--wrap "
                 "'PROGRAM ARGS'] [WxH]\n",
                 argv[0]);
    return 2;
  }
  bench::become_subreaper();
  ShellSession session(
      {.width = settings.width,
       .height = settings.height,
       .input_devices = settings.keys,
       .settings = halvoris::e2e::full_home_pages(2),
       .apps = halvoris::e2e::generated_apps(settings.apps),
       .sway_config = "output HEADLESS-1 scale " + std::to_string(settings.scale) + "\n",
       .backend = settings.gles ? halvoris::e2e::Backend::Gles : halvoris::e2e::Backend::Software});
  ShellSession::Launch launch;
  launch.env["WAYLAND_DEBUG"] = "client";
  launch.env["QUARN_MOBILE"] = "1";
  launch.wrapper = settings.wrapper;
  session.start(launch);
  if (!session.wait_running(20s) || !session.wait_quiet(30s, 3s)) {
    std::fprintf(stderr, "the shell did not start:\n%s\n", session.log().c_str());
    return 1;
  }
  const auto report = [&](long searches) {
    const auto u = halvoris::e2e::usage_of(session.pid()).value_or(halvoris::e2e::ProcessUsage{});
    std::printf(
        "%s, %dx%d scale %ld, %zu apps, %s, after %5ld searches: private %6.1f MiB (RssAnon %6.1f MiB), "
        "resident "
        "%6.1f MiB\n",
        settings.gles ? "GLES" : "software", settings.width, settings.height, settings.scale, settings.apps,
        settings.keys ? "typed" : "socket", searches,
        static_cast<double>(rollup_kib(session.pid(), "Private_Dirty:")) / 1024.0,
        static_cast<double>(u.anon_kib) / 1024.0, static_cast<double>(u.rss_kib) / 1024.0);
    std::fflush(stdout);
  };
  std::mt19937 rng(settings.seed);
  Searcher searcher(session, settings);
  // The launcher's first opening loads what stays for good (its view's icons and glyphs, on the GPU
  // canvas the programs and the rasteriser's compiled shaders), searches or not: the figures after it
  // are the ones that searching can move.
  std::printf("before the launcher first opened:\n");
  report(0);
  if (!searcher.open() || !searcher.rest()) {
    std::fprintf(stderr, "the launcher did not open and close\n");
    return 1;
  }
  std::printf("after it opened and closed once:\n");
  report(0);
  long done = 0;
  std::string query;
  for (const long checkpoint : settings.checkpoints) {
    if (!searcher.open()) {
      std::fprintf(stderr, "the launcher did not open\n");
      return 1;
    }
    for (; done < checkpoint; ++done) {
      query = random_query(rng, query);
      if (!searcher.search(query)) {
        std::fprintf(stderr, "search %ld drew nothing:\n%s\n", done + 1, session.shell().out().c_str());
        return 1;
      }
    }
    if (!searcher.rest()) {
      std::fprintf(stderr, "the shell did not come to rest\n");
      return 1;
    }
    report(done);
  }
  session.terminate();
  return 0;
}

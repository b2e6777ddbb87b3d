// The shell's entry point: logging, language, settings, light or dark, the toolkit theme, the state, and
// then the toolkit's loop, which keeps the main thread until the shell stops.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "config.hpp"
#include "i18n/locale.hpp"
#include "log.hpp"
#include "ovk/app.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/search.hpp"
#include "startup.hpp"
#include "state.hpp"

int main(int argc, char** argv) {
  // Pictures, canvases and decoding scratch buffers (half a megabyte and up) are mapped for themselves
  // and unmapped when freed. By default the allocator raises that limit past each large block freed and
  // from then on keeps such blocks in its arenas, one per worker thread that decoded something, where
  // the freed ones stay resident for the life of the shell.
  (void)::mallopt(M_MMAP_THRESHOLD, 512 * 1024);
  // A write to a closed socket or pipe is an ordinary error, not the end of the shell.
  ::signal(SIGPIPE, SIG_IGN);
  // A stop request during start-up waits for the loop's handler, which unblocks these, so the shell
  // always stops through its clean path; threads started before then inherit the mask and never take them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  using namespace halvoris;

  auto platform = platform::Platform::process();
  log::init(startup::color_wanted(platform.var("NO_COLOR")), log::parse_filter(platform.var("SPDLOG_LEVEL")));
  auto log = log::get("halvoris");
  log->info("Halvoris shell starting...");

  i18n::locale::select_ui_locale(platform.env);

  auto loaded = config::load_or_create(platform.env);
  if (loaded.warning) log->warn("{}", *loaded.warning);
  config::ShellConfig cfg = std::move(loaded.config);

  startup::apply_arguments(cfg, std::span<char*>(argv, static_cast<std::size_t>(argc)));
  log->info("Halvoris mode: {}", config::display_name(cfg.display.mode));

  bool dark = state::decide_dark(cfg.shell.theme, platform);
  auto theme = ovk::theme::search::load_theme("default");
  if (!theme) {
    log->error("halvoris: default theme not loadable ({}). Install ovk-theme-default or set OVK_THEMES_DIR.",
               ovk::theme::to_string(theme.error()));
    spdlog::shutdown();
    return 1;
  }
  // Started once the early exits are behind, so no exit runs while the library is being loaded.
  if (!startup::warm_svg_renderer()) log->debug("SVG renderer: no thread to load it early");
  std::string theme_id = theme->id;
  ovk::theme::active::set_theme(std::move(*theme));
  ovk::theme::active::set_dark(dark);
  log->info("Halvoris theme: {} / {} (selection: {})", theme_id, dark ? "Dark" : "Light",
            config::display_name(cfg.shell.theme));

  // The state is built once the compositor is connected, while the GPU driver loads on its worker: the
  // driver takes longer than the state, and the first frame needs both.
  auto result = ovk::connect_then_run([&]() -> std::unique_ptr<ovk::App> {
    return state::Halvoris::create(std::move(cfg), state::Options{platform, true});
  });
  if (!result) {
    // A connection that broke while the loop ran is no failure of set-up.
    const bool running = result.error().kind == ovk::RunError::Kind::Dispatch;
    std::fprintf(stderr, "ovk::run failed%s: %s\n", running ? "" : " during init",
                 ovk::to_string(result.error()).c_str());
    std::fflush(stdout);
    std::_Exit(1);
  }
  log->info("Halvoris shell stopped");
  return 0;
}

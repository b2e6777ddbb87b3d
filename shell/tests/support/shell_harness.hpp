#pragma once
// The loop-less harness: the shell's state built on a fake platform with a recording sender, and the
// toolkit loop's order of calls as one "turn" (poll, then redraw targets and update for each message).
// The test moves the clock between turns and reads the state, what was sent and the view trees.
#include <memory>
#include <vector>

#include "config.hpp"
#include "message.hpp"
#include "ovk/render/length.hpp"
#include "ovk/testing/message_sender.hpp"
#include "state.hpp"
#include "support/harness.hpp"
#include "support/theme_dir.hpp"

namespace halvoris::testing {

// Settings of the paged layout with `n` empty home pages.
[[nodiscard]] inline config::ShellConfig paged_layout(std::size_t n) {
  config::ShellConfig c;
  c.display.mode = config::DisplayMode::Mobile;
  c.mobile.pages.assign(n, config::Page{});
  return c;
}

class ShellHarness {
 public:
  explicit ShellHarness(config::ShellConfig cfg = {}, bool dark = false)
      : theme_(scratch_.path() / "theme", dark) {
    ovk::render::set_ui_scale(1.0f);
    fake.env.root = scratch_.path() / "root";
    fake.env.vars["HOME"] = (scratch_.path() / "home").string();
    fake.env.vars["XDG_STATE_HOME"] = (scratch_.path() / "state").string();
    fake.env.vars["XDG_CONFIG_HOME"] = (scratch_.path() / "config").string();
    config = std::move(cfg);
  }

  // Builds the state (after the test has set up the platform, files and settings) and starts it.
  state::Halvoris& start() {
    shell = state::Halvoris::create(config, state::Options{fake.platform(), false});
    shell->on_start(sent.sender());
    return *shell;
  }

  // One loop turn: poll, then each message of the poll and `incoming` through redraw_targets and
  // update, in queue order. The messages handled, in order.
  std::vector<Message> turn(std::vector<Message> incoming = {}) {
    std::vector<Message> queue = shell->poll_messages();
    for (auto& m : incoming) queue.push_back(std::move(m));
    for (auto& m : sent.take())
      if (const Message* mm = message::unwrap(m)) queue.push_back(*mm);
    redraw = std::vector<ovk::SurfaceKey>{};
    for (const auto& m : queue) {
      redraw = ovk::app::merge_redraw_targets(redraw, shell->redraw_targets_of(m));
      shell->handle(m);
    }
    return queue;
  }
  std::vector<Message> turn(Message m) { return turn(std::vector<Message>{std::move(m)}); }

  // A configure of the main surface: the scale first, then the size in buffer pixels.
  void resize(std::uint32_t w, std::uint32_t h, float scale = 1.0f) {
    ovk::render::set_ui_scale(scale);
    shell->resized(w, h);
  }

  [[nodiscard]] const std::filesystem::path& dir() const { return scratch_.path(); }

  FakePlatform fake;
  config::ShellConfig config;
  ovk::testing::SentMessages sent;
  std::unique_ptr<state::Halvoris> shell;
  ovk::RedrawTargets redraw;  // merged over the last turn

 private:
  ScratchDir scratch_;
  ThemeAt theme_;
};

}  // namespace halvoris::testing

// The top edge of the real shell on headless sway: a pull down with the bench's pointer opens the
// quick-settings panel only when it starts in the top 28 pixels of the screen (scale 1), the band of the
// compositor's status bar. Whether the panel's surface was asked for is read from the shell's own
// protocol log; a screenshot shows the panel.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "png_probe.hpp"
#include "protocol_log.hpp"
#include "sanitizer.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"
#include "virtual_pointer.hpp"

#ifdef OVK_INPUT_PRELOAD

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using halvoris::e2e::ProtocolEvent;
using halvoris::e2e::ShellSession;

constexpr int kWidth = 720, kHeight = 1440;
using halvoris::e2e::shows_panel;

class EdgePullOnSway : public ::testing::Test {
 protected:
  void SetUp() override {
    bench::become_subreaper();
    session_ = std::make_unique<ShellSession>(ShellSession::Options{
        .width = kWidth, .height = kHeight, .input_devices = true, .settings = "[shell]\ntheme = \"light\"\n"});
    auto vp = bench::VirtualPointer::create(session_->sway().client_env(), kWidth, kHeight);
    ASSERT_TRUE(vp) << vp.error();
    pointer_.emplace(std::move(*vp));
    session_->start({.env = {{"WAYLAND_DEBUG", "client"}, {"QUARN_MOBILE", "1"}}});
    ASSERT_TRUE(session_->wait_running(20s)) << session_->log();
    ASSERT_TRUE(session_->put_background_beneath_shell());
    ASSERT_TRUE(session_->wait_quiet()) << "the home screen never settled\n" << session_->log();
  }

  void TearDown() override {
    if (session_) session_->shell().stop();
    pointer_.reset();
    session_.reset();
  }

  std::vector<ProtocolEvent> events_since(std::size_t mark) const {
    return halvoris::e2e::protocol_events(session_->shell().err().substr(mark));
  }
  static std::size_t buttons_in(const std::vector<ProtocolEvent>& events) {
    std::size_t n = 0;
    for (const ProtocolEvent& e : events)
      if (!e.request && e.name == "button" && e.object.starts_with("wl_pointer@")) ++n;
    return n;
  }
  static bool overlay_asked_for(const std::vector<ProtocolEvent>& events) {
    for (const ProtocolEvent& e : events)
      if (e.request && e.name == "get_layer_surface" && e.args.ends_with("\"ovk-overlay\"")) return true;
    return false;
  }

  // From (x, y) straight down by half the screen and let go, as a finger pulls; returns once the shell has
  // received the press and the release and has drawn all it drew for them. The protocol log's length
  // before the pull.
  std::size_t pull_down_from(int y) {
    const std::size_t mark = session_->shell().err().size();
    auto& p = *pointer_;
    bench::VirtualPointer::Result r = p.move_to(kWidth / 2, y);
    if (r) r = p.press();
    if (r) r = p.glide_to(kWidth / 2, y + kHeight / 2, 12, 30ms);
    if (r) r = p.release();
    if (r) r = p.move_to(kWidth - 1, kHeight - 1);  // out of the screenshots' way
    EXPECT_TRUE(r) << r.error();
    const auto end = bench::deadline_in(10s);
    while (buttons_in(events_since(mark)) < 2 && Clock::now() < end) std::this_thread::sleep_for(20ms);
    EXPECT_GE(buttons_in(events_since(mark)), 2u) << "the press and the release never reached the shell";
    EXPECT_TRUE(session_->wait_quiet());
    return mark;
  }

  std::optional<bench::Png> shot(const std::string& name) const {
    const std::string path = session_->screenshot(name);
    if (path.empty()) return std::nullopt;
    return bench::read_png(path);
  }

  std::unique_ptr<ShellSession> session_;
  std::optional<bench::VirtualPointer> pointer_;
};

TEST_F(EdgePullOnSway, APullFromTheStatusBarBandOpensThePanelAndOneFromBelowItNothing) {
  // 30 px down lies below the band: the pull moves nothing and leaves no panel.
  std::size_t mark = pull_down_from(30);
  EXPECT_FALSE(overlay_asked_for(events_since(mark))) << "a pull from 30 px asked for an overlay";
  auto below = shot("edge-pull-from-30");
  ASSERT_TRUE(below);
  EXPECT_FALSE(shows_panel(*below)) << "see " << HALVORIS_E2E_OUT << "/edge-pull-from-30.png";

  // 20 px down lies inside it: the pull brings the panel down, and the release lets it open.
  mark = pull_down_from(20);
  EXPECT_TRUE(overlay_asked_for(events_since(mark))) << "a pull from 20 px asked for no overlay";
  auto inside = shot("edge-pull-from-20");
  ASSERT_TRUE(inside);
  EXPECT_TRUE(shows_panel(*inside)) << "see " << HALVORIS_E2E_OUT << "/edge-pull-from-20.png";
}

}  // namespace

#endif

// The real shell on headless sway leaves its main surface alone while the launcher or the quick-settings
// panel opens and closes over it: counted in its own protocol log, it attaches no buffer to the main
// surface from the overlay's first frame until the main surface's frames stop being empty commits. A
// full home page lies under the overlays, so a repaint of the main surface would be real work.
//
// Around the motion the main surface may still be drawn: at the request's own turn (these requests
// redraw every surface) and once after the motion for the configures that sway sends every layer
// surface whenever one of them maps or unmaps (the toolkit repaints a configured surface).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "protocol_log.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using halvoris::e2e::ShellSession;

constexpr int kWidth = 720, kHeight = 1440;

class MainRedrawOnSway : public ::testing::Test {
 protected:
  void SetUp() override {
    bench::become_subreaper();
    session_ = std::make_unique<ShellSession>(ShellSession::Options{.width = kWidth,
                                                                    .height = kHeight,
                                                                    .settings = halvoris::e2e::full_home_pages(1),
                                                                    .apps = halvoris::e2e::generated_apps(30)});
    session_->start({.env = {{"WAYLAND_DEBUG", "client"}, {"QUARN_MOBILE", "1"}}});
    ASSERT_TRUE(session_->wait_running(20s)) << session_->log();
    ASSERT_TRUE(session_->wait_quiet()) << "the home screen never settled\n" << session_->shell().err();
    const auto main = halvoris::e2e::main_surface(halvoris::e2e::protocol_events(session_->shell().err()));
    ASSERT_TRUE(main) << "no main layer surface in the protocol log";
    main_ = *main;
  }

  void TearDown() override {
    if (session_) session_->shell().stop();
    session_.reset();
  }

  struct Drawn {
    std::size_t main = 0;        // buffers for the main surface
    std::size_t main_held = 0;   // of those, while the motion of the others held it back
    std::size_t others = 0;      // buffers for every other surface
  };
  // Sends one request and counts the buffers attached from then until the shell is quiet again.
  Drawn draw_after(const std::string& request) {
    const std::size_t mark = session_->shell().err().size();
    EXPECT_TRUE(session_->request(request)) << request;
    EXPECT_TRUE(session_->wait_quiet()) << request << " never settled";
    const auto events = halvoris::e2e::protocol_events(session_->shell().err().substr(mark));
    return {halvoris::e2e::attaches_to(events, main_), halvoris::e2e::attaches_while_held(events, main_),
            halvoris::e2e::attaches_besides(events, main_)};
  }

  std::unique_ptr<ShellSession> session_;
  std::string main_;
};

struct Case {
  const char* name;
  const char* open;
  const char* close;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OverlaysOverTheHome : public MainRedrawOnSway, public ::testing::WithParamInterface<Case> {};

TEST_P(OverlaysOverTheHome, OpenAndCloseWithoutRedrawingTheMainSurface) {
  const Case& c = GetParam();
  for (const char* request : {c.open, c.close}) {
    const Drawn d = draw_after(request);
    // The motion runs by the clock: how many frames it takes depends on how fast they are drawn.
    EXPECT_GE(d.others, 1u) << request << ": the overlay was drawn";
    EXPECT_EQ(d.main_held, 0u) << request << ": buffers for the main surface " << main_ << " while the overlay moved ("
                               << d.main << " in all)";
  }
  // The count does see the main surface: a request that redraws every surface repaints it.
  const Drawn all = draw_after(R"({"action":"app_activated","token":"none"})");
  EXPECT_GE(all.main, 1u);
}

INSTANTIATE_TEST_SUITE_P(Requests, OverlaysOverTheHome,
                         ::testing::Values(Case{"Launcher", R"({"action":"toggle_launcher"})",
                                                R"({"action":"toggle_launcher"})"},
                                           Case{"QuickSettings", R"({"action":"open_quick_settings"})",
                                                R"({"action":"open_quick_settings"})"}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

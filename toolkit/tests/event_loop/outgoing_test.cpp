// The loop's requests against a compositor that reads slower than the loop writes: they wait for it
// instead of overflowing libwayland's buffer (which breaks the display for good), a compositor that takes
// nothing for too long ends the loop with an error, and the steps of a turn that make many requests, or
// ask for many answers, leave the connection whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "event_loop/outgoing.hpp"
#include "event_loop/overlays_reconcile.hpp"
#include "event_loop/run.hpp"
#include "event_loop/toplevels.hpp"
#include "ovk/render/length.hpp"
#include "recording_app.hpp"
#include "support/slow_compositor.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using event_loop::outgoing::drain;
using event_loop::outgoing::Drained;

struct DrainCase {
  const char* name;
  bool full;                            // the socket is full before the drain
  std::optional<std::chrono::milliseconds> reads_after;  // none: the far end never reads
  std::size_t event_bytes;              // what the far end writes before it reads
  bool stop_requested;                  // the stop descriptor is readable
  std::chrono::milliseconds limit;
  Drained want;
};

class Drain : public ::testing::TestWithParam<DrainCase> {};

TEST_P(Drain, EndsAsTheFarEndAllows) {
  const DrainCase& c = GetParam();
  test::SlowCompositor far;
  if (c.full) far.fill();
  if (c.reads_after) far.start_reading(*c.reads_after, c.event_bytes);
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  if (c.stop_requested) {
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
  }
  auto r = drain(far.display(), c.limit, stop[0]);
  ::close(stop[0]);
  ::close(stop[1]);
  ASSERT_TRUE(r) << "errno " << r.error();
  EXPECT_EQ(*r, c.want);
  // However the wait ended, the display is whole and takes requests again.
  EXPECT_EQ(wl_display_get_error(far.display()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Drain,
    ::testing::Values(DrainCase{"NothingBuffered", false, std::nullopt, 0, false, 10s, Drained::Sent},
                      DrainCase{"ReadLater", true, 50ms, 0, false, 10s, Drained::Sent},
                      // The far end must write all its events before it reads: the wait reads them.
                      DrainCase{"WritesBeforeReading", true, 0ms, 1 << 20, false, 10s, Drained::Sent},
                      DrainCase{"NeverRead", true, std::nullopt, 0, false, 30ms, Drained::Stalled},
                      DrainCase{"StopRequested", true, std::nullopt, 0, true, 10s, Drained::Stopped}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MakeRoom, ACompositorThatTakesNothingEndsTheLoopWithAnError) {
  test::SlowCompositor far;
  test::RecordingFixture f;
  f.data.display = far.display();
  f.data.stall_limit = 20ms;
  far.fill();
  EXPECT_FALSE(event_loop::outgoing::make_room(f.data));
  EXPECT_TRUE(f.data.exit);
  ASSERT_TRUE(f.data.failure);
  EXPECT_EQ(to_string(*f.data.failure),
            "Wayland dispatch failed: the compositor took none of the pending requests for 0.02 s");
  // Once failed, nothing more is waited for.
  EXPECT_FALSE(event_loop::outgoing::make_room(f.data));
}

TEST(MakeRoom, ALoopOnItsWayOutDoesNotWait) {
  test::SlowCompositor far;
  test::RecordingFixture f;
  f.data.display = far.display();
  f.data.exit = true;  // a stop signal came
  far.fill();
  EXPECT_TRUE(event_loop::outgoing::make_room(f.data));
  EXPECT_FALSE(f.data.failure);
}

struct WindowsApp : test::RecordingApp {
  std::vector<OverlaySpec> declared;
  std::vector<OverlaySpec> overlays() override { return declared; }
};

// Two hundred new windows are a few dozen kilobytes of requests in one step, many times libwayland's
// buffer: with the socket full, each must wait for the compositor to read.
TEST(SlowCompositor, ManyNewOverlaysInOneTurnLeaveTheDisplayWhole) {
  test::SlowCompositor far;
  event_loop::AppData data;
  data.display = far.display();
  data.globals.compositor.reset(far.bind<wl_compositor>(&wl_compositor_interface, 4));
  data.globals.wm_base.reset(far.bind<xdg_wm_base>(&xdg_wm_base_interface, 1));
  auto app = std::make_unique<WindowsApp>();
  for (OverlayId id = 1; id <= 200; ++id) {
    OverlaySpec s;
    s.id = id;
    s.kind = OverlayKind::Window;
    s.width = Length::px(300);
    s.height = Length::px(200);
    app->declared.push_back(std::move(s));
  }
  data.app = std::move(app);
  far.fill();
  far.start_reading(100ms);
  event_loop::reconcile_overlays(data);
  EXPECT_EQ(data.overlays.size(), 200u);
  EXPECT_EQ(wl_display_get_error(far.display()), 0) << "a request was lost: the display is broken";
  EXPECT_FALSE(data.failure);
}

// Each token request is answered by an event; the far end that must write them all before it reads
// drops a client that asks for thousands at once.
TEST(SlowCompositor, TokensAreAskedForAFewAtATimeInTheOrderOfTheKeys) {
  test::SlowCompositor far;
  test::RecordingFixture f;
  f.data.display = far.display();
  f.data.globals.activation.reset(far.bind<xdg_activation_v1>(&xdg_activation_v1_interface, 1));
  far.start_reading(0ms);
  const auto n = event_loop::kTokensInFlight;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < 2 * n + 8; ++i) keys.push_back("app." + std::to_string(i));
  f.app->activation_answer = keys;

  auto asked = [&] {
    std::set<std::string> out;
    for (const auto& [tok, request] : f.data.token_requests) out.insert(request.key);
    return out;
  };
  auto keys_from = [&](std::size_t first, std::size_t count) {
    return std::set<std::string>(keys.begin() + first, keys.begin() + first + count);
  };
  // An answer erases its record, which destroys the request's proxy.
  auto answer_all = [&] { f.data.token_requests.clear(); };
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(asked(), keys_from(0, n));
  // No answer yet: a turn asks for nothing more.
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(asked().size(), n);
  answer_all();
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(asked(), keys_from(n, n));
  answer_all();
  EXPECT_EQ(wl_display_get_error(far.display()), 0);
  // The last ones are still awaited when the loop state goes: their proxies go with it (the leak check of
  // the sanitized build fails on any left behind).
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(asked(), keys_from(2 * n, 8));
}

// A flood of launches of one application asks for tokens far faster than the compositor answers them:
// what waits is one entry, and each launch still gets a token of its own, in order, after the others.
TEST(SlowCompositor, ABurstOfLaunchesOfOneKeyWaitsAsOneEntry) {
  test::SlowCompositor far;
  test::RecordingFixture f;
  f.data.display = far.display();
  f.data.globals.activation.reset(far.bind<xdg_activation_v1>(&xdg_activation_v1_interface, 1));
  far.start_reading(0ms);
  const auto n = event_loop::kTokensInFlight;
  const std::size_t burst = 3 * n + 5;
  f.app->activation_answer.assign(burst, "app.flooded");
  f.app->activation_answer.push_back("app.after");

  // The requests in flight are kept by token, so only the batches have an order.
  std::vector<std::multiset<std::string>> asked;
  auto answer_all = [&] {
    asked.emplace_back();
    for (const auto& [tok, request] : f.data.token_requests) asked.back().insert(request.key);
    // An answer erases its record, which destroys the request's proxy.
    f.data.token_requests.clear();
  };
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(f.data.token_requests.size(), n);
  EXPECT_EQ(f.data.waiting_tokens.size(), burst + 1 - n);
  EXPECT_EQ(f.data.waiting_tokens.runs(), 2u);  // the rest of the burst, then the other key
  while (!f.data.token_requests.empty()) {
    answer_all();
    event_loop::turn_after_dispatch(f.data);
  }
  std::vector<std::string> order(burst, "app.flooded");
  order.push_back("app.after");
  std::vector<std::multiset<std::string>> want;
  for (std::size_t i = 0; i < order.size(); i += n)
    want.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(i),
                      order.begin() + static_cast<std::ptrdiff_t>(std::min(i + n, order.size())));
  EXPECT_EQ(asked, want);
  EXPECT_TRUE(f.data.waiting_tokens.empty());
  EXPECT_EQ(wl_display_get_error(far.display()), 0);
}

}  // namespace
}  // namespace ovk

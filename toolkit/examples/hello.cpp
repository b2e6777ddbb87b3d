// A small application on ovk: a thread started in on_start sends messages, and update logs each one.
// It exists to show the run loop working end to end (the tests read its log lines).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ovk/app.hpp"

namespace {

struct Tick {
  int n = 0;
  unsigned polls_at_send = 0;
};

// Shared with the sender thread so a log line can tell in which loop turn a message was handled.
std::atomic<unsigned> g_polls{0};

class Hello : public ovk::App {
 public:
  const char* app_id() override { return "ovk-hello"; }

  void on_start(ovk::MessageSender sender) override {
    std::thread([sender] {
      for (int n = 1;; ++n) {
        // Sent while the loop is idle, so the loop wakes for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(n == 1 ? 300 : 1000));
        if (!sender.send_value(Tick{n, g_polls.load()})) return;
      }
    }).detach();
  }

  std::vector<ovk::Message> poll() override {
    g_polls.fetch_add(1);
    return {};
  }

  void update(ovk::Message m) override {
    if (const Tick* t = m.get<Tick>()) {
      // polls counts loop turns: a message handled in the turn it arrived in sees exactly one more poll.
      std::fprintf(stderr, "hello: update tick %d turns_since_send=%u\n", t->n,
                   g_polls.load() - t->polls_at_send);
    }
  }

  void resized(std::uint32_t w, std::uint32_t h) override {
    std::fprintf(stderr, "hello: resized %ux%u\n", w, h);
  }
  void on_first_frame() override { std::fputs("hello: first frame\n", stderr); }
  ovk::Element view() override { return ovk::Element{}; }
  void gesture_released(const ovk::input::gesture::ReleaseOutcome& o) override {
    namespace r = ovk::input::gesture::release;
    const char* kind = std::holds_alternative<r::SwipeUp>(o)          ? "SwipeUp"
                       : std::holds_alternative<r::SwipeCancel>(o)    ? "SwipeCancel"
                       : std::holds_alternative<r::OutsideRelease>(o) ? "OutsideRelease"
                                                                      : "other";
    std::fprintf(stderr, "hello: gesture released %s\n", kind);
  }
  std::optional<ovk::Message> toplevel_message(const ovk::ToplevelEvent& e) override {
    std::fprintf(stderr, "hello: toplevel %s id=%u app_id=%s\n",
                 e.kind == ovk::ToplevelEvent::Kind::Opened ? "opened" : "closed", e.id, e.app_id.c_str());
    return std::nullopt;
  }
};

}  // namespace

int main() {
  auto r = ovk::run(Hello{});
  if (!r) {
    std::fprintf(stderr, "ovk::run failed during init: %s\n", ovk::to_string(r.error()).c_str());
    return 1;
  }
  std::fputs("hello: loop ended\n", stderr);
  return 0;
}

#pragma once
// An application that records what the toolkit asks of it, and a loop state around it without a
// compositor, for tests of the loop's own logic.
#include <memory>
#include <string>
#include <vector>

#include "event_loop/app_data.hpp"

namespace ovk::test {

struct RecordingApp : App {
  std::vector<std::string> calls;
  std::vector<Message> poll_answer;
  std::vector<std::string> activation_answer;
  std::vector<int> updated;                  // int payloads of updated messages, in order
  std::map<int, RedrawTargets> targets_for;  // redraw targets by int payload; absent key: empty list
  int polls = 0;
  int views = 0;
  int overlay_calls = 0;
  int first_frames = 0;
  bool animating = false;
  bool defer = false;

  const char* app_id() override { return "recording"; }
  void on_start(MessageSender) override { calls.push_back("on_start"); }
  std::vector<Message> poll() override {
    ++polls;
    calls.push_back("poll");
    return std::exchange(poll_answer, {});
  }
  std::vector<std::string> activation_requests() override {
    calls.push_back("activation_requests");
    return std::exchange(activation_answer, {});
  }
  RedrawTargets redraw_targets(const Message& m) override {
    calls.push_back("redraw_targets");
    const int* v = m.get<int>();
    if (v && targets_for.contains(*v)) return targets_for[*v];
    return std::vector<SurfaceKey>{};
  }
  void update(Message m) override {
    calls.push_back("update");
    if (const int* v = m.get<int>()) updated.push_back(*v);
  }
  Element view() override {
    ++views;
    calls.push_back("view");
    return Element{};
  }
  std::vector<OverlayId> declared;  // overlays declared every turn (views left empty)
  std::vector<OverlaySpec> overlays() override {
    ++overlay_calls;
    calls.push_back("overlays");
    std::vector<OverlaySpec> out;
    for (OverlayId id : declared) {
      OverlaySpec s;
      s.id = id;
      out.push_back(std::move(s));
    }
    return out;
  }
  void on_first_frame() override { ++first_frames; }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resized_to;  // physical sizes, in order
  void resized(std::uint32_t width, std::uint32_t height) override { resized_to.emplace_back(width, height); }
  bool is_animating() override { return animating; }
  bool defer_main_redraw() override { return defer; }
  std::optional<Message> activation_token_message(const std::string& key, const std::string& token) override {
    return Message::of(key + "|" + token);
  }
};

struct RecordingFixture {
  RecordingFixture() {
    auto a = std::make_unique<RecordingApp>();
    app = a.get();
    data.app = std::move(a);
    data.pacer = event_loop::initial_last_frame();
  }
  event_loop::AppData data;
  RecordingApp* app = nullptr;
};

}  // namespace ovk::test

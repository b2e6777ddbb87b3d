#pragma once
// What the media-player tests share: a private session bus, the scriptable test player, the bus
// thread under test with its channel ends, and PNG bodies made on the spot.
#include <gtest/gtest.h>
#include <spng.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channel.hpp"
#include "mpris/bus.hpp"
#include "bench/process.hpp"

namespace halvoris::mpris::testing {

using namespace std::chrono_literals;

// A PNG of w × h; `gray` makes a one-channel image, `depth` its bit depth (8 or 16).
inline std::vector<std::uint8_t> encode_png(std::uint32_t w, std::uint32_t h, bool gray = false, int depth = 8) {
  const int channels = gray ? 1 : 4;
  const std::size_t bytes_per = static_cast<std::size_t>(channels) * (depth / 8);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(w) * h * bytes_per);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(gray ? 0x80 : (i % 4 == 3 ? 255 : 40 * (i % 4)));
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = w;
  ihdr.height = h;
  ihdr.bit_depth = static_cast<std::uint8_t>(depth);
  ihdr.color_type = gray ? SPNG_COLOR_TYPE_GRAYSCALE : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  std::vector<std::uint8_t> out;
  if (spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    std::size_t len = 0;
    int err = 0;
    auto* buf = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &len, &err));
    if (buf) out.assign(buf, buf + len);
    std::free(buf);
  }
  spng_ctx_free(ctx);
  return out;
}

// Polls `pred` until it holds or the deadline passes.
inline bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds deadline = 10s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return pred();
}

class PrivateBus {
 public:
  PrivateBus() {
    bench::become_subreaper();
    daemon_ = bench::Process::start({.argv = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}});
    if (!daemon_.wait_out("\n", 5s)) return;
    address_ = daemon_.out();
    address_.resize(address_.find('\n'));
  }
  ~PrivateBus() { daemon_.stop(); }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  [[nodiscard]] const std::string& address() const { return address_; }
  [[nodiscard]] bench::Env env() const { return {{"DBUS_SESSION_BUS_ADDRESS", address_}}; }
  [[nodiscard]] bool ok() const { return !address_.empty(); }

 private:
  bench::Process daemon_;
  std::string address_;
};

class TestPlayer {
 public:
  explicit TestPlayer(const PrivateBus& bus)
      : child_(bench::Process::start({.argv = {HALVORIS_TEST_PLAYER}, .env = bus.env(), .stdin_pipe = true})) {}
  ~TestPlayer() { child_.stop(); }
  TestPlayer(const TestPlayer&) = delete;
  TestPlayer& operator=(const TestPlayer&) = delete;

  // Runs one command line and waits for its answer.
  bool run(const std::string& line) {
    child_.write_stdin(line + "\n");
    ++commands_;
    return eventually([&] { return bench::count(child_.out(), "ok\n") >= commands_; }, 5s);
  }
  [[nodiscard]] std::size_t calls(const std::string& method) const {
    return bench::count(child_.out(), "call " + method + "\n");
  }
  bool wait_calls(const std::string& method, std::size_t n) const {
    return eventually([&] { return calls(method) >= n; }, 5s);
  }
  void quit() { child_.stop(); }

 private:
  bench::Process child_;
  std::size_t commands_ = 0;
};

// The bus thread on a detached thread of its own, with the ends the loop and the art thread would hold.
class BusUnderTest {
 public:
  explicit BusUnderTest(const std::string& address) {
    auto [snap_tx, snap_rx] = channel::make<MprisSnapshot>();
    auto [cmd_tx, cmd_rx] = channel::make<MprisCommand>();
    auto [req_tx, req_rx] = channel::make<ArtRequest>();
    auto [res_tx, res_rx] = channel::make<ArtResult>();
    snap_rx_ = std::move(snap_rx);
    art_rx_ = std::move(req_rx);
    commands = std::move(cmd_tx);
    art_results = std::move(res_tx);
    bus::start(std::move(snap_tx), std::move(cmd_rx), std::move(req_tx), std::move(res_rx), address);
  }

  const std::vector<MprisSnapshot>& snapshots() {
    for (auto& s : snap_rx_.drain()) seen_.push_back(std::move(s));
    return seen_;
  }
  // The first snapshot from index `from` on that satisfies `pred`.
  std::optional<MprisSnapshot> wait_for(const std::function<bool(const MprisSnapshot&)>& pred,
                                        std::size_t from = 0, std::chrono::milliseconds deadline = 10s) {
    std::optional<MprisSnapshot> found;
    eventually(
        [&] {
          const auto& all = snapshots();
          for (std::size_t i = from; i < all.size(); ++i)
            if (pred(all[i])) {
              found = all[i];
              return true;
            }
          return false;
        },
        deadline);
    return found;
  }
  // Waits until no snapshot has arrived for `quiet` and gives how many there are then.
  std::size_t settle(std::chrono::milliseconds quiet = 400ms) {
    std::size_t n = snapshots().size();
    while (true) {
      std::this_thread::sleep_for(quiet);
      std::size_t now = snapshots().size();
      if (now == n) return n;
      n = now;
    }
  }
  std::vector<ArtRequest> art_requests() {
    for (auto& r : art_rx_.drain()) requests_.push_back(std::move(r));
    return requests_;
  }

  channel::Sender<MprisCommand> commands;
  channel::Sender<ArtResult> art_results;

 private:
  channel::Receiver<MprisSnapshot> snap_rx_;
  channel::Receiver<ArtRequest> art_rx_;
  std::vector<MprisSnapshot> seen_;
  std::vector<ArtRequest> requests_;
};

}  // namespace halvoris::mpris::testing

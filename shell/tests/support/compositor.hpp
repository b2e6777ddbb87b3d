#pragma once
// A recording stand-in for the compositor's socket in a harness's runtime directory, and the notices the
// shell delivered to it.
#include <string>
#include <vector>

#include "ipc/client.hpp"
#include "ipc/sockets.hpp"
#include "support/shell_harness.hpp"

namespace halvoris::testing {

class RecordingCompositor {
 public:
  // Points the harness's XDG_RUNTIME_DIR and WAYLAND_DISPLAY at the recorder; call before `start`.
  // "wayland-0" is the display a client assumes when WAYLAND_DISPLAY is unset, so a shell that guessed the
  // missing name would still be heard here.
  explicit RecordingCompositor(ShellHarness& h)
      : path_((h.dir() / "quarn-wayland-0.sock").string()), listener_(path_) {
    h.fake.env.vars["XDG_RUNTIME_DIR"] = h.dir().string();
    h.fake.env.vars["WAYLAND_DISPLAY"] = "wayland-0";
  }

  [[nodiscard]] bool ok() const { return listener_.ok(); }
  [[nodiscard]] const std::string& path() const { return path_; }

  // Every notice delivered so far, in order, without its line feed. The shell's notices go through one
  // worker in order, so a marker sent after them through the same worker arrives after all of them: the
  // list is complete without waiting for a silence.
  std::vector<std::string> notices() {
    ipc::send(path_, kMarker);
    std::vector<std::string> got;
    for (std::size_t k = seen_ + 1;; ++k) {
      got = listener_.wait_for(k);
      if (got.size() < k) return {"(the marker never arrived)"};
      if (got[k - 1] == std::string(kMarker) + "\n") break;
    }
    seen_ = got.size();
    std::vector<std::string> out;
    for (auto& n : got) {
      if (n == std::string(kMarker) + "\n") continue;
      if (n.ends_with('\n')) n.pop_back();
      out.push_back(std::move(n));
    }
    return out;
  }

 private:
  static constexpr const char* kMarker = "(end of notices)";
  std::string path_;
  RecordingListener listener_;
  std::size_t seen_ = 0;
};

}  // namespace halvoris::testing

#pragma once
// The thread "color-scheme-watcher": it runs `gsettings monitor org.gnome.desktop.interface
// color-scheme` and turns every line the monitor prints into Message::ColorSchemeChanged, dark when
// the line names "prefer-dark". It never reads the key's current value itself.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "message.hpp"

namespace halvoris::system::color_scheme_watcher {

// A line longer than this is cut, at a whole character, as it is read: the monitor prints a few words a
// line, and a program that printed without end must not fill the shell's memory.
inline constexpr std::size_t kMaxLineBytes = 1024;

// Cuts a byte stream into lines: "\n" ends one, a "\r" before it goes too, and text left at the end
// of the stream is a line of its own. What a line holds past kMaxLineBytes is dropped unread.
class LineSplitter {
 public:
  // The lines that `bytes` completes.
  [[nodiscard]] std::vector<std::string> feed(std::string_view bytes);
  // The unterminated rest, once the stream has ended.
  [[nodiscard]] std::optional<std::string> finish();

 private:
  // The start of the line not ended yet: at most one byte past the cut, which tells whether the cut
  // falls inside a character.
  std::string pending_;
};

[[nodiscard]] bool line_is_dark(std::string_view line);

struct Options {
  std::string program = "gsettings";
  // The search path for the program; the process's PATH when none.
  std::optional<std::string> path;
  // Changes to the monitor's environment: a value sets the variable, none removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

// The thread body. `send` gives false once the loop is gone. Returns when the monitor's output ends
// or the loop is gone, after the monitor has exited.
void watch(std::function<bool(Message)> send, const Options& options = {});

// watch on the detached thread "color-scheme-watcher"; false when the thread cannot be made.
bool start(std::function<bool(Message)> send, Options options = {});

}  // namespace halvoris::system::color_scheme_watcher

/*
 * Turns the text of a Wayland debug log into events and answers questions about them by scanning
 * the list front to back. protocol_events does the parsing, and the other functions that take
 * events rely on its log order and compare objects as whole "interface@number" strings. The
 * surface string from main_surface can therefore be passed straight to the attach counters.
 */
#include "protocol_log.hpp"

#include <optional>
#include <regex>
#include <sstream>

#include "process.hpp"

namespace halvoris::e2e {

std::vector<ProtocolEvent> protocol_events(std::string_view log) {
  // Groups: 1 and 2 are the time, 3 the arrow, 4 the object, 5 the message name, 6 the raw
  // arguments; a braced field before the object is matched but dropped.
  static const std::regex line(R"(^\[\s*(\d+)\.(\d+)\]\s+(-> )?(?:\{[^}]*\} )?(\w+@\d+)\.(\w+)\((.*)\)\s*$)");
  std::vector<ProtocolEvent> out;
  std::istringstream in{std::string(log)};
  std::string l;
  std::smatch m;
  while (std::getline(in, l)) {
    // Other output mixed into the log is skipped, not treated as an error.
    if (!std::regex_match(l, m, line)) continue;
    ProtocolEvent e;
    // The fraction is read as thousandths, so it must have three digits: "12.045" gives 12 + 45 /
    // 1000.
    e.ms = std::stod(m[1].str()) + std::stod(m[2].str()) / 1000.0;
    e.request = m[3].matched;
    e.object = m[4].str();
    e.name = m[5].str();
    e.args = m[6].str();
    out.push_back(std::move(e));
  }
  return out;
}

std::size_t commits_in(std::string_view log) {
  return bench::count(log, ".commit()");
}

std::optional<std::string> main_surface(const std::vector<ProtocolEvent>& events) {
  // The toolkit's main layer surface goes by this namespace; overlays and other outputs by others.
  static const std::regex main_layer(R"(^new id zwlr_layer_surface_v1@\d+, (wl_surface@\d+), .*"ovk-wayland"$)");
  std::smatch m;
  for (const ProtocolEvent& e : events)
    if (e.request && e.name == "get_layer_surface" && std::regex_match(e.args, m, main_layer)) return m[1].str();
  return std::nullopt;
}

std::vector<std::string> overlay_layers(const std::vector<ProtocolEvent>& events) {
  static const std::regex overlay(R"(^new id (zwlr_layer_surface_v1@\d+), .*"ovk-overlay"$)");
  std::vector<std::string> out;
  std::smatch m;
  for (const ProtocolEvent& e : events)
    if (e.request && e.name == "get_layer_surface" && std::regex_match(e.args, m, overlay))
      out.push_back(m[1].str());
  return out;
}

std::vector<std::string> objects_made(const std::vector<ProtocolEvent>& events,
                                      const std::string& interface) {
  // `interface` goes into the pattern unescaped, so it must hold no regex metacharacters.
  const std::regex made("(?:^|, )new id (" + interface + R"(@\d+))");
  std::vector<std::string> out;
  std::smatch m;
  for (const ProtocolEvent& e : events)
    if (e.request && std::regex_search(e.args, m, made)) out.push_back(m[1].str());
  return out;
}

bool destroyed(const std::vector<ProtocolEvent>& events, const std::string& object) {
  const std::string made = "new id " + object;
  bool live = false;
  for (const ProtocolEvent& e : events) {
    // The end or comma after the number keeps "wl_surface@1" from matching "new id wl_surface@12".
    if (e.request && e.args.starts_with(made) && (e.args.size() == made.size() || e.args[made.size()] == ','))
      live = true;
    if (live && e.request && e.object == object && e.name == "destroy") return true;
  }
  return false;
}

namespace {
bool is_attach(const ProtocolEvent& e) {
  // Requiring a wl_buffer argument leaves out attaches of a null buffer, which remove the
  // surface's content.
  return e.request && e.name == "attach" && e.object.starts_with("wl_surface@") && e.args.starts_with("wl_buffer@");
}
}  // namespace

std::size_t attaches_to(const std::vector<ProtocolEvent>& events, const std::string& surface) {
  std::size_t n = 0;
  for (const ProtocolEvent& e : events)
    if (is_attach(e) && e.object == surface) ++n;
  return n;
}

std::size_t attaches_besides(const std::vector<ProtocolEvent>& events, const std::string& surface) {
  std::size_t n = 0;
  for (const ProtocolEvent& e : events)
    if (is_attach(e) && e.object != surface) ++n;
  return n;
}

std::size_t attaches_while_held(const std::vector<ProtocolEvent>& events, const std::string& surface) {
  // With A as `surface`: attach A, commit A, attach B, attach A, commit A, frame A sets
  // first_other to 2 and last_rearm to 5, so the attach at 3 counts and the result is 1.
  std::optional<std::size_t> first_other, last_rearm;
  bool attached = false;  // since the surface's last commit
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ProtocolEvent& e = events[i];
    if (is_attach(e) && e.object != surface && !first_other) first_other = i;
    if (!e.request || e.object != surface) continue;
    if (is_attach(e)) attached = true;
    if (e.name == "frame" && !attached) last_rearm = i;
    if (e.name == "commit") attached = false;
  }
  std::size_t n = 0;
  // Without both marks, or with the re-arm before the other surface's first buffer, the result is
  // 0.
  if (first_other && last_rearm)
    for (std::size_t i = *first_other; i < *last_rearm; ++i)
      if (is_attach(events[i]) && events[i].object == surface) ++n;
  return n;
}

}  // namespace halvoris::e2e

#include "ipc/request.hpp"

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

#include "config/utf8.hpp"
#include "config/values.hpp"
#include "json_strict.hpp"

namespace halvoris::ipc {

namespace {

using Json = nlohmann::json;

// A member of the top-level object as far as the parameters care: its JSON kind and, for the kinds
// a parameter can take, its value. Containers keep only their kind.
struct Member {
  std::variant<std::monostate, bool, double, std::string> value;  // monostate: null or a container
};

// Reads the top-level object's members without building a tree; the strict reader checks the syntax,
// the nesting and that nothing but white space surrounds the value.
class TopLevel final : public nlohmann::json_sax<Json> {
 public:
  bool is_object = false;
  std::map<std::string, Member, std::less<>> members;

  bool null() override { return scalar({}); }
  bool boolean(bool v) override { return scalar({v}); }
  bool number_integer(number_integer_t v) override { return scalar({static_cast<double>(v)}); }
  bool number_unsigned(number_unsigned_t v) override { return scalar({static_cast<double>(v)}); }
  bool number_float(number_float_t v, const string_t&) override { return scalar({v}); }
  bool string(string_t& v) override { return scalar({std::move(v)}); }
  bool binary(binary_t&) override { return scalar({}); }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    if (depth_ == 1) key_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool scalar(Member m) {
    if (depth_ == 1) members[key_] = std::move(m);  // a repeated key: the last one counts
    return true;
  }
  bool open(bool object) {
    if (depth_ == 0) is_object = object;
    if (depth_ == 1) members[key_] = Member{};
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  std::string key_;
};

struct Action {
  std::string_view name;
  Message message;  // its parameters are filled in from the request
};

const std::array<Action, 18>& actions() {
  using namespace message;
  static const std::array<Action, 18> table{{
      {"open_quick_settings", OpenQuickSettings{}},
      {"start_wipe_down", StartWipeDown{}},
      {"wiping", Wiping{}},
      {"wipe_done", WipeDone{}},
      {"toggle_calendar", ToggleCalendar{}},
      {"reveal_dock", RevealDock{}},
      {"hide_dock", HideDock{}},
      {"app_activated", AppActivated{}},
      {"launcher_search_submit", LauncherSearchSubmit{}},
      {"launcher_search_open", LauncherSearchOpen{}},
      {"show_power_menu", ShowPowerMenu{}},
      {"toggle_overview", ToggleOverview{}},
      {"toggle_launcher", ToggleLauncher{}},
      {"start_launcher_wipe", StartLauncherWipe{}},
      {"launcher_wiping", LauncherWiping{}},
      {"launcher_wipe_done", LauncherWipeDone{}},
      {"show_homescreen", ShowHomescreen{}},
      {"hide_homescreen", ShowHomescreen{}},
  }};
  return table;
}

template <class T>
T member_or(const std::map<std::string, Member, std::less<>>& members, std::string_view key, T fallback) {
  auto it = members.find(key);
  if (it == members.end()) return fallback;
  if (const T* v = std::get_if<T>(&it->second.value)) return *v;
  return fallback;
}

}  // namespace

std::optional<Request> parse_request(std::string_view line) {
  if (!config::utf8::is_valid(line)) return std::nullopt;
  TopLevel sax;
  // A number beyond a double is valid JSON, and no request is dropped for a parameter: it is read as an
  // infinity of its sign, which the handlers clamp like any other value out of range.
  if (!json_strict::sax_parse(line, sax, json_strict::Numbers::BeyondDoubleAsInfinity)) return std::nullopt;
  if (!sax.is_object) return std::nullopt;
  auto action_it = sax.members.find(std::string_view("action"));
  if (action_it == sax.members.end()) return std::nullopt;
  const auto* action = std::get_if<std::string>(&action_it->second.value);
  if (!action) return std::nullopt;

  for (const Action& a : actions()) {
    if (a.name != *action) continue;
    const auto& m = sax.members;
    // The number as the nearest double (the parser's reading), then the nearest float: infinity past
    // the largest, which a plain conversion leaves undefined.
    const float progress = config::values::narrow_to_f32(member_or<double>(m, "progress", 0.0));
    const bool committed = member_or<bool>(m, "committed", false);
    Message msg = a.message;
    std::visit(
        [&](auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, message::Wiping> || std::is_same_v<T, message::LauncherWiping>) {
            v.progress = progress;
          } else if constexpr (std::is_same_v<T, message::WipeDone> ||
                               std::is_same_v<T, message::LauncherWipeDone>) {
            v.committed = committed;
            v.progress = progress;
          } else if constexpr (std::is_same_v<T, message::AppActivated>) {
            v.token = member_or<std::string>(m, "token", {});
            v.app_id = member_or<std::string>(m, "app_id", {});
          } else if constexpr (std::is_same_v<T, message::LauncherSearchOpen>) {
            v.query = member_or<std::string>(m, "query", {});
          }
        },
        msg);
    return Request{a.name, std::move(msg)};
  }
  return std::nullopt;
}

}  // namespace halvoris::ipc

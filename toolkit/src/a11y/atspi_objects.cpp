/*
 * Answers AT-SPI calls over sd-bus from the last published tree and turns the differences between
 * trees into signals. publish stores the tree with two lookup maps, id to position and child to
 * parent, and queues what tree_events reports; take_events drains that queue and emit sends one
 * entry. A call enters at on_call, then handle resolves its path to a Target, checks that the
 * object offers the interface, and replies itself or through reply_accessible and reply_property.
 * Requests to act on a node leave the tree untouched and go out through forward. mutex_ guards the
 * state both sides share.
 */
#include "a11y/atspi_objects.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace ovk::a11y {
namespace {

// Ends in a slash, so path_of can append the decimal id directly and handle can parse what follows
// it as the id.
constexpr const char* kNodePrefix = "/org/a11y/atspi/accessible/";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kValue = "org.a11y.atspi.Value";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kEditableText = "org.a11y.atspi.EditableText";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// Id 0 is reserved for the application object: path_of turns it into the root path, and parent_
// uses it as the parent of the tree's root. A node must not carry it.
constexpr NodeId kApp = 0;
constexpr std::uint32_t kCoordParent = 2;  // the application object above the window node

// Kept apart from atspi_role because the application object has no Node and so no Role to map.
constexpr std::uint32_t kRoleApplication = 75;

bool is_text_input(Role r) {
  return r == Role::TextInput || r == Role::MultilineTextInput;
}
// These roles report a true toggle as checked; on another role it reads as pressed, unless the
// node itself is marked checkable.
bool is_checkable(Role r) {
  return r == Role::CheckBox || r == Role::Switch || r == Role::RadioButton;
}

// Characters [start, end) of a text; end < 0 means to the end.
std::string char_range(std::string_view text, std::int32_t start, std::int32_t end) {
  // Offsets count characters while substr counts bytes, so the byte position is summed from the
  // length of each character. With lengths {1, 2, 1}, the range [1, 2) gives from = 1 and to = 3,
  // which is the two-byte character in the middle.
  const std::vector<std::uint8_t> lengths = character_lengths(text);
  const auto count = static_cast<std::int32_t>(lengths.size());
  // The end is settled first because std::clamp needs its lower bound not to exceed its upper one;
  // here end is already between 0 and count. A start past the end collapses to an empty result:
  // start 5 with end 2 becomes [2, 2).
  if (end < 0 || end > count) end = count;
  start = std::clamp(start, 0, end);
  std::size_t from = 0;
  for (std::int32_t i = 0; i < start; ++i) from += lengths[std::size_t(i)];
  std::size_t to = from;
  for (std::int32_t i = start; i < end; ++i) to += lengths[std::size_t(i)];
  return std::string(text.substr(from, to - from));
}

}  // namespace

// The switch has no default, so compilers that check enum switches can point out a new Role
// without a case; such a role would fall through to 0. Both text inputs share one number and are
// told apart by the single-line and multi-line states in atspi_states.
std::uint32_t atspi_role(Role role) {
  switch (role) {
    case Role::Window:
      return 69;
    case Role::GenericContainer:
      return 39;  // panel
    case Role::Button:
      return 43;  // push button
    case Role::Switch:
      return 62;  // toggle button
    case Role::CheckBox:
      return 7;
    case Role::RadioButton:
      return 44;
    case Role::ListItem:
      return 32;
    case Role::TextInput:
    case Role::MultilineTextInput:
      return 79;  // entry
    case Role::Slider:
      return 51;
    case Role::TextRun:
      return 116;  // static
    case Role::Dialog:
      return 16;
    case Role::Label:
      return 29;
    case Role::Image:
      return 27;
    case Role::Splitter:
      return 50;  // separator
    case Role::ProgressIndicator:
      return 42;
  }
  return 0;
}

std::pair<std::uint32_t, std::uint32_t> atspi_states(const Node& n, bool focused, bool window_active) {
  // State numbers pass 31 (checkable is 41), so the set is gathered in 64 bits and the shifted one
  // must be 64 bits wide too. State 41 ends up as bit 41 - 32 = 9 of the second word.
  std::uint64_t bits = 0;
  auto set = [&](std::uint32_t s) { bits |= std::uint64_t{1} << s; };
  // Hidden removes only the showing state; visible is set for hidden nodes as well.
  if (!n.hidden) set(kStateShowing);
  set(kStateVisible);
  if (!n.disabled) {
    set(kStateEnabled);
    set(kStateSensitive);
  }
  if (n.actions.has(Action::Focus)) set(kStateFocusable);
  if (focused) set(kStateFocused);
  if (n.role == Role::Window && window_active) set(kStateActive);
  // One toggle value feeds two different states. A switch with toggled = true becomes checkable
  // and checked, while a plain button with toggled = true becomes pressed. A toggle that is absent
  // counts as off.
  if (is_checkable(n.role) || n.checkable) {
    set(kStateCheckable);
    if (n.toggled.value_or(false)) set(kStateChecked);
  } else if (n.toggled.value_or(false)) {
    set(kStatePressed);
  }
  if (is_text_input(n.role)) {
    set(kStateEditable);
    set(n.role == Role::MultilineTextInput ? kStateMultiLine : kStateSingleLine);
  }
  // Low word first, the order in which GetState sends them. An enabled, shown node with nothing
  // else set has bits 8, 24, 25 and 30, giving {0x43000100, 0}.
  return {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
}

std::vector<Action> ordered_actions(const ActionSet& set) {
  std::vector<Action> out;
  // The position in the result is the index clients pass to DoAction, so GetActions, NActions and
  // DoAction must go through this same list. Absent actions leave no gap: a node with Click and
  // Focus has Focus at 1, one with Focus alone has it at 0. Inserting an entry in the middle
  // shifts the numbers after it.
  for (Action a : {Action::Click, Action::Focus, Action::Decrement, Action::Increment, Action::SetValue,
                   Action::ScrollDown, Action::ScrollUp, Action::ScrollLeft, Action::ScrollRight,
                   Action::ScrollIntoView}) {
    if (set.has(a)) out.push_back(a);
  }
  return out;
}

const char* action_name(Action a) {
  switch (a) {
    case Action::Click:
      return "click";
    case Action::Focus:
      return "focus";
    case Action::Decrement:
      return "decrement";
    case Action::Increment:
      return "increment";
    case Action::SetValue:
      return "set-value";
    case Action::ScrollDown:
      return "scroll-down";
    case Action::ScrollUp:
      return "scroll-up";
    case Action::ScrollLeft:
      return "scroll-left";
    case Action::ScrollRight:
      return "scroll-right";
    case Action::ScrollIntoView:
      return "scroll-into-view";
    case Action::ShowContextMenu:
      return "show-context-menu";
  }
  return "";
}

// The object a call is addressed to. `node` points into tree_.nodes, so a Target may be used only
// while mutex_ stays held; a publish in between would replace the vector under it.
struct AtspiObjects::Target {
  NodeId id = kApp;
  const Node* node = nullptr;  // null for the application object
};

void AtspiObjects::publish(TreeUpdate tree, bool announce) {
  // Both maps are built before the lock is taken, so a call being answered waits only for the
  // comparison and the moves. The stored positions stay right after the move because the node
  // vector is handed over whole.
  std::unordered_map<NodeId, std::size_t> index;
  std::unordered_map<NodeId, NodeId> parent;
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    index[tree.nodes[i].first] = i;
    for (NodeId c : tree.nodes[i].second.children) parent[c] = tree.nodes[i].first;
  }
  // The root is no node's child, so it gets the application as its parent here; walking up from a
  // node by parent_ then ends at the application object.
  parent[tree.root] = kApp;
  std::lock_guard lock(mutex_);
  // An unannounced tree also drops events still waiting in the queue. An announced one is compared
  // only if a tree came before it, so the first tree after construction or reset queues nothing.
  if (!announce) {
    events_.clear();
  } else if (has_tree_) {
    // Must run before tree_ is overwritten below, since it needs the old and the new tree side by
    // side.
    std::vector<Event> changes = tree_events(tree_, tree, window_focused_);
    events_.insert(events_.end(), std::make_move_iterator(changes.begin()),
                   std::make_move_iterator(changes.end()));
  }
  tree_ = std::move(tree);
  index_ = std::move(index);
  parent_ = std::move(parent);
  has_tree_ = true;
}

std::vector<Event> AtspiObjects::take_events() {
  std::lock_guard lock(mutex_);
  // The exchange leaves an empty queue behind under the same lock, so an event is handed out once
  // and one queued meanwhile waits for the next call.
  return std::exchange(events_, {});
}

void AtspiObjects::reset() {
  std::lock_guard lock(mutex_);
  tree_ = {};
  index_.clear();
  parent_.clear();
  // Makes the next announced publish count as a first tree, with no comparison against the emptied
  // one. The window focus, bus name, desktop reference and application id are kept across a reset.
  has_tree_ = false;
  events_.clear();
}

int AtspiObjects::emit(sd_bus* bus, const Event& e) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    path = path_of(e.source);
  }
  sd_bus_message* raw = nullptr;
  // The body is built in the order of the AT-SPI event signature: a string, two integers, a
  // variant and a dictionary. The appends below must keep that order.
  int rc = sd_bus_message_new_signal(bus, &raw, path.c_str(), e.interface, e.member);
  if (rc < 0) return rc;
  // Takes ownership at once, so the message is released on each later return, whether or not an
  // append failed.
  std::unique_ptr<sd_bus_message, decltype(&sd_bus_message_unref)> m(raw, &sd_bus_message_unref);
  rc = sd_bus_message_append(m.get(), "sii", e.detail.c_str(), e.detail1, e.detail2);
  if (rc >= 0) {
    // sd-bus reads its variadic arguments by the type letters, so the C type passed has to match
    // the letter exactly. That is why each alternative of the variant has its own append.
    if (const auto* i = std::get_if<std::int32_t>(&e.data)) {
      rc = sd_bus_message_append(m.get(), "v", "i", *i);
    } else if (const auto* d = std::get_if<double>(&e.data)) {
      rc = sd_bus_message_append(m.get(), "v", "d", *d);
    } else if (const auto* t = std::get_if<std::string>(&e.data)) {
      rc = sd_bus_message_append(m.get(), "v", "s", t->c_str());
    } else if (const auto* ref = std::get_if<ObjectRef>(&e.data)) {
      // The name and path are copied out under the lock and the lock is dropped before sending, so
      // the bus write does not hold up a publish. append_ref is not used here because it expects
      // the lock to be held.
      std::string name, child;
      {
        std::lock_guard lock(mutex_);
        name = bus_name_;
        child = path_of(ref->id);
      }
      rc = sd_bus_message_append(m.get(), "v", "(so)", name.c_str(), child.c_str());
    }
  }
  // A count of 0 writes an empty dictionary, which the signature still requires.
  if (rc >= 0) rc = sd_bus_message_append(m.get(), "a{sv}", 0);
  if (rc >= 0) rc = sd_bus_send(bus, m.get(), nullptr);
  return rc;
}

// Runs with mutex_ held by handle, because it reads the node. The callback therefore runs under
// that lock too and must not call back into a method that takes it: std::mutex is not recursive,
// and the thread would block on itself.
void AtspiObjects::forward(Action action, const Target& t,
                           std::variant<std::monostate, std::string, double> data) {
  ActionRequest r{action, t.id, std::move(data), std::nullopt};
  // The identity comes from the tree the call was resolved against; a request on the application
  // object carries none.
  if (t.node) r.identity = t.node->identity;
  forward_(std::move(r));
}

void AtspiObjects::set_window_bounds(Bounds b) {
  std::lock_guard lock(mutex_);
  window_bounds_ = b;
}
void AtspiObjects::set_window_focused(bool focused) {
  std::lock_guard lock(mutex_);
  // An event is queued only for a real change, and only with a tree, because its source is the
  // root node. The flag below is stored either way, so a tree published later is compared and
  // answered with the current focus.
  if (has_tree_ && focused != window_focused_) events_.push_back(window_active_event(tree_.root, focused));
  window_focused_ = focused;
}
void AtspiObjects::set_bus_name(std::string name) {
  std::lock_guard lock(mutex_);
  bus_name_ = std::move(name);
}
void AtspiObjects::set_desktop(std::string name, std::string path) {
  std::lock_guard lock(mutex_);
  desktop_name_ = std::move(name);
  desktop_path_ = std::move(path);
}

std::string AtspiObjects::path_of(NodeId id) const {
  return id == kApp ? std::string(kAppRootPath) : std::string(kNodePrefix) + std::to_string(id);
}

// Takes no lock although it reads bus_name_; the caller must hold mutex_, as handle does for the
// whole reply.
int AtspiObjects::append_ref(sd_bus_message* m, NodeId id) const {
  return sd_bus_message_append(m, "(so)", bus_name_.c_str(), path_of(id).c_str());
}

// The list decides more than the GetInterfaces reply: handle and the property calls refuse an
// interface that is not in it. A slider with actions and a numeric value gets Accessible,
// Component, Action and Value. A text run gets Text but not EditableText, as it can be read but
// not set.
std::vector<std::string> AtspiObjects::interfaces(const Target& t) const {
  std::vector<std::string> out = {kAccessible};
  if (!t.node) {
    out.emplace_back(kApplication);
    return out;
  }
  out.emplace_back(kComponent);
  if (!t.node->actions.empty()) out.emplace_back(kAction);
  if (t.node->numeric_value) out.emplace_back(kValue);
  if (is_text_input(t.node->role) || t.node->role == Role::TextRun) out.emplace_back(kText);
  if (is_text_input(t.node->role)) out.emplace_back(kEditableText);
  return out;
}

bool AtspiObjects::has_interface(const Target& t, const std::string& iface) const {
  for (const std::string& i : interfaces(t))
    if (i == iface) return true;
  return false;
}

int AtspiObjects::on_call(sd_bus_message* m, void* userdata, sd_bus_error*) {
  // In an sd-bus handler 0 means not handled, so the bus goes on to other handlers or its own
  // error reply; a positive value means handled and a negative one is an error. The same
  // convention holds for handle and reply_accessible.
  if (sd_bus_message_is_method_call(m, nullptr, nullptr) <= 0) return 0;
  return static_cast<AtspiObjects*>(userdata)->handle(m);
}

int AtspiObjects::handle(sd_bus_message* m) {
  const char* path_c = sd_bus_message_get_path(m);
  const char* iface_c = sd_bus_message_get_interface(m);
  const char* member_c = sd_bus_message_get_member(m);
  if (!path_c || !member_c) return 0;
  const std::string path = path_c;
  const std::string iface = iface_c ? iface_c : "";
  const std::string member = member_c;

  // The cache is not offered: an empty list makes clients ask each object.
  if (path == "/org/a11y/atspi/cache" && member == "GetItems") {
    sd_bus_message* r = nullptr;
    if (sd_bus_message_new_method_return(m, &r) < 0) return -ENOMEM;
    sd_bus_message_open_container(r, 'a', "((so)(so)(so)iiassusau)");
    sd_bus_message_close_container(r);
    const int rc = sd_bus_send(nullptr, r, nullptr);
    sd_bus_message_unref(r);
    return rc < 0 ? rc : 1;
  }

  // Held until the call is answered, because t.node and the maps are used by the helpers called
  // below. None of them may lock mutex_ again.
  std::lock_guard lock(mutex_);
  Target t;
  // The root path also starts with kNodePrefix, so it has to be matched first; otherwise its last
  // part, "root", would be parsed as an id and rejected.
  if (path == kAppRootPath) {
    t.id = kApp;
  } else if (path.rfind(kNodePrefix, 0) == 0) {
    const std::string_view digits = std::string_view(path).substr(std::strlen(kNodePrefix));
    NodeId id = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // The id counts only if the number parses and uses up the rest of the path: "12" finds node
    // 12, while "12x" stops early and an empty rest fails to parse. Those cases and ids not in the
    // current tree get the same UnknownObject reply.
    auto it = ec == std::errc{} && end == digits.data() + digits.size() ? index_.find(id) : index_.end();
    if (it == index_.end()) {
      return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.UnknownObject", "no such node");
    }
    t.id = id;
    t.node = &tree_.nodes[it->second].second;
  } else {
    return 0;
  }

  if (iface == kProperties) {
    const char* want_iface = nullptr;
    if (member == "Get") {
      const char* name = nullptr;
      if (sd_bus_message_read(m, "ss", &want_iface, &name) < 0) return -EINVAL;
      sd_bus_message* r = nullptr;
      if (sd_bus_message_new_method_return(m, &r) < 0) return -ENOMEM;
      // The reply is created before the property is known to exist. A result of 0 or less means it
      // was not written, so the reply is dropped and an error is sent in its place.
      int rc = has_interface(t, want_iface) ? reply_property(r, t, want_iface, name) : 0;
      if (rc <= 0) {
        sd_bus_message_unref(r);
        return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.UnknownProperty", "%s", name);
      }
      rc = sd_bus_send(nullptr, r, nullptr);
      sd_bus_message_unref(r);
      return rc < 0 ? rc : 1;
    }
    if (member == "GetAll") {
      if (sd_bus_message_read(m, "s", &want_iface) < 0) return -EINVAL;
      // The names must match those reply_property knows for the interface. GetAll writes the key
      // before asking for the value, so a name without a value would leave a dictionary entry half
      // filled.
      static const std::unordered_map<std::string, std::vector<const char*>> kNames = {
          {kAccessible, {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId"}},
          {kApplication, {"ToolkitName", "Version", "AtspiVersion", "Id"}},
          {kAction, {"NActions"}},
          {kValue, {"MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text"}},
          {kText, {"CharacterCount", "CaretOffset"}},
      };
      sd_bus_message* r = nullptr;
      if (sd_bus_message_new_method_return(m, &r) < 0) return -ENOMEM;
      sd_bus_message_open_container(r, 'a', "{sv}");
      // An interface the object does not have yields an empty dictionary here, where Get answers
      // with an error.
      if (auto it = kNames.find(want_iface); it != kNames.end() && has_interface(t, want_iface)) {
        for (const char* name : it->second) {
          sd_bus_message_open_container(r, 'e', "sv");
          sd_bus_message_append(r, "s", name);
          reply_property(r, t, want_iface, name);
          sd_bus_message_close_container(r);
        }
      }
      sd_bus_message_close_container(r);
      const int rc = sd_bus_send(nullptr, r, nullptr);
      sd_bus_message_unref(r);
      return rc < 0 ? rc : 1;
    }
    if (member == "Set") {
      const char* name = nullptr;
      if (sd_bus_message_read(m, "ss", &want_iface, &name) < 0) return -EINVAL;
      const std::string prop = name;
      if (!t.node && prop == "Id") {
        sd_bus_message_read(m, "v", "i", &app_id_);
      } else if (t.node && prop == "CurrentValue") {
        double v = 0;
        // Only asks for the change. tree_ is not edited here, so CurrentValue reads as before
        // until a new tree is published.
        if (sd_bus_message_read(m, "v", "d", &v) >= 0) forward(Action::SetValue, t, v);
      }
      return sd_bus_reply_method_return(m, "");
    }
    return 0;
  }
  // D-Bus lets a caller leave out the interface; such calls are taken as Accessible ones.
  if (iface == kAccessible || iface.empty()) return reply_accessible(m, t, member_c);
  // Also guards the null node: the application object offers only Accessible and Application, so
  // past the Application branch below `n` is not null.
  if (!has_interface(t, iface)) return 0;
  const Node* n = t.node;

  if (iface == kApplication) {
    if (member == "GetLocale") return sd_bus_reply_method_return(m, "s", "");
    return 0;
  }
  if (iface == kComponent) {
    // Bounds are physical pixels of the window. The main surface spans its output from the top-left,
    // so screen and window coordinates are the same; parent coordinates start at the parent's corner.
    std::uint32_t coords = 0;
    std::int32_t px = 0, py = 0;
    if (member == "Contains") {
      sd_bus_message_read(m, "iiu", &px, &py, &coords);
    } else if (member == "GetExtents" || member == "GetPosition") {
      sd_bus_message_read(m, "u", &coords);
    }
    // A node without bounds answers as an empty rectangle at the origin.
    Bounds b = n->bounds.value_or(Bounds{});
    if (coords == kCoordParent) {
      // Moves the origin to the parent's corner: x0 = 110 under a parent at 100 becomes 10. The
      // root's parent is the application object, which has no entry in index_, so its bounds stay
      // as they are.
      const auto p = parent_.find(t.id);
      const auto pi = p == parent_.end() ? index_.end() : index_.find(p->second);
      if (pi != index_.end()) {
        const Bounds o = tree_.nodes[pi->second].second.bounds.value_or(Bounds{});
        b = Bounds{b.x0 - o.x0, b.y0 - o.y0, b.x1 - o.x0, b.y1 - o.y0};
      }
    }
    const auto x = static_cast<std::int32_t>(std::lround(b.x0)),
               y = static_cast<std::int32_t>(std::lround(b.y0));
    // The size is rounded from the exact difference, not from rounded edges, so it does not vary
    // with the position. From 10.4 to 20.6 the width is lround(10.2) = 10, whereas rounded edges
    // would give 21 - 10 = 11.
    const auto w = static_cast<std::int32_t>(std::lround(b.x1 - b.x0)),
               h = static_cast<std::int32_t>(std::lround(b.y1 - b.y0));
    if (member == "GetExtents") return sd_bus_reply_method_return(m, "(iiii)", x, y, w, h);
    if (member == "GetPosition") return sd_bus_reply_method_return(m, "ii", x, y);
    if (member == "GetSize") return sd_bus_reply_method_return(m, "ii", w, h);
    if (member == "GetLayer") return sd_bus_reply_method_return(m, "u", 3u);  // widget
    if (member == "GetMDIZOrder") return sd_bus_reply_method_return(m, "n", std::int16_t{0});
    if (member == "GetAlpha") return sd_bus_reply_method_return(m, "d", 1.0);
    // The right and bottom edges are outside: with x = 10 and w = 10 the columns 10 to 19 are
    // inside and 20 is not, so touching neighbours do not both claim a point.
    if (member == "Contains")
      return sd_bus_reply_method_return(m, "b", px >= x && py >= y && px < x + w && py < y + h);
    if (member == "GrabFocus") {
      forward(Action::Focus, t);
      // True tells that the request was passed on, not that the focus has moved; that shows in a
      // later tree.
      return sd_bus_reply_method_return(m, "b", 1);
    }
    if (member == "ScrollTo") {
      forward(Action::ScrollIntoView, t);
      return sd_bus_reply_method_return(m, "b", 1);
    }
    return 0;
  }
  if (iface == kAction) {
    const std::vector<Action> actions = ordered_actions(n->actions);
    if (member == "GetActions") {
      sd_bus_message* r = nullptr;
      if (sd_bus_message_new_method_return(m, &r) < 0) return -ENOMEM;
      sd_bus_message_open_container(r, 'a', "(sss)");
      for (Action a : actions) sd_bus_message_append(r, "(sss)", action_name(a), action_name(a), "");
      sd_bus_message_close_container(r);
      const int rc = sd_bus_send(nullptr, r, nullptr);
      sd_bus_message_unref(r);
      return rc < 0 ? rc : 1;
    }
    // Starts at -1 so that a call without a usable index is treated like one out of range: an
    // empty name, or false from DoAction.
    std::int32_t i = -1;
    sd_bus_message_read(m, "i", &i);
    const bool valid = i >= 0 && std::size_t(i) < actions.size();
    if (member == "GetName" || member == "GetLocalizedName" || member == "GetDescription")
      return sd_bus_reply_method_return(m, "s", valid ? action_name(actions[std::size_t(i)]) : "");
    if (member == "GetKeyBinding") return sd_bus_reply_method_return(m, "s", "");
    if (member == "DoAction") {
      if (valid) forward(actions[std::size_t(i)], t);
      return sd_bus_reply_method_return(m, "b", valid ? 1 : 0);
    }
    return 0;
  }
  if (iface == kText) {
    const std::string text = n->value.value_or("");
    if (member == "GetText") {
      // The defaults select the whole text, as char_range reads a negative end as the end of the
      // text.
      std::int32_t a = 0, b = -1;
      sd_bus_message_read(m, "ii", &a, &b);
      return sd_bus_reply_method_return(m, "s", char_range(text, a, b).c_str());
    }
    if (member == "GetNSelections") return sd_bus_reply_method_return(m, "i", 0);
    if (member == "SetCaretOffset") return sd_bus_reply_method_return(m, "b", 0);
    return 0;
  }
  if (iface == kEditableText && member == "SetTextContents") {
    const char* text = nullptr;
    if (sd_bus_message_read(m, "s", &text) < 0 || !text) return -EINVAL;
    forward(Action::SetValue, t, std::string(text));
    return sd_bus_reply_method_return(m, "b", 1);
  }
  return 0;
}

int AtspiObjects::reply_accessible(sd_bus_message* m, const Target& t, const char* member_c) {
  const std::string member = member_c;
  const Node* n = t.node;
  // The application object has no node, so its child list is made up here with the root as the one
  // entry. `children` then refers to either list without copying, and the code below need not tell
  // the two cases apart.
  const std::vector<NodeId> app_children = {tree_.root};
  const std::vector<NodeId>& children = n ? n->children : app_children;
  // Sends one object reference as the whole reply. With null_ref the id is ignored and the pair of
  // an empty name and the null path is sent, which is how an index out of range is answered.
  auto send_ref = [&](NodeId id, bool null_ref) {
    sd_bus_message* r = nullptr;
    if (sd_bus_message_new_method_return(m, &r) < 0) return -ENOMEM;
    if (null_ref) {
      sd_bus_message_append(r, "(so)", "", kNullPath);
    } else {
      append_ref(r, id);
    }
    const int rc = sd_bus_send(nullptr, r, nullptr);
    sd_bus_message_unref(r);
    return rc < 0 ? rc : 1;
  };
  if (member == "GetChildAtIndex") {
    std::int32_t i = -1;
    sd_bus_message_read(m, "i", &i);
    const bool valid = i >= 0 && std::size_t(i) < children.size();
    return send_ref(valid ? children[std::size_t(i)] : 0, !valid);
  }
  if (member == "GetApplication") return send_ref(kApp, false);
  if (member == "GetChildren") {
    sd_bus_message* r = nullptr;
    if (sd_bus_message_new_method_return(m, &r) < 0) return -ENOMEM;
    sd_bus_message_open_container(r, 'a', "(so)");
    for (NodeId c : children) append_ref(r, c);
    sd_bus_message_close_container(r);
    const int rc = sd_bus_send(nullptr, r, nullptr);
    sd_bus_message_unref(r);
    return rc < 0 ? rc : 1;
  }
  if (member == "GetIndexInParent") {
    std::int32_t index = -1;
    if (n) {
      // A node that no other node lists as a child is treated as sitting under the application. It
      // is then looked up among app_children, where only the root is found, at 0; another such
      // node gets -1.
      const NodeId p = parent_.count(t.id) ? parent_.at(t.id) : kApp;
      // index_.at finds its entry because a parent other than kApp was recorded from a node of the
      // same tree, and both maps are replaced together in publish.
      const std::vector<NodeId>& siblings =
          p == kApp ? app_children : tree_.nodes[index_.at(p)].second.children;
      for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == t.id) index = static_cast<std::int32_t>(i);
    }
    return sd_bus_reply_method_return(m, "i", index);
  }
  if (member == "GetRole")
    return sd_bus_reply_method_return(m, "u", n ? atspi_role(n->role) : kRoleApplication);
  if (member == "GetRoleName" || member == "GetLocalizedRoleName")
    return sd_bus_reply_method_return(m, "s", "");
  if (member == "GetState") {
    // Focus is a property of the tree and not of the node, so it is worked out here by comparing
    // ids; the window's active state comes from set_window_focused.
    const auto [lo, hi] = n ? atspi_states(*n, t.id == tree_.focus, window_focused_)
                            : std::pair<std::uint32_t, std::uint32_t>{0, 0};
    sd_bus_message* r = nullptr;
    if (sd_bus_message_new_method_return(m, &r) < 0) return -ENOMEM;
    // The 2 is the array's length, followed by that many words.
    sd_bus_message_append(r, "au", 2, lo, hi);
    const int rc = sd_bus_send(nullptr, r, nullptr);
    sd_bus_message_unref(r);
    return rc < 0 ? rc : 1;
  }
  if (member == "GetAttributes") {
    sd_bus_message* r = nullptr;
    if (sd_bus_message_new_method_return(m, &r) < 0) return -ENOMEM;
    sd_bus_message_open_container(r, 'a', "{ss}");
    if (n && n->live_polite) sd_bus_message_append(r, "{ss}", "live", "polite");
    sd_bus_message_close_container(r);
    const int rc = sd_bus_send(nullptr, r, nullptr);
    sd_bus_message_unref(r);
    return rc < 0 ? rc : 1;
  }
  if (member == "GetRelationSet") {
    sd_bus_message* r = nullptr;
    if (sd_bus_message_new_method_return(m, &r) < 0) return -ENOMEM;
    sd_bus_message_open_container(r, 'a', "(ua(so))");
    sd_bus_message_close_container(r);
    const int rc = sd_bus_send(nullptr, r, nullptr);
    sd_bus_message_unref(r);
    return rc < 0 ? rc : 1;
  }
  if (member == "GetInterfaces") {
    sd_bus_message* r = nullptr;
    if (sd_bus_message_new_method_return(m, &r) < 0) return -ENOMEM;
    sd_bus_message_open_container(r, 'a', "s");
    for (const std::string& i : interfaces(t)) sd_bus_message_append(r, "s", i.c_str());
    sd_bus_message_close_container(r);
    const int rc = sd_bus_send(nullptr, r, nullptr);
    sd_bus_message_unref(r);
    return rc < 0 ? rc : 1;
  }
  return 0;
}

// Appends one property as a variant; 0 when the interface has no such property.
int AtspiObjects::reply_property(sd_bus_message* r, const Target& t, const std::string& iface,
                                 const std::string& name) {
  const Node* n = t.node;
  if (iface == kAccessible) {
    if (name == "Name") {
      // The application object borrows the name of the tree's first node. The check for an empty
      // list covers calls made before the first publish or after a reset.
      const std::string v = n                     ? n->name.value_or("")
                            : tree_.nodes.empty() ? ""
                                                  : tree_.nodes[0].second.name.value_or("");
      return sd_bus_message_append(r, "v", "s", v.c_str()) < 0 ? -1 : 1;
    }
    if (name == "Description" || name == "Locale" || name == "AccessibleId")
      return sd_bus_message_append(r, "v", "s", "") < 0 ? -1 : 1;
    if (name == "ChildCount") {
      const std::size_t count = n ? n->children.size() : 1;
      // The cast matters: the variadic append reads a 32-bit integer for "i", and a size_t would
      // not match it.
      return sd_bus_message_append(r, "v", "i", static_cast<std::int32_t>(count)) < 0 ? -1 : 1;
    }
    if (name == "Parent") {
      if (sd_bus_message_open_container(r, 'v', "(so)") < 0) return -1;
      // Above the application object is the desktop given by set_desktop, an object of another bus
      // connection, so its own bus name is sent and append_ref cannot be used.
      if (!n) {
        sd_bus_message_append(r, "(so)", desktop_name_.c_str(), desktop_path_.c_str());
      } else {
        append_ref(r, parent_.count(t.id) ? parent_.at(t.id) : kApp);
      }
      return sd_bus_message_close_container(r) < 0 ? -1 : 1;
    }
    return 0;
  }
  if (iface == kApplication) {
    if (name == "ToolkitName") return sd_bus_message_append(r, "v", "s", "ovk") < 0 ? -1 : 1;
    if (name == "Version") return sd_bus_message_append(r, "v", "s", "") < 0 ? -1 : 1;
    if (name == "AtspiVersion") return sd_bus_message_append(r, "v", "s", "2.1") < 0 ? -1 : 1;
    if (name == "Id") return sd_bus_message_append(r, "v", "i", app_id_) < 0 ? -1 : 1;
    return 0;
  }
  if (!n) return 0;
  if (iface == kAction && name == "NActions") {
    return sd_bus_message_append(r, "v", "i", static_cast<std::int32_t>(ordered_actions(n->actions).size())) <
                   0
               ? -1
               : 1;
  }
  if (iface == kValue) {
    // A missing limit, step or value reads as 0. Text is the exception in this group, being sent
    // as a string and so returning before the shared append of a double.
    double v = 0;
    if (name == "MinimumValue")
      v = n->min_numeric_value.value_or(0);
    else if (name == "MaximumValue")
      v = n->max_numeric_value.value_or(0);
    else if (name == "MinimumIncrement")
      v = n->numeric_value_step.value_or(0);
    else if (name == "CurrentValue")
      v = n->numeric_value.value_or(0);
    else if (name == "Text")
      return sd_bus_message_append(r, "v", "s", n->value.value_or("").c_str()) < 0 ? -1 : 1;
    else
      return 0;
    return sd_bus_message_append(r, "v", "d", v) < 0 ? -1 : 1;
  }
  if (iface == kText) {
    if (name == "CharacterCount") {
      // Counted in characters, the unit GetText takes its offsets in: character lengths {1, 2, 1}
      // give 3, not 4 bytes.
      const auto count = character_lengths(n->value.value_or("")).size();
      return sd_bus_message_append(r, "v", "i", static_cast<std::int32_t>(count)) < 0 ? -1 : 1;
    }
    if (name == "CaretOffset") {
      // The caret is the focus end of the selection, the end that moves; -1 tells that the node
      // has no selection or caret.
      const std::int32_t caret =
          n->text_selection ? static_cast<std::int32_t>(n->text_selection->focus.character_index) : -1;
      return sd_bus_message_append(r, "v", "i", caret) < 0 ? -1 : 1;
    }
    return 0;
  }
  return 0;
}

}  // namespace ovk::a11y

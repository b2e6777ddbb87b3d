/*
 * Turns the laid-out widgets and leaves of a set of surfaces into one flat list of accessible
 * nodes that refer to each other by id. build_a11y_tree hands the surfaces to Builder, which works
 * out the leaf ids, writes the root, then goes through the surfaces adding an overlay's container,
 * the widgets and the leaves. Ids pack surface, kind and index into one number, so decode_node_id
 * can take them apart without the tree. Because a widget's index can pass to another widget, its
 * node also carries an identity string.
 */
#include "a11y/tree.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "ovk/element/interaction.hpp"

namespace ovk::a11y {
namespace {

// Packed ids start here, far above kRootId, so one comparison tells them from the root.
constexpr NodeId kIdBase = NodeId{1} << 48;

// UTF-8 continuation bytes have the form 10xxxxxx. In "é" (c3 a9), c3 masks to c0 and starts a
// character, while a9 masks to 80 and continues it.
bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// A scale of zero or below counts as 1, so sizes and origins multiplied by it do not collapse or
// flip.
double scale_of(const A11ySurface& s) {
  return s.scale > 1 ? double(s.scale) : 1.0;
}

// Widget rectangles are already in physical pixels; an overlay's logical origin is scaled to match.
Bounds bounds_of(const Rect& r, const A11ySurface& s) {
  // For an overlay at logical x 100 with scale 2, a widget at x 30 and 50 wide spans 230 to 280.
  // The main surface's own origin is ignored.
  const double ox = s.main ? 0.0 : s.origin_x * scale_of(s);
  const double oy = s.main ? 0.0 : s.origin_y * scale_of(s);
  return {r.x + ox, r.y + oy, r.x + r.width + ox, r.y + r.height + oy};
}

// The length prefix keeps neighbouring fields apart: "ab" and "c" give "2:ab1:c", "a" and "bc"
// give "1:a2:bc", where plain joining would make both "abc".
void append_field(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

Role widget_role(const Interaction& i) {
  switch (i.kind()) {
    case Interaction::Kind::None:
      return Role::GenericContainer;
    case Interaction::Kind::Button:
      // A button is a promise that pressing it does something; what only stops presses makes none.
      return i.as<interaction::Button>()->only_stops_presses ? Role::GenericContainer : Role::Button;
    case Interaction::Kind::Switch:
      return Role::Switch;
    case Interaction::Kind::Checkbox:
      return Role::CheckBox;
    case Interaction::Kind::Radio:
      return Role::RadioButton;
    case Interaction::Kind::ListItem:
      return Role::ListItem;
    case Interaction::Kind::IconButton:
      return Role::Button;
    case Interaction::Kind::TextEdit:
      return i.as<interaction::TextEdit>()->multiline_view ? Role::MultilineTextInput : Role::TextInput;
    case Interaction::Kind::Slider:
      return Role::Slider;
  }
  return Role::GenericContainer;
}

// Kind-specific actions, disabled flag and state of a widget node.
void fill_kind(Node& n, const draw::WidgetRecord& r, const A11ySurface& s) {
  const Interaction& i = r.interaction;
  const bool pressed = s.pressed && *s.pressed == r.node;
  if (const auto* b = i.as<interaction::Button>(); b && b->only_stops_presses) {
    // Nothing to activate, and nothing greyed out either: a plain part of what it lies in.
    n.disabled = false;
  } else if (b) {
    n.actions = {Action::Click, Action::Focus};
    // One handler of the four is enough to make the button enabled.
    n.disabled = !b->press && !b->long_press && !b->drag_start && !b->escape;
    n.checkable = b->checked.has_value();
    // A button with a checked state reports that state even while it is held down; without one,
    // toggled follows the press. checkable tells the two meanings apart.
    n.toggled = b->checked.value_or(pressed);
  } else if (const auto* ib = i.as<interaction::IconButton>()) {
    n.actions = {Action::Click, Action::Focus};
    n.disabled = !ib->message;
    n.toggled = pressed;
  } else if (const auto* li = i.as<interaction::ListItem>()) {
    n.actions = {Action::Click, Action::Focus};
    n.disabled = !li->message;
    n.toggled = pressed;
  } else if (const auto* sw = i.as<interaction::Switch>()) {
    n.actions = {Action::Click, Action::Focus};
    n.disabled = !sw->message;
    n.toggled = sw->on;
  } else if (const auto* c = i.as<interaction::Checkbox>()) {
    n.actions = {Action::Click, Action::Focus};
    n.disabled = !c->message;
    n.toggled = c->checked;
  } else if (const auto* rb = i.as<interaction::Radio>()) {
    n.actions = {Action::Click, Action::Focus};
    n.disabled = !rb->message;
    n.toggled = rb->selected;
  } else if (const auto* t = i.as<interaction::TextEdit>()) {
    // A text field offers no Click, and counts as enabled if it reports either changes or a
    // submit.
    n.actions = {Action::Focus, Action::SetValue};
    n.disabled = !t->on_change && !t->submit;
  } else if (const auto* sl = i.as<interaction::Slider>()) {
    n.actions = {Action::Focus, Action::Decrement, Action::Increment, Action::SetValue};
    n.disabled = !sl->on_change;
    // Slider values are published as a fraction from 0 to 1, so a step of 0.05 crosses the range
    // in 20 steps.
    n.min_numeric_value = 0.0;
    n.max_numeric_value = 1.0;
    n.numeric_value_step = 0.05;
    n.numeric_value = sl->value;
  } else {
    n.disabled = true;
  }
}

// Whether any point of `r` lies in `area`; a rectangle without width or height still stands somewhere.
bool meets(const Rect& r, const Rect& area) {
  // Ranges are half-open. Against 0 to 100, a box 10 wide at -10 merely touches the edge and is
  // out, and so is one at 100; a box of no width is in at 0 and out at 100.
  auto axis = [](float at, float size, float from, float to) {
    return size > 0 ? at < to && at + size > from : at >= from && at < to;
  };
  return axis(r.x, r.width, area.x, area.right()) && axis(r.y, r.height, area.y, area.bottom());
}

// What lies outside the surface is never seen: a node wholly outside it (an icon of the next home page,
// a bar slid past the screen's edge) is hidden, and of the others only the part inside it need be under
// a covering rectangle.
bool hidden(const Rect& r, const A11ySurface& s) {
  // Records are relative to their surface and in physical pixels, so the logical size is scaled
  // and the origin plays no part.
  const Rect area{0, 0, static_cast<float>(s.width * scale_of(s)), static_cast<float>(s.height * scale_of(s))};
  if (!meets(r, area)) return true;
  const Rect seen = r.intersected(area);
  for (const Rect& c : s.covered) {
    // Covering rectangles are tested one at a time: two that hide a node only between them leave
    // it shown. On a surface 100 wide, a node from 90 to 120 is cut to 90 to 100, so a cover from
    // 80 to 100 can hide it.
    if (seen.x >= c.x && seen.y >= c.y && seen.right() <= c.right() && seen.bottom() <= c.bottom()) return true;
  }
  return false;
}

// A password field yields an empty value, so neither its text nor its length reaches the tree.
// Otherwise the live edit buffer wins over the text the element was built with.
std::string field_text(const interaction::TextEdit& t, const draw::WidgetRecord& r, const A11ySurface& s) {
  if (t.password) return {};
  if (s.edit_buffers) {
    if (auto it = s.edit_buffers->find(r.node); it != s.edit_buffers->end()) return it->second;
  }
  return t.text;
}

// Collects the nodes of one build in `out`. The focus stays on the root unless add_widgets finds a
// visible focused widget on the focus surface.
struct Builder {
  std::span<const A11ySurface> surfaces;
  std::uint8_t focus_surface;
  TreeUpdate out;

  void add_widgets(const A11ySurface& s) {
    for (const draw::WidgetRecord& r : s.records) {
      const NodeId id = node_id(s.number, NodeKind::Widget, r.node);
      Node n;
      n.role = widget_role(r.interaction);
      n.bounds = bounds_of(r.rect, s);
      const auto* text = r.interaction.as<interaction::TextEdit>();
      // The fixed name comes before label and tooltip, so a password field is announced as such
      // whatever it is labelled.
      if (text && text->password) {
        n.name = "password";
      } else if (r.label) {
        n.name = *r.label;
      } else if (r.tooltip) {
        n.name = *r.tooltip;
      }
      fill_kind(n, r, s);
      n.hidden = hidden(r.rect, s);
      const bool focused = s.focused && *s.focused == r.node;
      // Lets even a plain container, which fill_kind left without actions, report that it can hold
      // the focus it has.
      if (focused) n.actions.add(Action::Focus);
      n.live_polite = r.live_region;
      n.identity = widget_identity(s.overlay, r);
      // Several surfaces may each remember a focused widget; the one with the keyboard decides.
      if (focused && s.number == focus_surface && !n.hidden) out.focus = id;

      if (!text) {
        out.nodes.emplace_back(id, std::move(n));
        continue;
      }
      const std::string value = field_text(*text, r, s);
      const NodeId run_id = node_id(s.number, NodeKind::TextRun, r.node);
      // Without a stored caret the position is the end of the text. A stored one is a byte offset
      // and is limited to the value's size, since the two come from separate maps and the value
      // may be shorter, as with a password.
      std::size_t caret = value.size();
      if (s.carets) {
        if (auto it = s.carets->find(r.node); it != s.carets->end()) {
          caret = static_cast<std::size_t>(std::min<std::uint64_t>(it->second, value.size()));
        }
      }
      // Bytes become characters here: in "héllo", byte offset 3 lies after "hé" and gives
      // character index 2.
      const TextPosition at{run_id, characters_before(value, caret)};
      n.value = value;
      // Equal ends make this a bare caret with nothing selected.
      n.text_selection = TextSelection{at, at};
      n.children = {run_id};
      Node run;
      run.role = Role::TextRun;
      run.bounds = n.bounds;
      run.hidden = n.hidden;
      run.value = value;
      run.character_lengths = character_lengths(value);
      // The field is moved away only now, after the run has copied its bounds and hidden flag.
      out.nodes.emplace_back(id, std::move(n));
      out.nodes.emplace_back(run_id, std::move(run));
    }
  }

  // `ids` must be what leaf_ids gave for this same surface, since ids and leaves are matched by
  // position.
  void add_leaves(const A11ySurface& s, std::span<const NodeId> ids) {
    for (std::size_t p = 0; p < s.leaves.size(); ++p) {
      const draw::PassiveNode& l = s.leaves[p];
      Node n;
      switch (l.kind) {
        case draw::PassiveKind::Text:
          n.role = Role::Label;
          break;
        case draw::PassiveKind::Image:
          n.role = Role::Image;
          break;
        case draw::PassiveKind::Divider:
          n.role = Role::Splitter;
          break;
        case draw::PassiveKind::ProgressBar:
          n.role = Role::ProgressIndicator;
          n.min_numeric_value = 0.0;
          n.max_numeric_value = 1.0;
          n.numeric_value = l.value;
          break;
      }
      n.bounds = bounds_of(l.rect, s);
      n.hidden = hidden(l.rect, s);
      n.name = l.text;
      n.live_polite = l.live_region;
      out.nodes.emplace_back(ids[p], std::move(n));
    }
  }

  // Widgets come before leaves, each group in its given order. The ids must be formed as in
  // add_widgets, or the parent would point at nodes that are not in the list.
  static std::vector<NodeId> own_children(const A11ySurface& s, std::span<const NodeId> leaves) {
    std::vector<NodeId> ids;
    ids.reserve(s.records.size() + leaves.size());
    for (const draw::WidgetRecord& r : s.records) ids.push_back(node_id(s.number, NodeKind::Widget, r.node));
    ids.insert(ids.end(), leaves.begin(), leaves.end());
    return ids;
  }

  void build(std::string_view app_name) {
    Node root;
    root.role = Role::Window;
    root.name = std::string(app_name);
    root.bounds = Bounds{};
    const A11ySurface* main = nullptr;
    for (const A11ySurface& s : surfaces) {
      if (s.main) {
        main = &s;
        break;
      }
    }
    // Worked out once and used twice, for the parents' child lists and for the leaf nodes
    // themselves; entry i belongs to surface i.
    std::vector<std::vector<NodeId>> leaves;
    leaves.reserve(surfaces.size());
    for (const A11ySurface& s : surfaces) leaves.push_back(leaf_ids(s.number, s.leaves));
    if (main) {
      root.bounds = Bounds{0, 0, main->width * scale_of(*main), main->height * scale_of(*main)};
      // `main` points into the span, so the difference is its index there.
      root.children = own_children(*main, leaves[static_cast<std::size_t>(main - surfaces.data())]);
    }
    for (const A11ySurface& s : surfaces) {
      if (!s.main) root.children.push_back(node_id(s.number, NodeKind::SurfaceContainer, 0));
    }
    // The children are complete before the root is moved in, and the root goes in first, as
    // TreeUpdate requires.
    out.nodes.emplace_back(kRootId, std::move(root));

    for (std::size_t i = 0; i < surfaces.size(); ++i) {
      const A11ySurface& s = surfaces[i];
      // The main surface gets no container: its widgets and leaves hang directly under the root.
      if (!s.main) {
        Node c;
        c.role = Role::Dialog;
        c.name = s.name;
        const double k = scale_of(s);
        c.bounds = Bounds{s.origin_x * k, s.origin_y * k, (double(s.origin_x) + s.width) * k,
                          (double(s.origin_y) + s.height) * k};
        c.children = own_children(s, leaves[i]);
        out.nodes.emplace_back(node_id(s.number, NodeKind::SurfaceContainer, 0), std::move(c));
      }
      add_widgets(s);
      add_leaves(s, leaves[i]);
    }
  }
};

// FNV-1a, 64 bits: ids need only stay the same within one run of the program.
struct Fnv {
  std::uint64_t h = 0xcbf29ce484222325u;
  void add(std::string_view bytes) {
    for (char c : bytes) {
      // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
      // would alter the upper bits too.
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3u;
    }
  }
};

// The leaf's kind and text, which is all a leaf is.
std::uint64_t leaf_key(const draw::PassiveNode& l) {
  Fnv f;
  // The sign keeps a leaf without text apart from one whose text is empty.
  const char head[2] = {static_cast<char>(l.kind), l.text ? '+' : '-'};
  f.add({head, 2});
  if (l.text) f.add(*l.text);
  return f.h;
}

// The low 32 bits of a well-mixed 64-bit value.
std::uint32_t mixed(std::uint64_t v) {
  // The shifts and odd multipliers can be undone, so different inputs stay different until the cut
  // to 32 bits.
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdu;
  v ^= v >> 33;
  v *= 0xc4ceb9fe1a85ec53u;
  v ^= v >> 33;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::vector<NodeId> leaf_ids(std::uint8_t surface, std::span<const draw::PassiveNode> leaves) {
  std::vector<NodeId> out;
  out.reserve(leaves.size());
  std::unordered_map<std::uint64_t, std::uint64_t> seen;  // leaf key → such leaves so far
  std::unordered_set<std::uint32_t> taken;
  for (const draw::PassiveNode& l : leaves) {
    const std::uint64_t key = leaf_key(l);
    // Leaves A, B, A get 0, 0, 1. Dropping B changes neither A; dropping the first A gives its id
    // to the second, which shows the same.
    const std::uint64_t nth = seen[key]++;
    std::uint32_t index = mixed(key + nth * 0x9e3779b97f4a7c15u);
    // Two leaves whose keys meet in 32 bits: the later one in paint order takes the next free index.
    while (!taken.insert(index).second) ++index;
    out.push_back(node_id(surface, NodeKind::Leaf, index));
  }
  return out;
}

// Surface 2, kind 1, index 5 gives 2^48 + 2·2^40 + 2^32 + 5. The fields do not overlap, so the
// sums carry nothing over; index bits above the low 32 are dropped.
NodeId node_id(std::uint8_t surface, NodeKind kind, std::uint64_t index) {
  return kIdBase + (NodeId{surface} << 40) + (NodeId{static_cast<std::uint8_t>(kind)} << 32) +
         (index & 0xffffffffu);
}

// The narrowing casts cut each field out of the shifted value. The kind comes back as a raw
// number, not checked against NodeKind.
std::optional<DecodedId> decode_node_id(NodeId id) {
  if (id < kIdBase) return std::nullopt;
  const NodeId rest = id - kIdBase;
  return DecodedId{static_cast<std::uint8_t>(rest >> 40), static_cast<std::uint8_t>(rest >> 32),
                   static_cast<std::uint32_t>(rest)};
}

// The closing bar ends the number, so "o1|" is not a prefix of "o12|" when identities are matched
// by their start.
std::string surface_identity(std::optional<std::uint32_t> overlay) {
  return overlay ? "o" + std::to_string(*overlay) + "|" : std::string("m|");
}

std::string widget_identity(std::optional<std::uint32_t> overlay, const draw::WidgetRecord& r) {
  std::string out = surface_identity(overlay);
  out += std::to_string(static_cast<int>(r.interaction.kind()));
  out += '|';
  // A key stands alone, so a relabelled widget keeps its identity. Without one, "-" marks the
  // form, which cannot be mistaken for a key's leading length digit.
  if (r.key && *r.key) {
    append_field(out, *r.key);
    return out;
  }
  out += '-';
  append_field(out, r.label.value_or(""));
  append_field(out, r.tooltip.value_or(""));
  return out;
}

// "aé€" gives 1, 2, 3. For valid UTF-8 the lengths add up to the text's size, and their count
// matches characters_before at its end.
std::vector<std::uint8_t> character_lengths(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = i + 1;
    while (j < text.size() && is_continuation(text[j])) ++j;
    out.push_back(static_cast<std::uint8_t>(j - i));
    i = j;
  }
  return out;
}

// Counts the bytes that start a character, so an offset inside a character includes that
// character. Offsets past the end count the whole text.
std::size_t characters_before(std::string_view text, std::size_t byte_offset) {
  byte_offset = std::min(byte_offset, text.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < byte_offset; ++i) n += is_continuation(text[i]) ? 0 : 1;
  return n;
}

TreeUpdate initial_a11y_tree() {
  TreeUpdate t;
  Node root;
  root.role = Role::Window;
  root.name = "ovk";
  t.nodes.emplace_back(kRootId, std::move(root));
  return t;
}

TreeUpdate build_a11y_tree(std::span<const A11ySurface> surfaces, std::uint8_t focus_surface,
                           std::string_view app_name) {
  Builder b{surfaces, focus_surface, {}};
  b.build(app_name);
  // A member is not moved out by a plain return, so the explicit move avoids copying the whole
  // node list.
  return std::move(b.out);
}

}  // namespace ovk::a11y

#include "event_loop/a11y_turn.hpp"

#include "a11y/actions.hpp"
#include "a11y/bridge.hpp"

namespace ovk::event_loop::a11y_turn {
namespace {

using namespace ovk::a11y;

// Per axis: at the anchored edge, or centred when anchored on neither; the main surface spans the output.
float axis_origin(float output, float size, bool start, bool end) {
  if (start) return 0;
  if (end) return output - size;
  return (output - size) / 2;
}

A11ySurface snapshot(const SurfaceState& s, float ox, float oy, std::optional<OverlayId> overlay,
                     std::uint8_t number) {
  A11ySurface a;
  a.focused = s.focus;
  a.pressed = s.layout.painted_pressed;
  a.records = s.layout.records;
  a.leaves = s.layout.passive_nodes;
  // A field typed in this turn shows its edit buffer until the application's next view carries the text.
  a.edit_buffers = &s.edit_buffers;
  a.carets = &s.layout.cursors;
  a.width = static_cast<float>(s.logical_width);
  a.height = static_cast<float>(s.logical_height);
  a.origin_x = ox;
  a.origin_y = oy;
  a.main = !overlay;
  a.number = number;
  a.scale = s.effective_scale();
  a.overlay = overlay;
  if (overlay) a.name = s.accessible_name;
  return a;
}

// Where the numbered overlays above the main surface take presses, in its pixels: what lies under them
// can be neither seen nor reached. Overlays take no part in it among themselves: the compositor stacks
// them in an order the loop does not know.
std::vector<Rect> main_covered(const AppData& data) {
  // The main surface is a background layer or a window; windows sit above the two lower layers.
  const std::uint8_t lowest_above = std::holds_alternative<WindowRole>(data.main.role) ? 2 : 1;
  const auto k = static_cast<float>(data.main.effective_scale());
  std::vector<Rect> out;
  for (const auto& [id, number] : overlay_numbers(data)) {
    const SurfaceState& s = data.overlays.at(id);
    const bool layer = std::holds_alternative<LayerRole>(s.role) || std::holds_alternative<LayerSpec>(s.role);
    if (!layer || s.layer < lowest_above) continue;
    const auto [x, y] = overlay_origin(data, s);
    const Rect whole{x * k, y * k, static_cast<float>(s.logical_width) * k, static_cast<float>(s.logical_height) * k};
    if (!s.input_region) {
      out.push_back(whole);
      continue;
    }
    // The region is in the overlay's own pixels, and takes nothing beyond the overlay.
    const float to_main = k / static_cast<float>(s.effective_scale());
    for (const Rect& r : *s.input_region) {
      const Rect at = Rect{whole.x + r.x * to_main, whole.y + r.y * to_main, r.width * to_main, r.height * to_main}
                          .intersected(whole);
      if (!at.empty()) out.push_back(at);
    }
  }
  return out;
}

// A relayout may have put another widget at the index the request names, or another overlay may now
// carry the surface number: such a stale request is dropped. An index that holds no widget any more is
// no other widget, so on the same surface it is left to the request's own rules.
bool same_widget(const std::string& identity, SurfaceKey key, draw::NodeIndex index,
                 const draw::SurfaceLayout& layout) {
  const std::optional<std::uint32_t> overlay =
      key.is_main() ? std::nullopt : std::optional<std::uint32_t>(key.id);
  for (const draw::WidgetRecord& r : layout.records) {
    if (r.node == index) return widget_identity(overlay, r) == identity;
  }
  return identity.rfind(surface_identity(overlay), 0) == 0;
}

}  // namespace

std::pair<float, float> overlay_origin(const AppData& data, const SurfaceState& overlay) {
  const auto w = static_cast<float>(overlay.logical_width);
  const auto h = static_cast<float>(overlay.logical_height);
  const auto out_w = static_cast<float>(data.main.logical_width);
  const auto out_h = static_cast<float>(data.main.logical_height);
  const Anchors a = overlay.anchors.value_or(Anchors{});
  return {axis_origin(out_w, w, a.left, a.right), axis_origin(out_h, h, a.top, a.bottom)};
}

std::vector<std::pair<OverlayId, std::uint8_t>> overlay_numbers(const AppData& data) {
  std::vector<std::pair<OverlayId, std::uint8_t>> out;
  const auto main_w = static_cast<float>(data.main.logical_width);
  const auto main_h = static_cast<float>(data.main.logical_height);
  unsigned next = 1;
  for (const auto& [id, s] : data.overlays) {
    const auto w = static_cast<float>(s.logical_width);
    const auto h = static_cast<float>(s.logical_height);
    const auto [x, y] = overlay_origin(data, s);
    if (w == 0 || h == 0 || x + w <= 0 || y + h <= 0 || x >= main_w || y >= main_h) continue;
    out.emplace_back(id, static_cast<std::uint8_t>(std::min(next, 255u)));
    ++next;
  }
  return out;
}

std::vector<A11ySurface> a11y_snapshots(const AppData& data, std::optional<SurfaceKey> keyboard_focus,
                                        std::uint8_t& focus_surface) {
  std::vector<A11ySurface> out;
  out.push_back(snapshot(data.main, 0, 0, std::nullopt, 0));
  out.back().covered = main_covered(data);
  focus_surface = 0;
  for (const auto& [id, number] : overlay_numbers(data)) {
    const SurfaceState& s = data.overlays.at(id);
    const auto [x, y] = overlay_origin(data, s);
    out.push_back(snapshot(s, x, y, id, number));
    if (keyboard_focus && !keyboard_focus->is_main() && keyboard_focus->id == id) focus_surface = number;
  }
  return out;
}

void update_a11y_tree(AppData& data, std::optional<SurfaceKey> keyboard_focus) {
  if (!data.a11y) return;
  // Even the snapshots are taken only when the adapter builds: with assistive technology off a turn
  // spends nothing here.
  data.a11y->adapter().update_if_active([&] {
    std::uint8_t focus_surface = 0;
    const std::vector<A11ySurface> surfaces = a11y_snapshots(data, keyboard_focus, focus_surface);
    return build_a11y_tree(surfaces, focus_surface, data.app_id);
  });
}

void handle_a11y_actions(AppData& data) {
  if (!data.a11y) return;
  const std::vector<ActionRequest> requests = data.a11y->take_requests();
  if (requests.empty()) return;
  bool publish = false;
  for (const ActionRequest& r : requests) {
    // The adapter has just become active and holds the root alone: it gets the tree of what was painted.
    publish = publish || r.target == kRootId;
    const std::optional<DecodedId> id = decode_node_id(r.target);
    if (!id || id->kind != static_cast<std::uint8_t>(NodeKind::Widget)) continue;
    // Numbered against the overlays as they are now, like the last published tree while they stay.
    SurfaceState* s = nullptr;
    SurfaceKey key = SurfaceKey::main();
    if (id->surface == 0) {
      s = &data.main;
    } else {
      for (const auto& [overlay, number] : overlay_numbers(data)) {
        if (number == id->surface) {
          s = &data.overlays.at(overlay);
          key = SurfaceKey::overlay(overlay);
          break;
        }
      }
    }
    if (!s) continue;
    if (r.identity && !same_widget(*r.identity, key, id->index, s->layout)) continue;
    ActionOutcome out = apply_action(r, id->index, s->layout);
    // Focus goes the way a press gives it, so text fields get their caret and text input.
    if (out.focus) data.set_focus(key, *out.focus);
    if (out.relayout) {
      s->dirty = true;
      s->needs_relayout = true;
    }
    if (out.message) data.pending.push_back(std::move(*out.message));
  }
  if (publish) update_a11y_tree(data, data.keyboard_focus);
}

}  // namespace ovk::event_loop::a11y_turn

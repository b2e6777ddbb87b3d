// Layout editing: what a held icon stands for and the layout edits behind removing it.
#include "drag.hpp"

#include "state.hpp"

namespace halvoris::drag {

std::optional<EditTarget> begin_edit(const state::Halvoris& s, const message::ItemSource& source,
                                     const std::string& desktop_id) {
  EditTarget t;
  t.id = desktop_id;
  const auto* entry = s.launcher.find(desktop_id);
  t.label = entry ? entry->name : desktop_id;
  t.source = source;
  t.running = s.running.is_running(desktop_id);
  return t;
}

bool remove_item(state::Halvoris& s, const message::ItemSource& source, const std::string& desktop_id) {
  using IS = message::ItemSource;
  auto& cfg = s.config;
  if (const auto* d = std::get_if<IS::Dock>(&source.value)) {
    auto& items = cfg.dock.items;
    if (d->index >= items.size() || items[d->index].app_id() != desktop_id) return false;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(d->index));
    return true;
  }
  if (const auto* p = std::get_if<IS::Page>(&source.value)) {
    auto& pages = cfg.mobile.pages;
    if (p->page >= pages.size()) return false;
    auto& items = pages[p->page].items;
    if (p->index >= items.size() || items[p->index].app_id() != desktop_id) return false;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(p->index));
    return true;
  }
  if (const auto* d = std::get_if<IS::Desktop>(&source.value)) {
    auto& items = cfg.desktop.items;
    if (d->index >= items.size() || items[d->index].app_id() != desktop_id) return false;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(d->index));
    return true;
  }
  return false;  // the launcher and running applications have no place in the settings
}

}  // namespace halvoris::drag

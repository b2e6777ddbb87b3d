/*
 * Records the globals the compositor announces and binds them at a version both sides support.
 * Registry events keep the list current and, once a loop state is attached, are passed on to the
 * handlers. bind_global searches that list, so it finds only what dispatched events have already
 * delivered.
 */
#include "event_loop/globals.hpp"

#include <algorithm>
#include <cstring>

#include "event_loop/handlers.hpp"

namespace ovk::event_loop {

std::expected<std::uint32_t, std::string> choose_version(std::optional<std::uint32_t> advertised,
                                                         std::uint32_t lowest, std::uint32_t highest,
                                                         std::uint32_t known) {
  if (!advertised) return std::unexpected(std::string("NotPresent"));
  if (*advertised < lowest) return std::unexpected(std::string("UnsupportedVersion"));
  // The lowest of the three limits wins: advertised 7, highest 5 and known 4 give 4. Only the
  // advertised version is checked against `lowest`.
  return std::min({*advertised, highest, known});
}

std::expected<BoundGlobal, std::string> bind_entry(const Registry& reg, const GlobalInfo& g,
                                                   const wl_interface* iface, std::uint32_t lowest,
                                                   std::uint32_t highest) {
  // iface->version is the newest version the compiled-in protocol code describes; binding above it
  // could bring events the client has no description for.
  auto v = choose_version(g.version, lowest, highest, static_cast<std::uint32_t>(iface->version));
  if (!v) return std::unexpected(v.error());
  void* p = wl_registry_bind(reg.registry, g.name, iface, *v);
  return BoundGlobal{p, *v, g.name};
}

std::expected<BoundGlobal, std::string> bind_global(const Registry& reg, const wl_interface* iface,
                                                    std::uint32_t lowest, std::uint32_t highest) {
  // Takes the first match in announcement order; where an interface is announced several times, as
  // wl_seat can be, bind_entry binds a particular one.
  auto it = std::find_if(reg.globals.begin(), reg.globals.end(),
                         [&](const GlobalInfo& g) { return g.interface == iface->name; });
  if (it == reg.globals.end()) return std::unexpected(std::string("NotPresent"));
  return bind_entry(reg, *it, iface, lowest, highest);
}

namespace {

void on_global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* reg = static_cast<Registry*>(data);
  reg->globals.push_back(GlobalInfo{name, interface, version});
  // Without a loop state the global is only recorded.
  if (reg->data) handlers::on_new_global(*reg->data, reg->globals.back());
}

void on_global_remove(void* data, wl_registry*, std::uint32_t name) {
  auto* reg = static_cast<Registry*>(data);
  // Erased before the handler runs, so the handler no longer finds the global in the list.
  std::erase_if(reg->globals, [&](const GlobalInfo& g) { return g.name == name; });
  if (reg->data) handlers::on_global_remove(*reg->data, name);
}

const wl_registry_listener kRegistryListener{
    .global = on_global,
    .global_remove = on_global_remove,
};

}  // namespace

void add_registry_listener(Registry& reg) {
  // The registry keeps the address of `reg` for its events, so the record must neither move nor
  // end while they can still be dispatched.
  wl_registry_add_listener(reg.registry, &kRegistryListener, &reg);
}

}  // namespace ovk::event_loop

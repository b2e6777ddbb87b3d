/*
 * Translates Wayland events about foreign toplevels and activation tokens into application
 * messages appended to data.pending. Each toplevel has a heap record that serves as its listener's
 * data: property events fill a pending state, and the done event commits and reports it. Token
 * requests live in a map keyed by their proxy until the answer arrives, while further launch keys
 * wait in a queue until the number in flight drops.
 */
#include "event_loop/toplevels.hpp"

#include <algorithm>

#include "event_loop/outgoing.hpp"

namespace ovk::event_loop {
namespace {

// The application may answer an event with no message, in which case nothing is queued.
void queue(AppData& data, std::optional<Message> m) {
  if (m) data.pending.push_back(std::move(*m));
}

// A handle's listener gets the handle's record.
ToplevelHandle& handle_of(void* d) {
  return *static_cast<ToplevelHandle*>(d);
}

void handle_closed(void* d, ext_foreign_toplevel_handle_v1* h) {
  const ToplevelHandle* gone = &handle_of(d);
  AppData& data = *gone->data;
  // The id is read while the proxy still exists, since the erase at the end destroys it.
  const std::uint32_t id = wl_proxy_get_id(reinterpret_cast<wl_proxy*>(h));
  queue(data, data.app->toplevel_message(ToplevelEvent{ToplevelEvent::Kind::Closed, "", id}));
  std::erase(data.known_toplevels, h);
  // Frees the record and destroys the handle: nothing reads either after this.
  std::erase_if(data.toplevel_handles, [gone](const auto& t) { return t.get() == gone; });
}

// Runs after each batch of property events, so a later title change also sends Opened with the
// same id; only the first batch adds the handle to known_toplevels. The pending state is kept, so
// properties that were not sent again carry over.
void handle_done(void* d, ext_foreign_toplevel_handle_v1* h) {
  ToplevelHandle& t = handle_of(d);
  AppData& data = *t.data;
  const bool first = !t.committed.has_value();
  t.committed = t.pending;
  if (first) data.known_toplevels.push_back(h);
  const std::uint32_t id = wl_proxy_get_id(reinterpret_cast<wl_proxy*>(h));
  queue(data,
        data.app->toplevel_message(ToplevelEvent{ToplevelEvent::Kind::Opened, t.committed->app_id, id}));
}

// Only staged here; handle_done commits it.
void handle_title(void* d, ext_foreign_toplevel_handle_v1*, const char* s) {
  handle_of(d).pending.title = s;
}
void handle_app_id(void* d, ext_foreign_toplevel_handle_v1*, const char* s) {
  handle_of(d).pending.app_id = s;
}
void handle_identifier(void* d, ext_foreign_toplevel_handle_v1*, const char* s) {
  handle_of(d).pending.identifier = s;
}

const ext_foreign_toplevel_handle_v1_listener kHandleListener{
    .closed = handle_closed,
    .done = handle_done,
    .title = handle_title,
    .app_id = handle_app_id,
    .identifier = handle_identifier,
};

void list_toplevel(void* d, ext_foreign_toplevel_list_v1*, ext_foreign_toplevel_handle_v1* h) {
  auto* data = static_cast<AppData*>(d);
  auto t = std::make_unique<ToplevelHandle>();
  t->handle.reset(h);
  t->data = data;
  // The listener keeps a raw pointer to the record. The record is held by unique_ptr, so its
  // address stays the same when the list grows.
  ext_foreign_toplevel_handle_v1_add_listener(h, &kHandleListener, t.get());
  data->toplevel_handles.push_back(std::move(t));
}

void list_finished(void* d, ext_foreign_toplevel_list_v1*) {
  auto* data = static_cast<AppData*>(d);
  // Releasing first leaves the global empty, so the list is destroyed once. Handles already listed
  // keep their records.
  if (auto* l = data->globals.toplevel_list.release()) ext_foreign_toplevel_list_v1_destroy(l);
}

const ext_foreign_toplevel_list_v1_listener kListListener{
    .toplevel = list_toplevel,
    .finished = list_finished,
};

// Gets the request's record; erasing it from the loop's list frees the record and destroys the proxy, so
// it is read first.
void token_done(void* d, xdg_activation_token_v1* tok, const char* token) {
  TokenRequest& request = *static_cast<TokenRequest*>(d);
  AppData& data = *request.data;
  const std::string key = std::move(request.key);
  data.token_requests.erase(tok);
  // The erase above freed a slot, but the next waiting key is asked for only when
  // request_waiting_tokens runs again.
  queue(data, data.app->activation_token_message(key, token));
}

const xdg_activation_token_v1_listener kTokenListener{
    .done = token_done,
};

}  // namespace

void attach_toplevel_list(AppData& data) {
  ext_foreign_toplevel_list_v1_add_listener(data.globals.toplevel_list.get(), &kListListener, &data);
}

void request_activation_token(AppData& data, const std::string& key) {
  xdg_activation_token_v1* tok = xdg_activation_v1_get_activation_token(data.globals.activation.get());
  // The listener gets the address of the stored entry, so the request must be in the map before it
  // is attached and must not move while awaited.
  TokenRequest& request =
      data.token_requests.insert_or_assign(tok, TokenRequest{&data, key, platform::ActivationTokenPtr(tok)})
          .first->second;
  xdg_activation_token_v1_add_listener(tok, &kTokenListener, &request);
  xdg_activation_token_v1_set_app_id(tok, key.c_str());
  if (wl_surface* s = data.main.surface()) xdg_activation_token_v1_set_surface(tok, s);
  // The app id and surface have to be set before the commit, which makes the compositor answer.
  xdg_activation_token_v1_commit(tok);
}

// With 14 requests in flight and 5 keys waiting, two are sent and three stay. A key is popped only
// after its request, so one that finds no room keeps its place at the front.
void request_waiting_tokens(AppData& data) {
  while (!data.waiting_tokens.empty() && data.token_requests.size() < kTokensInFlight) {
    if (!outgoing::make_room(data)) return;
    request_activation_token(data, data.waiting_tokens.front());
    data.waiting_tokens.pop();
  }
}

}  // namespace ovk::event_loop

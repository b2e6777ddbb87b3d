/*
 * Connects the toolkit's clipboard text and incoming drags to a seat's Wayland data device. An
 * offer is announced first, collects its MIME types in the offers map, then becomes the selection
 * or the drag; its data is read from a pipe on a reader thread and returns through a channel that
 * take_selections or finish_drops drains. In the other direction offer_selection publishes a
 * source, and serve_selection has the text written to each client that asks. The listeners hold a
 * raw DataDevice pointer, so the proxies must not outlive it; its destructor destroys them.
 */
#include "event_loop/data_device.hpp"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "event_loop/app_data.hpp"
#include "event_loop/clipboard.hpp"

namespace ovk::event_loop::data_device {
namespace {

DataDevice* device_of(AppData& data) {
  return data.data_device.get();
}

DataDevice& device_from(void* d) {
  return *static_cast<DataDevice*>(d);
}

// --- the toolkit's own source -----------------------------------------------------------------------

void source_target(void*, wl_data_source*, const char*) {}

void source_send(void* d, wl_data_source* source, const char*, std::int32_t fd) {
  serve_selection(*device_from(d).data, source, fd);
}

void source_cancelled(void* d, wl_data_source* source) {
  DataDevice& dev = device_from(d);
  // A source that was replaced has already been destroyed in offer_selection, so only the active
  // one is still to be destroyed here.
  if (dev.active_source != source) return;
  wl_data_source_destroy(source);
  dev.active_source = nullptr;
}

void source_dnd_drop_performed(void*, wl_data_source*) {}
void source_dnd_finished(void*, wl_data_source*) {}
void source_action(void*, wl_data_source*, std::uint32_t) {}

// Entries for later protocol events are compiled in only when the Wayland headers declare them.
// The handlers may do nothing, but libwayland aborts on an event whose listener entry is null.
const wl_data_source_listener kSourceListener{
    .target = source_target,
    .send = source_send,
    .cancelled = source_cancelled,
#ifdef WL_DATA_SOURCE_DND_DROP_PERFORMED_SINCE_VERSION
    .dnd_drop_performed = source_dnd_drop_performed,
#endif
#ifdef WL_DATA_SOURCE_DND_FINISHED_SINCE_VERSION
    .dnd_finished = source_dnd_finished,
#endif
#ifdef WL_DATA_SOURCE_ACTION_SINCE_VERSION
    .action = source_action,
#endif
};

// --- offers -----------------------------------------------------------------------------------------

void offer_offer(void* d, wl_data_offer* offer, const char* mime) {
  DataDevice& dev = device_from(d);
  if (!mime) return;
  if (auto it = dev.offers.find(offer); it != dev.offers.end()) it->second.emplace_back(mime);
}
void offer_source_actions(void*, wl_data_offer*, std::uint32_t) {}
void offer_action(void*, wl_data_offer*, std::uint32_t) {}

const wl_data_offer_listener kOfferListener{
    .offer = offer_offer,
#ifdef WL_DATA_OFFER_SOURCE_ACTIONS_SINCE_VERSION
    .source_actions = offer_source_actions,
#endif
#ifdef WL_DATA_OFFER_ACTION_SINCE_VERSION
    .action = offer_action,
#endif
};

// Requests the offer's data of one type into a new pipe; the read end, or none on failure.
std::optional<int> receive(wl_data_offer* offer, const std::string& mime) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return std::nullopt;
  // libwayland duplicates the descriptor when it queues the request, so this process can close its
  // write end right after. Left open, it would keep the reader from ever seeing the end of the
  // data, and each read would run into its deadline.
  wl_data_offer_receive(offer, mime.c_str(), p[1]);
  ::close(p[1]);
  return p[0];
}

// --- the device -------------------------------------------------------------------------------------

void device_data_offer(void* d, wl_data_device*, wl_data_offer* offer) {
  DataDevice& dev = device_from(d);
  if (!offer) return;
  // The empty entry must exist before the type events arrive, since offer_offer ignores types for
  // an offer it does not find.
  dev.offers.emplace(offer, std::vector<std::string>{});
  wl_data_offer_add_listener(offer, &kOfferListener, &dev);
}

void device_enter(void* d, wl_data_device*, std::uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y,
                  wl_data_offer* offer) {
  DataDevice* dev = &device_from(d);
  if (dev->drag != offer) dev->destroy_offer(dev->drag);
  dev->drag = offer;
  if (!offer) return;
  auto it = dev->offers.find(offer);
  const std::vector<std::string> mimes = it == dev->offers.end() ? std::vector<std::string>{} : it->second;
  std::optional<std::string> chosen = clipboard::choose_drag_mime(mimes);
  // The accept answers this enter: the compositor matches it against the enter's serial.
  wl_data_offer_accept(offer, serial, chosen ? chosen->c_str() : nullptr);
  // Drag actions came with version 3 of the offer interface; an older object must not be sent this
  // request.
  if (wl_data_offer_get_version(offer) >= 3) {
    wl_data_offer_set_actions(offer, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY,
                              WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
  }
  dev->drag_position = std::pair(wl_fixed_to_double(x), wl_fixed_to_double(y));
  dev->accepted_mime = std::move(chosen);
}

void device_leave(void* d, wl_data_device*) {
  DataDevice* dev = &device_from(d);
  // After a drop whose reader started, drag is already null, so leave does not destroy the offer
  // still being read.
  dev->destroy_offer(dev->drag);
  dev->drag_position.reset();
  dev->accepted_mime.reset();
}

void device_motion(void* d, wl_data_device*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  device_from(d).drag_position = std::pair(wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void device_drop(void* d, wl_data_device*) {
  DataDevice* dev = &device_from(d);
  // With no accepted type, or no pipe below, the offer stays in drag and the leave event destroys
  // it.
  if (!dev->drag || !dev->accepted_mime) return;
  auto fd = receive(dev->drag, *dev->accepted_mime);
  if (!fd) return;
  // The offer outlives the drag (leave follows the drop) until its data is read: finish tells the source
  // the transfer is complete, so it is sent only then, from `finish_drops`.
  wl_data_offer* offer = std::exchange(dev->drag, nullptr);
  // From here dropped owns the offer: finish_drops destroys it, or the destructor does if the
  // reader has not reported by then.
  dev->dropped.insert(offer);
  const auto [x, y] = dev->drag_position.value_or(std::pair(0.0, 0.0));
  if (!clipboard::start_drop_reader(
          *fd, dev->drops.sender,
          clipboard::DroppedText{offer, clipboard::DropExtra{*dev->accepted_mime, x, y}, {}})) {
    // Nothing was read, so the source is not told the drop finished.
    dev->dropped.erase(offer);
    dev->offers.erase(offer);
    wl_data_offer_destroy(offer);
  }
}

void device_selection(void* d, wl_data_device*, wl_data_offer* offer) {
  DataDevice* dev = &device_from(d);
  if (dev->selection != offer) dev->destroy_offer(dev->selection);
  dev->selection = offer;
  // A cleared selection leaves clipboard_text as it was, so the last text can still be pasted.
  if (!offer) return;
  auto it = dev->offers.find(offer);
  if (it == dev->offers.end()) return;
  auto mime = clipboard::choose_paste_mime(it->second);
  if (!mime) return;
  auto fd = receive(offer, *mime);
  if (!fd) return;
  (void)clipboard::start_reader(*fd, dev->data->clipboard_channel.sender, std::nullopt);
}

const wl_data_device_listener kDeviceListener{
    .data_offer = device_data_offer,
    .enter = device_enter,
    .leave = device_leave,
    .motion = device_motion,
    .drop = device_drop,
    .selection = device_selection,
};

}  // namespace

// Each offer is destroyed once: those held as selection, drag or dropped are taken out of the map
// first, so the loop over it meets only offers that were announced and not taken up.
DataDevice::~DataDevice() {
  destroy_offer(selection);
  destroy_offer(drag);
  for (wl_data_offer* offer : dropped) {
    offers.erase(offer);
    wl_data_offer_destroy(offer);
  }
  dropped.clear();
  for (auto& [offer, mimes] : offers) wl_data_offer_destroy(offer);
  offers.clear();
  if (active_source) wl_data_source_destroy(active_source);
  if (device) {
    if (version >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION) {
      wl_data_device_release(device);
    } else {
      wl_data_device_destroy(device);
    }
  }
}

void DataDevice::destroy_offer(wl_data_offer*& offer) {
  if (!offer) return;
  // The entry must go with the offer: a later offer may get the same address, and emplace in
  // device_data_offer would then keep the old type list.
  offers.erase(offer);
  wl_data_offer_destroy(offer);
  offer = nullptr;
}

void create_for_seat(AppData& data, wl_seat* seat) {
  if (data.data_device || !data.globals.data_device_manager || !seat) return;
  auto dev = std::make_shared<DataDevice>();
  dev->data = &data;
  dev->device = wl_data_device_manager_get_data_device(data.globals.data_device_manager.get(), seat);
  dev->version = wl_data_device_get_version(dev->device);
  // The address registered here stays valid when dev is moved into data below, because moving a
  // shared_ptr does not move its object.
  wl_data_device_add_listener(dev->device, &kDeviceListener, dev.get());
  auto drops = platform::make_channel<clipboard::DroppedText>();
  if (!drops) {
    std::fputs("ovk: clipboard channel: cannot create its wake-up object\n", stderr);
    std::abort();
  }
  dev->drops = std::move(*drops);
  // Both readers' hand-overs wake the loop: a drop is finished, and a selection is pasteable, as soon as
  // its data is in, not at whatever event comes next.
  if (data.loop) {
    AppData* d = &data;
    if (data.clipboard_channel.receiver.fd() >= 0) {
      (void)data.loop->insert_fd(data.clipboard_channel.receiver.fd(), EPOLLIN,
                                 [d](std::uint32_t) { take_selections(*d); });
    }
    (void)data.loop->insert_fd(dev->drops.receiver.fd(), EPOLLIN, [d](std::uint32_t) { finish_drops(*d); });
  }
  data.data_device = std::move(dev);
}

// Takes over fd either way: it is closed at once for a source that is not the active one, which
// the client sees as an empty paste, or later by the writer thread.
void serve_selection(AppData& data, wl_data_source* source, int fd, std::chrono::milliseconds limit) {
  DataDevice* dev = device_of(data);
  // Whatever type was asked for, the bytes are the same text.
  if (!dev || dev->active_source != source) {
    ::close(fd);
    return;
  }
  clipboard::start_writer(fd, data.clipboard_text, limit);
}

void take_selections(AppData& data) {
  // Several finished reads may be waiting, and the last one in the channel wins. Reader threads
  // only send text; clipboard_text itself is assigned here.
  for (std::string& text : data.clipboard_channel.receiver.drain()) data.clipboard_text = std::move(text);
}

void finish_drops(AppData& data) {
  DataDevice* dev = device_of(data);
  if (!dev) return;
  for (clipboard::DroppedText& drop : dev->drops.receiver.drain()) {
    auto it = dev->dropped.find(drop.offer);
    // Until the offer is found in dropped its pointer is only compared, so a hand-over for an
    // offer no longer held is skipped without touching it.
    if (it == dev->dropped.end()) continue;
    dev->dropped.erase(it);
    // finish exists from version 3 and reports success to the source, so a read that failed or
    // timed out ends with the destroy alone.
    if (drop.complete && wl_data_offer_get_version(drop.offer) >= 3) wl_data_offer_finish(drop.offer);
    dev->offers.erase(drop.offer);
    wl_data_offer_destroy(drop.offer);
    // The drop's text goes where every drop goes: the loop discards it.
    data.dropped_channel.sender.send(std::move(drop.text));
  }
}

void offer_selection(AppData& data) {
  DataDevice* dev = device_of(data);
  if (!dev) return;
  wl_data_source* source = wl_data_device_manager_create_data_source(data.globals.data_device_manager.get());
  for (std::string_view mime : clipboard::kTextMimes) wl_data_source_offer(source, std::string(mime).c_str());
  wl_data_source_add_listener(source, &kSourceListener, dev);
  // Wayland asks for the serial of the input event behind the request; a compositor may ignore a
  // selection set with a stale one.
  wl_data_device_set_selection(dev->device, source, data.contact.last_serial);
  // The old source goes only once the new one holds the selection: destroyed first, it would leave the
  // compositor without a selection in between, and clipboard watchers would see the clipboard emptied.
  if (dev->active_source) wl_data_source_destroy(dev->active_source);
  dev->active_source = source;
}

}  // namespace ovk::event_loop::data_device

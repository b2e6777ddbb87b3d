#pragma once
// The data device of the first seat: the selection and drag offers with their MIME types, the toolkit's
// own clipboard source, and the drag state while a drag passes over a toolkit surface.
#include <wayland-client.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "event_loop/clipboard.hpp"
#include "platform/channel.hpp"

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::event_loop::data_device {

// The listeners of the device, its offers and the clipboard source get this record; all of them end with
// it.
struct DataDevice {
  ~DataDevice();
  AppData* data = nullptr;  // the loop state: the clipboard text and the reader channel
  wl_data_device* device = nullptr;
  std::uint32_t version = 0;
  // Every offer alive with its MIME types in announcement order: the ones not yet placed and the
  // current selection and drag offers.
  std::map<wl_data_offer*, std::vector<std::string>> offers;
  wl_data_offer* selection = nullptr;
  wl_data_offer* drag = nullptr;
  wl_data_source* active_source = nullptr;
  std::optional<std::pair<double, double>> drag_position;
  std::optional<std::string> accepted_mime;
  // Dropped offers whose data is still being read; each is finished and destroyed when it is in.
  std::set<wl_data_offer*> dropped;
  platform::Channel<clipboard::DroppedText> drops;

  void destroy_offer(wl_data_offer*& offer);
};

// Makes the data device for a seat unless one exists or the compositor has no data-device manager.
void create_for_seat(AppData& data, wl_seat* seat);
// Announces the clipboard text as the selection through a new source (the previous one is destroyed).
void offer_selection(AppData& data);
// A paste from `source`: a writer thread serves the clipboard text into fd when the source is the active
// one; otherwise fd is only closed. Never waits on the reader.
void serve_selection(AppData& data, wl_data_source* source, int fd,
                     std::chrono::milliseconds limit = clipboard::kServeLimit);
// Selections read by reader threads replace the clipboard text.
void take_selections(AppData& data);
// Drops whose data is read: finished (from version 3) and destroyed, on the loop thread.
void finish_drops(AppData& data);

}  // namespace ovk::event_loop::data_device

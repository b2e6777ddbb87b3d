// halvoris-test-player: an MPRIS player driven line by line on standard input.
//
//   own NAME / release NAME     take or give up a bus name
//   own-replaceable NAME        take a bus name that another peer may take over
//   take NAME                   take a bus name over from its owner, if it allows that
//   set KEY VALUE               change state without a signal (KEY: status title artist art next prev)
//   emit KEY VALUE              change state and send PropertiesChanged for it
//   odd KIND                    give a property a value of the wrong kind (before the first own or emit):
//                               status-number next-number metadata-string artist-string artist-variants
//   emit-status-number          PropertiesChanged with PlaybackStatus as a number
//   emit-root                   PropertiesChanged of the root interface
//   emit-empty                  PropertiesChanged that only invalidates a property
//   forge-owner NAME            a NameOwnerChanged signal saying NAME lost its owner, sent by this
//                               peer rather than the bus
//   quit
// Every command is answered with "ok"; each call of PlayPause, Next or Previous prints
// "call <method>". The bus is the one of DBUS_SESSION_BUS_ADDRESS.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

namespace {

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr const char* kProps = "org.freedesktop.DBus.Properties";

struct State {
  std::string status = "Stopped";
  std::string title, artist, art;
  bool next = false, prev = false;
  std::set<std::string> odd;
};

State state;
std::unique_ptr<sdbus::IConnection> conn;
std::unique_ptr<sdbus::IObject> object;
std::unique_ptr<sdbus::IObject> fake_bus;

void say(const std::string& line) {
  std::cout << line << std::endl;
}

using Dict = std::map<std::string, sdbus::Variant>;

Dict metadata() {
  Dict m;
  m["mpris:trackid"] = sdbus::Variant(sdbus::ObjectPath("/org/halvoris/track/1"));
  m["xesam:title"] = sdbus::Variant(state.title);
  if (state.odd.contains("artist-string"))
    m["xesam:artist"] = sdbus::Variant(state.artist);
  else if (state.odd.contains("artist-variants"))
    m["xesam:artist"] = sdbus::Variant(std::vector<sdbus::Variant>{sdbus::Variant(state.artist)});
  else
    m["xesam:artist"] = sdbus::Variant(std::vector<std::string>{state.artist});
  if (!state.art.empty()) m["mpris:artUrl"] = sdbus::Variant(state.art);
  return m;
}

// What a PropertiesChanged signal carries for a property, in the kind Get gives it.
sdbus::Variant property(const std::string& name) {
  if (name == "PlaybackStatus")
    return state.odd.contains("status-number") ? sdbus::Variant(std::int32_t{0}) : sdbus::Variant(state.status);
  if (name == "CanGoNext")
    return state.odd.contains("next-number") ? sdbus::Variant(std::int32_t{1}) : sdbus::Variant(state.next);
  if (name == "CanGoPrevious") return sdbus::Variant(state.prev);
  if (state.odd.contains("metadata-string")) return sdbus::Variant(state.title);
  return sdbus::Variant(metadata());
}

void on_call(const char* method);

// The object is made when first needed, so the kinds of its properties follow the "odd" commands
// given before.
sdbus::IObject& player_object() {
  if (object) return *object;
  object = sdbus::createObject(*conn, kPath);
  if (state.odd.contains("status-number"))
    object->registerProperty("PlaybackStatus").onInterface(kPlayer).withGetter([] { return std::int32_t{0}; });
  else
    object->registerProperty("PlaybackStatus").onInterface(kPlayer).withGetter([] { return state.status; });
  if (state.odd.contains("next-number"))
    object->registerProperty("CanGoNext").onInterface(kPlayer).withGetter([] { return std::int32_t{1}; });
  else
    object->registerProperty("CanGoNext").onInterface(kPlayer).withGetter([] { return state.next; });
  object->registerProperty("CanGoPrevious").onInterface(kPlayer).withGetter([] { return state.prev; });
  if (state.odd.contains("metadata-string"))
    object->registerProperty("Metadata").onInterface(kPlayer).withGetter([] { return state.title; });
  else
    object->registerProperty("Metadata").onInterface(kPlayer).withGetter([] { return metadata(); });
  for (const char* m : {"PlayPause", "Next", "Previous"})
    object->registerMethod(m).onInterface(kPlayer).implementedAs([m] { on_call(m); });
  object->finishRegistration();
  return *object;
}

void emit_changed(const std::string& interface, const std::map<std::string, sdbus::Variant>& changed,
                  const std::vector<std::string>& invalidated = {}) {
  auto signal = player_object().createSignal(kProps, "PropertiesChanged");
  signal << interface << changed << invalidated;
  player_object().emitSignal(signal);
}

const char* property_of(const std::string& key) {
  if (key == "status") return "PlaybackStatus";
  if (key == "next") return "CanGoNext";
  if (key == "prev") return "CanGoPrevious";
  return "Metadata";
}

void set(const std::string& key, const std::string& value) {
  if (key == "status") state.status = value;
  if (key == "title") state.title = value;
  if (key == "artist") state.artist = value;
  if (key == "art") state.art = value;
  if (key == "next") state.next = value == "1" || value == "true";
  if (key == "prev") state.prev = value == "1" || value == "true";
}

void command(const std::string& line) {
  auto space = line.find(' ');
  std::string verb = line.substr(0, space);
  std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  auto space2 = rest.find(' ');
  std::string key = rest.substr(0, space2);
  std::string value = space2 == std::string::npos ? "" : rest.substr(space2 + 1);
  if (verb == "own") {
    player_object();
    conn->requestName(rest);
  } else if (verb == "own-replaceable" || verb == "take") {
    player_object();
    auto proxy = sdbus::createProxy(*conn, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    auto call = proxy->createMethodCall("org.freedesktop.DBus", "RequestName");
    // DBUS_NAME_FLAG_ALLOW_REPLACEMENT 1, DBUS_NAME_FLAG_REPLACE_EXISTING 2
    call << rest << std::uint32_t{verb == "take" ? 2u : 1u};
    call.send(5'000'000);
  } else if (verb == "release") {
    conn->releaseName(rest);
  } else if (verb == "set") {
    set(key, value);
  } else if (verb == "emit") {
    set(key, value);
    const char* name = property_of(key);
    emit_changed(kPlayer, {{name, property(name)}});
  } else if (verb == "odd") {
    state.odd.insert(rest);
  } else if (verb == "emit-status-number") {
    emit_changed(kPlayer, {{"PlaybackStatus", sdbus::Variant(std::int32_t{0})}});
  } else if (verb == "emit-root") {
    emit_changed("org.mpris.MediaPlayer2", {{"Identity", sdbus::Variant(std::string("test"))}});
  } else if (verb == "emit-empty") {
    emit_changed(kPlayer, {}, {"Metadata"});
  } else if (verb == "forge-owner") {
    if (!fake_bus) fake_bus = sdbus::createObject(*conn, "/org/freedesktop/DBus");
    auto signal = fake_bus->createSignal("org.freedesktop.DBus", "NameOwnerChanged");
    signal << rest << std::string(":1.4242") << std::string();
    fake_bus->emitSignal(signal);
  } else if (verb == "quit") {
    std::exit(0);
  }
  conn->processPendingRequest();
  say("ok");
}

void on_call(const char* method) {
  say(std::string("call ") + method);
  if (std::string(method) == "PlayPause") {
    state.status = state.status == "Playing" ? "Paused" : "Playing";
    emit_changed(kPlayer, {{"PlaybackStatus", property("PlaybackStatus")}});
  }
}

}  // namespace

int main() {
  try {
    conn = sdbus::createSessionBusConnection();
  } catch (const sdbus::Error& e) {
    std::cerr << "halvoris-test-player: " << e.what() << std::endl;
    return 1;
  }
  std::string pending;
  while (true) {
    while (conn->processPendingRequest()) {
    }
    auto pd = conn->getEventLoopPollData();
    pollfd fds[2] = {{0, POLLIN, 0}, {pd.fd, pd.events, 0}};
    if (::poll(fds, 2, 200) < 0) continue;
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buf[4096];
      ssize_t n = ::read(0, buf, sizeof buf);
      if (n <= 0) return 0;
      pending.append(buf, static_cast<std::size_t>(n));
      std::size_t nl;
      while ((nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        try {
          command(line);
        } catch (const sdbus::Error& e) {
          say(std::string("error ") + e.what());
        }
      }
    }
  }
}

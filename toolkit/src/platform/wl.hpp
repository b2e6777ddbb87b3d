#pragma once
// Ownership of Wayland proxies. Objects with a destructor request are released through it; globals that
// have none are only forgotten client-side.
#include <wayland-client.h>

#include <memory>

#include "ext-foreign-toplevel-list-v1-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace ovk::platform {

template <class T>
struct ProxyDeleter {
  void operator()(T* p) const { wl_proxy_destroy(reinterpret_cast<wl_proxy*>(p)); }
};
template <class T>
using WlProxy = std::unique_ptr<T, ProxyDeleter<T>>;

// The generated destructors are static inline functions, so each owner type gets a named deleter.
#define OVK_WL_OWNER(Name, T, destroy)          \
  struct Name##Deleter {                        \
    void operator()(T* p) const { destroy(p); } \
  };                                            \
  using Name = std::unique_ptr<T, Name##Deleter>

OVK_WL_OWNER(SurfacePtr, wl_surface, wl_surface_destroy);
OVK_WL_OWNER(RegionPtr, wl_region, wl_region_destroy);
OVK_WL_OWNER(SubsurfacePtr, wl_subsurface, wl_subsurface_destroy);
OVK_WL_OWNER(CallbackPtr, wl_callback, wl_callback_destroy);
OVK_WL_OWNER(LayerSurfacePtr, zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy);
OVK_WL_OWNER(XdgSurfacePtr, xdg_surface, xdg_surface_destroy);
OVK_WL_OWNER(XdgToplevelPtr, xdg_toplevel, xdg_toplevel_destroy);
OVK_WL_OWNER(ToplevelDecorationPtr, zxdg_toplevel_decoration_v1, zxdg_toplevel_decoration_v1_destroy);
OVK_WL_OWNER(XdgPopupPtr, xdg_popup, xdg_popup_destroy);
OVK_WL_OWNER(XdgPositionerPtr, xdg_positioner, xdg_positioner_destroy);
OVK_WL_OWNER(ToplevelHandlePtr, ext_foreign_toplevel_handle_v1, ext_foreign_toplevel_handle_v1_destroy);
OVK_WL_OWNER(ActivationTokenPtr, xdg_activation_token_v1, xdg_activation_token_v1_destroy);
OVK_WL_OWNER(XdgOutputPtr, zxdg_output_v1, zxdg_output_v1_destroy);

// Outputs, seats and seat devices bound at a version that has a release request are released through it,
// so that the compositor frees its side too (a device plugged in and out again would otherwise leave one
// object behind each time); before that version the protocol has no request for it.
#define OVK_WL_RELEASED(Name, T, since)                 \
  struct Name##Deleter {                                \
    void operator()(T* p) const {                       \
      if (T##_get_version(p) >= (since))                \
        T##_release(p);                                 \
      else                                              \
        T##_destroy(p);                                 \
    }                                                   \
  };                                                    \
  using Name = std::unique_ptr<T, Name##Deleter>

OVK_WL_RELEASED(OutputPtr, wl_output, WL_OUTPUT_RELEASE_SINCE_VERSION);
OVK_WL_RELEASED(SeatPtr, wl_seat, WL_SEAT_RELEASE_SINCE_VERSION);
OVK_WL_RELEASED(KeyboardPtr, wl_keyboard, WL_KEYBOARD_RELEASE_SINCE_VERSION);
OVK_WL_RELEASED(PointerPtr, wl_pointer, WL_POINTER_RELEASE_SINCE_VERSION);
OVK_WL_RELEASED(TouchPtr, wl_touch, WL_TOUCH_RELEASE_SINCE_VERSION);

}  // namespace ovk::platform

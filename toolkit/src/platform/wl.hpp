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

// An output bound at version 3 or later is released, so that the compositor frees its side too; before
// that the protocol has no request for it.
struct OutputDeleter {
  void operator()(wl_output* o) const {
    if (wl_output_get_version(o) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
      wl_output_release(o);
    else
      wl_output_destroy(o);
  }
};
using OutputPtr = std::unique_ptr<wl_output, OutputDeleter>;

}  // namespace ovk::platform

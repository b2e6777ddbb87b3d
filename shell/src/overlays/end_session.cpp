// The end-session overlays: the modal dialog (confirm, stuck) and the closing card's window show the
// same view of the flow's state; which one is declared follows the state.
#include "endsession/dialog.hpp"
#include "overlays/views.hpp"
#include "state.hpp"

namespace halvoris::overlays {

namespace {
ovk::Element flow_view(state::Halvoris& s) {
  return endsession::dialog_view(s.end_session.state(), s.icon_cache, s.launcher.default_icon, s.running);
}
}  // namespace

ovk::Element end_session_dialog_view(state::Halvoris& s) { return flow_view(s); }
ovk::Element closing_card_view(state::Halvoris& s) { return flow_view(s); }

}  // namespace halvoris::overlays

#pragma once
// Translated month and weekday names for calendar views.
#include <cstdint>
#include <string>

namespace ovk::widget::date_picker {

// Month 1 to 12; any other number gives "?".
[[nodiscard]] std::string month_name(std::uint8_t month);
// Weekday 0 (Sunday) to 6; any other number gives "?".
[[nodiscard]] std::string weekday_short(std::uint8_t weekday);

}  // namespace ovk::widget::date_picker

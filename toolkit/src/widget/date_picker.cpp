/*
 * Looks up translated month names (1 to 12) and short weekday names (0 to 6) by number, giving "?"
 * outside those ranges.
 */
#include "ovk/widget/date_picker.hpp"

#include "ovk/i18n.hpp"

namespace ovk::widget::date_picker {

std::string month_name(std::uint8_t month) {
  if (month < 1 || month > 12) return "?";
  return i18n::tr("date_picker.month_" + std::to_string(month));
}

std::string weekday_short(std::uint8_t weekday) {
  if (weekday > 6) return "?";
  return i18n::tr("date_picker.dow_short_" + std::to_string(weekday));
}

}  // namespace ovk::widget::date_picker

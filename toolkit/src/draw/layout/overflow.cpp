// The paint pass's check for text that leaves its box, and its report on standard error.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "draw/layout/internal.hpp"
#include "ovk/text_overflow.hpp"
#include "widget/rich_text.hpp"
#include "widget/text.hpp"

namespace ovk::draw::layout {

namespace {

// The pen is rounded to whole pixels when glyphs are drawn: half a pixel either way, and antialiased
// edges, are no overflow.
constexpr float kSlack = 1.0f;

bool reaches_past(Rect ink, Rect box) {
  return ink.x < box.x - kSlack || ink.y < box.y - kSlack || ink.x + ink.width > box.x + box.width + kSlack ||
         ink.y + ink.height > box.y + box.height + kSlack;
}

// Control characters of the text shown as escapes, so that one report stays one line.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

namespace detail {

void check_text_overflow(const Element& leaf, render::Canvas& canvas, Rect rect, LayoutCtx& ctx) {
  if (!ctx.check_text_overflow) return;
  widget::text::PlacedText placed;
  std::string text;
  if (const auto* t = leaf.as<element::Text>()) {
    placed = widget::text::place(*t, canvas, rect);
    text = t->text;
  } else if (const auto* r = leaf.as<element::RichText>()) {
    placed = widget::rich_text::place(*r, canvas, rect);
    text = r->text;
  } else {
    return;
  }
  const auto ink = widget::text::ink_of(canvas, placed);
  if (ink && reaches_past(*ink, rect)) ctx.text_overflows.push_back({std::move(text), rect, *ink});
}

}  // namespace detail

bool text_overflow_reports_on() {
  static const bool on = [] {
    const char* v = std::getenv(kTextOverflowVariable);
    return v && *v;
  }();
  return on;
}

void report_text_overflows(const std::vector<TextOverflow>& overflows) {
  if (overflows.empty()) return;
  // Every paint of a surface finds the same faults again; one line each is enough.
  static std::mutex mutex;
  static std::set<std::string> reported;
  const std::lock_guard lock(mutex);
  for (const TextOverflow& o : overflows) {
    char where[160];
    std::snprintf(where, sizeof where, "box %.0f,%.0f %.0fx%.0f ink %.0f,%.0f %.0fx%.0f", o.box.x, o.box.y,
                  o.box.width, o.box.height, o.ink.x, o.ink.y, o.ink.width, o.ink.height);
    const std::string line = std::string(kTextOverflowPrefix) + '"' + escaped(o.text) + "\" " + where;
    char sizes[64];
    std::snprintf(sizes, sizeof sizes, "%.0fx%.0f %.0fx%.0f", o.box.width, o.box.height, o.ink.width, o.ink.height);
    if (!reported.insert(o.text + '\n' + sizes).second) continue;
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace ovk::draw::layout

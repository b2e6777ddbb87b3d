#include "screen_probe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ovk/text_overflow.hpp"
#include "sanitizer.hpp"

namespace halvoris::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The columns of ink in a band, and whether its right end is a run of dots: the last three columns
// with ink hold it only in the lower part of the text's height.
struct LabelInk {
  Box box;
  bool ends_in_dots = false;
};
LabelInk label_ink(const bench::Png& png, int x0, int x1, int y0, int y1) {
  LabelInk l;
  l.box = find(png, ink, x0, y0, x1, y1);
  if (l.box.empty()) return l;
  const Box tail = find(png, ink, l.box.x1 - 2, y0, l.box.x1, y1);
  l.ends_in_dots = tail.height() * 3 < l.box.height();
  return l;
}

}  // namespace

void Box::add(int x, int y) {
  x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
}

Box find(const bench::Png& png, const std::function<bool(bench::Rgba)>& f, int x0, int y0, int x1, int y1) {
  if (x1 < 0) x1 = static_cast<int>(png.width) - 1;
  if (y1 < 0) y1 = static_cast<int>(png.height) - 1;
  Box b;
  for (int y = std::max(y0, 0); y <= std::min(y1, static_cast<int>(png.height) - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, static_cast<int>(png.width) - 1); ++x)
      if (f(png.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)))) b.add(x, y);
  return b;
}

Box find_colour(const bench::Png& png, std::uint32_t colour) {
  return find(png, [&](bench::Rgba p) { return bench::near(p, bench::rgba(colour), 6); });
}

bool light(bench::Rgba p) {
  return p.r + p.g + p.b > 3 * 200 && !bench::near(p, bench::rgba(kSwayBackground), 8);
}
bool ink(bench::Rgba p) { return p.r + p.g + p.b < 3 * 170; }
bool sun(bench::Rgba p) { return p.r >= 250 && p.r - p.b >= 5; }

int ink_width(const bench::Png& png, int x0, int x1, int y0, int y1) {
  const Box dark = find(png, [](bench::Rgba p) { return p.r < 90 && p.g < 90 && p.b < 90; }, x0, y0, x1 - 1, y1 - 1);
  return dark.empty() ? 0 : dark.width();
}

std::optional<int> panel_top(const bench::Png& png, int column) {
  for (int y = 28; y < static_cast<int>(png.height); ++y)
    if (bench::near(png.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(y)),
                    {255, 255, 255, 255}, 2))
      return y;
  return std::nullopt;
}

std::vector<FixtureApp> long_named_apps(std::size_t count) {
  const char* words[] = {"Atlas", "Beacon", "Cobalt", "Ember", "Garnet", "Harbor", "Juniper", "Lumen"};
  const char* kinds[] = {"Calendar", "Navigator", "Notebook", "Recorder", "Terminal", "Weather"};
  std::vector<FixtureApp> apps;
  for (std::size_t i = 0; i < count; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "app-%04zu", i);
    // Sorted by name, application i is the i-th: the word and the kind change slowest.
    const std::size_t per_word = (count + std::size(words) - 1) / std::size(words);
    const std::string name = std::string(words[i / per_word % std::size(words)]) + " " +
                             kinds[i % per_word * std::size(kinds) / per_word] + " " + std::to_string(100 + i);
    apps.push_back({.id = id, .name = name, .colour = i < std::size(kIconColours) ? kIconColours[i] : kIconGrey});
  }
  return apps;
}

std::optional<std::vector<GridRow>> coloured_rows(const bench::Png& png) {
  std::vector<GridRow> rows;
  for (std::uint32_t colour : kIconColours) {
    const Box b = find_colour(png, colour);
    if (b.empty() || b.width() < 32 || std::abs(b.width() - b.height()) > 2) return std::nullopt;
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const GridRow& r) { return std::abs(r.icons[0].y0 - b.y0) <= 4; });
    if (row == rows.end()) {
      rows.push_back({.icons = {b}, .label_top = b.y1 + 2, .label_bottom = b.y1 + 2 + b.height() / 3});
    } else {
      row->icons.insert(std::upper_bound(row->icons.begin(), row->icons.end(), b,
                                         [](const Box& l, const Box& r) { return l.x0 < r.x0; }),
                        b);
    }
  }
  return rows;
}

bool shows_panel(const bench::Png& png) {
  const bench::Rgba card{255, 255, 255, 255};
  int hits = 0;
  for (std::uint32_t y = 28; y < 400; y += 2)
    for (std::uint32_t x = 0; x < 340; x += 2)
      if (bench::near(png.at(x, y), card, 2) && ++hits >= 2000) return true;
  return false;
}

std::optional<int> current_dot_middle(const bench::Png& p) {
  const auto dark = [](bench::Rgba q) { return q.r < 60 && q.g < 60 && q.b < 60; };
  for (std::uint32_t y = 1980; y < 2070; ++y) {
    for (std::uint32_t x = 300; x < 780; ++x) {
      std::uint32_t end = x;
      while (end < 780 && dark(p.at(end, y))) ++end;
      if (end - x >= 60) return static_cast<int>(x + end) / 2;
      x = end;
    }
  }
  return std::nullopt;
}

std::optional<GridRow> grid_row(const bench::Png& png, const std::uint32_t* colours, std::size_t n) {
  GridRow row;
  for (std::size_t i = 0; i < n; ++i) {
    const Box b = find_colour(png, colours[i]);
    if (b.empty() || b.width() < 40) return std::nullopt;
    row.icons.push_back(b);
  }
  row.label_top = row.icons[0].y1 + 2;
  row.label_bottom = row.icons[0].y1 + 2 + row.icons[0].height() / 3;
  return row;
}

void expect_labels_inside(const bench::Png& png, const GridRow& row, const std::string& where, bool cut) {
  const int W = static_cast<int>(png.width);
  for (std::size_t i = 0; i < row.icons.size(); ++i) {
    SCOPED_TRACE(where + ", column " + std::to_string(i));
    const Box& cell = row.icons[i];
    const int gap_left = i == 0 ? 0 : row.icons[i - 1].x1 + 2;
    const int gap_right = i + 1 < row.icons.size() ? row.icons[i + 1].x0 - 2 : row.right_end < 0 ? W - 1 : row.right_end;
    const LabelInk l = label_ink(png, gap_left, gap_right, row.label_top, row.label_bottom);
    ASSERT_FALSE(l.box.empty()) << "no label under the icon";
    EXPECT_GE(l.box.x0, cell.x0 - 1) << "the label starts left of its cell";
    EXPECT_LE(l.box.x1, cell.x1 + 1) << "the label runs past its cell";
    if (cut) {
      EXPECT_TRUE(l.ends_in_dots) << "a long name ends in an ellipsis";
    }
  }
}

std::optional<TwoRows> two_rows_shown(const ShellSession& s, const std::string& name) {
  std::optional<GridRow> first, second;
  auto png = wait_screen(s, name, [&](const bench::Png& p) {
    first = grid_row(p, kIconColours, 5);
    second = grid_row(p, kIconColours + 5, 5);
    return first && second;
  });
  if (!png) return std::nullopt;
  expect_labels_inside(*png, *first, name + ", first row");
  expect_labels_inside(*png, *second, name + ", second row");
  return TwoRows{std::move(*png), std::move(*first), std::move(*second)};
}

std::optional<bench::Png> wait_screen(const ShellSession& s, const std::string& name,
                                      const std::function<bool(const bench::Png&)>& seen,
                                      std::chrono::milliseconds deadline, const std::string& output) {
  std::optional<bench::Png> last;
  const auto end = bench::deadline_in(deadline);
  do {
    const std::string path = s.screenshot(name, output);
    if (!path.empty()) last = bench::read_png(path);
    if (last && last->width > 0 && seen(*last)) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  } while (Clock::now() < end);
  ADD_FAILURE() << "the screen never showed what " << name << " should: " << HALVORIS_E2E_OUT << "/" << name
                << ".png";
  return std::nullopt;
}

std::vector<FixtureApp> quartz_app(const std::string& name) {
  return {{.id = "quartz", .name = name, .colour = kQuartzColour}};
}

std::string quartz_page_settings(const std::string& theme) {
  return "[shell]\ntheme = \"" + theme +
         "\"\n\n[dock]\nitems = []\nalways_visible = true\n\n[[mobile.pages]]\n\n[[mobile.pages.items]]\n"
         "type = \"app\"\napp_id = \"quartz.desktop\"\ncell = [2, 3]\n";
}

bool ask_to_uninstall(const ShellSession& s, bench::VirtualPointer& pointer, const Box& icon, const std::string& name) {
  // The menu is 260 px wide; its entries (information, remove, uninstall, cancel) are 29.4 px apart with
  // 2 px between them, the first one 83 px below the card's top.
  const double cx = (icon.x0 + icon.x1) / 2.0, cy = 76 + 3 * (122 + 74.57) + 61;
  const double card_top = cy - 201.6 - 32;
  if (!pointer.move_to(cx, (icon.y0 + icon.y1) / 2.0) || !pointer.press()) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(900));  // held: a long press
  if (!pointer.release()) return false;
  const bool menu = wait_screen(s, name + "-menu", [&](const bench::Png& p) {
                      return !find(p, [](bench::Rgba q) { return q.r > 250 && q.g > 250 && q.b > 250; },
                                   static_cast<int>(cx) - 100, static_cast<int>(card_top) + 60,
                                   static_cast<int>(cx) + 100, static_cast<int>(card_top) + 160)
                                  .empty();
                    }).has_value();
  return menu && pointer.move_to(cx, card_top + 83 + 2 * 31.4) && pointer.click();
}

std::string home_settings(const std::vector<FixtureApp>& apps, std::size_t split, const std::string& theme) {
  std::string t = "[shell]\ntheme = \"" + theme + "\"\n\n[dock]\nitems = []\nalways_visible = true\n";
  auto page = [&](std::size_t from, std::size_t to) {
    t += "\n[[mobile.pages]]\n";
    for (std::size_t i = from; i < to; ++i)
      t += "\n[[mobile.pages.items]]\ntype = \"app\"\napp_id = \"" + apps[i].id + ".desktop\"\ncell = [" +
           std::to_string((i - from) % 5) + ", " + std::to_string((i - from) / 5) + "]\n";
  };
  page(0, split);
  page(split, apps.size());
  return t;
}

double changed_share(const bench::Png& a, const bench::Png& b) {
  if (a.width != b.width || a.height != b.height) return 1;
  int changed = 0, all = 0;
  for (std::uint32_t y = 8; y < a.height; y += 16)
    for (std::uint32_t x = 8; x < a.width; x += 16, ++all)
      if (!bench::near(a.at(x, y), b.at(x, y), 3)) ++changed;
  return all ? static_cast<double>(changed) / all : 0;
}

bool Settled::operator()(const bench::Png& p) {
  const bool same = last_ && changed_share(*last_, p) == 0;
  last_ = p;
  return same;
}

std::vector<std::string> text_overflows(const std::string& log) {
  constexpr std::string_view prefix = ovk::kTextOverflowPrefix;
  std::vector<std::string> out;
  for (std::size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
    const std::size_t from = at + prefix.size();
    out.push_back(log.substr(from, log.find('\n', from) - from));
  }
  return out;
}

}  // namespace halvoris::e2e

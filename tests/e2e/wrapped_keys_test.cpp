// A multi-line password field shown in clear (its reveal toggle on) on a real headless sway: it is painted
// wrapped, and Up, Down, Home and End move the caret over those painted lines. Where the caret stands is
// read off screenshots.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "keyboard_session.hpp"

namespace {

using namespace std::chrono_literals;

#ifdef OVK_INPUT_PRELOAD

// At 720 px wide the example's note (HELLO_NOTE) spans x 24..696 from y 386, three rows of 22.4 px; the
// caret of row k is 20 px high from y 400 + 22.4 k, and the text starts at x 44.
constexpr int kNoteX = 300, kNoteY = 430;
constexpr int kLeft = 30, kRight = 690;
constexpr int kTextX = 44;

// Where the caret stands: its row and its column.
struct Caret {
  int row = -1;
  int x = -1;
};

// The typed letters reach no higher than the x-height, so the one column of a row dark over 16 px or more
// is the caret.
Caret caret_in(const bench::Png& png) {
  for (int row = 0; row < 3; ++row) {
    const int top = 400 + row * 224 / 10;
    for (int x = kLeft; x <= kRight; ++x) {
      int n = 0;
      for (int y = top - 1; y <= top + 21; ++y)
        n += e2e::dark(png.at(std::uint32_t(x), std::uint32_t(y))) ? 1 : 0;
      if (n >= 16) return {row, x};
    }
  }
  return {};
}

class WrappedKeysOnSway : public e2e::ExampleOnSway {
 protected:
  void SetUp() override {
    start_sway();
    if (HasFatalFailure()) return;
    start_example({{"HELLO_FIELDS", "1"}, {"HELLO_NOTE", "1"}});
    if (HasFatalFailure()) return;
    wait_page("wrapped-keys-page");
  }

  // The caret once it stands as `ready` says in two screenshots in a row (the log has an edit before the
  // screen shows it), or where it was last seen.
  Caret caret(const std::string& name, const std::function<bool(const Caret&)>& ready) {
    std::optional<Caret> last;
    const auto png = sway_.screenshot_until(
        std::string(OVK_E2E_OUT) + "/" + name + ".png",
        [&](const bench::Png& p) {
          const Caret c = caret_in(p);
          const bool settled = last && last->row == c.row && last->x == c.x;
          last = c;
          return settled && ready(c);
        },
        5s);
    EXPECT_TRUE(png) << name;
    return png ? caret_in(*png) : Caret{};
  }
};

TEST_F(WrappedKeysOnSway, UpDownHomeAndEndFollowThePaintedLines) {
  click(kNoteX, kNoteY);
  // The pointer away, so that its beam is not taken for the caret.
  const auto moved = sway_.swaymsg({"--", "seat", "seat0", "cursor", "set", "700", "1250"});
  ASSERT_EQ(moved.status, 0) << moved.err;
  // Words of low letters, wrapped at spaces over all three rows.
  std::string text;
  while (text.size() < 170) text += "moon sea ";
  wtype({text});
  ASSERT_TRUE(app_.wait_err("hello: field password length=" + std::to_string(text.size()) + "\n"))
      << app_.err();
  const Caret end = caret("wrapped-keys-typed", [](const Caret& c) { return c.row == 2; });
  ASSERT_EQ(end.row, 2) << "the text ends on the third row";

  wtype({"-k", "Up"});
  const Caret up = caret("wrapped-keys-up", [](const Caret& c) { return c.row == 1; });
  EXPECT_EQ(up.row, 1) << "Up goes to the line above";
  EXPECT_NEAR(up.x, end.x, 12) << "at the same place along it";

  // Home goes to the start of the second line (the end of the first, where its caret would be drawn):
  // one letter on from there is on the second line.
  wtype({"-k", "Home", "-k", "Right"});
  const Caret home =
      caret("wrapped-keys-home", [](const Caret& c) { return c.row == 1 && c.x < kTextX + 20; });
  EXPECT_EQ(home.row, 1) << "Home stays on the line";
  EXPECT_LT(home.x, kTextX + 20) << "at its start";

  wtype({"-k", "End"});
  const Caret line_end = caret("wrapped-keys-end", [](const Caret& c) { return c.row == 1 && c.x > 560; });
  EXPECT_EQ(line_end.row, 1) << "End stays on the line";
  EXPECT_GT(line_end.x, 560) << "at its end";

  wtype({"-k", "Down"});
  const Caret down = caret("wrapped-keys-down", [&](const Caret& c) { return c.row == 2; });
  EXPECT_EQ(down.row, 2) << "Down goes to the line below";
  EXPECT_NEAR(down.x, end.x, 12) << "to the end of the text, the shorter line";
}

#endif

}  // namespace

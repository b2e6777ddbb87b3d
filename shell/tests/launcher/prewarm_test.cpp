// What the icon prewarm asks for and when: the applications on the screen first, then the launcher's
// order; and nothing until the first frame has been painted.
#include "launcher/prewarm.hpp"

#include <gtest/gtest.h>

#include "support/shell_harness.hpp"

namespace halvoris::launcher {
namespace {

AppEntry app(std::string id, std::optional<std::string> icon) {
  AppEntry e;
  e.id = std::move(id);
  e.name = e.id;
  e.exec = "true";
  e.icon = std::move(icon);
  return e;
}

TEST(PrewarmPaths, ShownApplicationsComeFirstThenEveryOneInListOrder) {
  const std::vector<AppEntry> apps = {app("a", "/i/a.png"), app("b", std::nullopt), app("c", "/i/c.png"),
                                      app("d", "/i/d.png")};
  struct Case {
    const char* name;
    std::vector<std::string_view> shown;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"NothingShown", {}, {"/i/a.png", "/i/c.png", "/i/d.png"}},
      {"ShownInListOrder", {"d", "c"}, {"/i/c.png", "/i/d.png", "/i/a.png", "/i/c.png", "/i/d.png"}},
      {"ShownWithoutIconOrUnknown", {"b", "gone"}, {"/i/a.png", "/i/c.png", "/i/d.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(prewarm_paths(apps, c.shown), c.want);
  }
}

TEST(Prewarm, WaitsForTheFirstFrameThenFollowsEverySizeChange) {
  testing::ShellHarness h;
  auto& s = h.start();
  s.launcher.apps = {app("a.desktop", (h.dir() / "a.png").string()),
                     app("b.desktop", (h.dir() / "b.png").string())};
  h.resize(720, 1440);
  h.resize(1440, 720);
  EXPECT_EQ(s.icon_cache.pending_workers(), 0u) << "nothing is warmed before the first frame";
  s.on_first_frame();
  // One worker for each icon size asked for before: 94 px (portrait, 0.13 of 720) and 48 px (landscape).
  EXPECT_EQ(s.icon_cache.pending_workers(), 2u);
  h.resize(1080, 2340);
  EXPECT_EQ(s.icon_cache.pending_workers(), 3u);
}

}  // namespace
}  // namespace halvoris::launcher

// The icon index over fixture trees: which file wins per name, which files count, and how deep the walk
// goes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>
#include <set>

#include "launcher/icon_index.hpp"
#include "support/test_env.hpp"

namespace halvoris::launcher::app_grid {
namespace {

namespace fs = std::filesystem;

TEST(IconFileRank, ReadsSvgAndTheFirstSizedComponent) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    const char* path;
    const char* ext;
    IconRank want;
  };
  const Case cases[] = {
      {"/usr/share/icons/hicolor/48x48/apps/foo.png", "png", {false, 48}},
      {"/usr/share/icons/hicolor/64x32/apps/foo.png", "png", {false, 64}},
      {"/usr/share/icons/hicolor/scalable/apps/foo.svg", "svg", {true, kMax}},
      {"/usr/share/icons/Theme/128/apps/foo.svg", "svg", {true, 128}},
      {"/usr/share/pixmaps/foo.png", "png", {false, 0}},
      {"/usr/share/icons/hicolor/48x48@2/apps/foo.png", "png", {false, 0}},
      {"/usr/share/icons/hicolor/x48/apps/foo.png", "png", {false, 0}},
      {"/usr/share/icons/hicolor/4294967296x1/apps/foo.png", "png", {false, 0}},
      {"/usr/share/icons/32/scalable/foo.svg", "svg", {true, 32}},
      {"/usr/share/icons/hicolor/16x16/apps/foo.SVG", "SVG", {false, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(icon_file_rank(c.path, c.ext), c.want);
  }
}

TEST(IndexIconFile, ReplacesOnlyWithAStrictlyBetterFile) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;  // recorded in this order
    std::string want;
  };
  const Case cases[] = {
      {"SvgBeatsPng", {"/i/hicolor/48x48/apps/f.png", "/i/hicolor/scalable/apps/f.svg"},
       "/i/hicolor/scalable/apps/f.svg"},
      {"SvgStaysBeforeLargerPng", {"/i/hicolor/16x16/apps/f.svg", "/i/hicolor/512x512/apps/f.png"},
       "/i/hicolor/16x16/apps/f.svg"},
      {"LargerWins", {"/i/hicolor/48x48/apps/f.png", "/i/hicolor/256x256/apps/f.png"},
       "/i/hicolor/256x256/apps/f.png"},
      {"SizedBeatsPixmaps", {"/p/f.png", "/i/hicolor/16x16/apps/f.png"}, "/i/hicolor/16x16/apps/f.png"},
      {"TieKeepsTheFirst", {"/i/A/48x48/apps/f.png", "/i/B/48x48/apps/f.png"}, "/i/A/48x48/apps/f.png"},
      {"XpmAndPngTieKeepsTheFirst", {"/p/f.xpm", "/p/f.png"}, "/p/f.xpm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IconMap index;
    for (const auto& p : c.paths) {
      index_icon_file(index, "f", p, fs::path(p).extension().string().substr(1));
    }
    EXPECT_EQ(index.at("f"), c.want);
  }
}

class IconIndexTree : public ::testing::Test {
 protected:
  IconIndexTree() {
    fake_.root = dir_.path() / "root";
    fake_.vars["HOME"] = (dir_.path() / "home").string();
  }
  fs::path sys(std::string_view p) const { return fake_.root / p; }
  fs::path home(std::string_view p) const { return dir_.path() / "home" / p; }
  void touch(const fs::path& p) const { testing::write_file(p, "i"); }
  IconIndex build() const { return IconIndex::build(fake_.env()); }

  testing::ScratchDir dir_;
  testing::FakeEnv fake_;
};

TEST_F(IconIndexTree, PicksTheBestFileAcrossThemesAndRoots) {
  touch(sys("usr/share/icons/hicolor/48x48/apps/foo.png"));
  touch(sys("usr/share/icons/hicolor/scalable/apps/foo.svg"));
  touch(sys("usr/share/icons/hicolor/48x48/apps/bar.png"));
  touch(sys("usr/share/icons/hicolor/256x256/apps/bar.png"));
  touch(sys("usr/share/pixmaps/baz.png"));
  touch(sys("usr/share/icons/hicolor/16x16/apps/baz.png"));
  // Equal ranks in two roots: the earlier root wins whatever the listing order.
  touch(sys("usr/share/icons/hicolor/32x32/apps/tie.png"));
  touch(sys("usr/local/share/icons/hicolor/32x32/apps/tie.png"));
  touch(sys("var/lib/flatpak/exports/share/icons/hicolor/64x64/apps/org.Flat.png"));
  touch(home(".local/share/icons/hicolor/24x24/apps/mine.png"));
  touch(home(".local/share/flatpak/exports/share/icons/hicolor/scalable/apps/org.User.svg"));
  auto index = build();
  struct Want {
    const char* name;
    std::optional<fs::path> path;
  };
  const Want wants[] = {
      {"foo", sys("usr/share/icons/hicolor/scalable/apps/foo.svg")},
      {"bar", sys("usr/share/icons/hicolor/256x256/apps/bar.png")},
      {"baz", sys("usr/share/icons/hicolor/16x16/apps/baz.png")},
      {"tie", sys("usr/share/icons/hicolor/32x32/apps/tie.png")},
      {"org.Flat", sys("var/lib/flatpak/exports/share/icons/hicolor/64x64/apps/org.Flat.png")},
      {"mine", home(".local/share/icons/hicolor/24x24/apps/mine.png")},
      {"org.User", home(".local/share/flatpak/exports/share/icons/hicolor/scalable/apps/org.User.svg")},
      {"Foo", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const auto& w : wants) {
    SCOPED_TRACE(w.name);
    auto got = index.lookup(w.name);
    EXPECT_EQ(got ? std::optional<fs::path>(*got) : std::nullopt, w.path);
  }
}

TEST_F(IconIndexTree, IndexesOnlyLowerCaseIconExtensionsOfRegularFiles) {
  const auto apps = sys("usr/share/pixmaps");
  for (const char* name : {"upper.SVG", ".svg", "pic.jpg", "noext", "app_32x32.png", "foo_bar.png", "foo_x48.png",
                           "foo_48x.png", "dotted.name.svg", "plain.xpm"}) {
    touch(apps / name);
  }
  touch(apps / "bad\xff.png");
  ASSERT_EQ(::mkfifo((apps / "fifo.png").c_str(), 0644), 0);
  auto index = build();
  std::set<std::string> keys;
  for (const auto& [k, v] : index.entries()) keys.insert(k);
  EXPECT_EQ(keys, (std::set<std::string>{"app_32x32", "app", "foo_bar", "foo_x48", "foo_48x", "dotted.name",
                                         "plain"}));
  EXPECT_EQ(index.lookup("app"), (apps / "app_32x32.png").string());
}

TEST_F(IconIndexTree, FollowsLinksWithinTheDepthBudget) {
  // Six levels below the root are seen, seven are not.
  touch(sys("usr/share/icons/a/b/c/d/e/six.png"));
  touch(sys("usr/share/icons/a/b/c/d/e/f/seven.png"));
  // A linked theme directory is walked; a link back to an ancestor ends at the budget; a loop of two
  // links fails to resolve and is skipped.
  touch(dir_.path() / "outside/hicolor/48x48/apps/linked.png");
  fs::create_directory_symlink(dir_.path() / "outside/hicolor", sys("usr/share/icons/hicolor"));
  fs::create_directory_symlink(sys("usr/share/icons"), sys("usr/share/icons/a/b/loop"));
  fs::create_symlink(sys("usr/share/icons/l2"), sys("usr/share/icons/l1"));
  fs::create_symlink(sys("usr/share/icons/l1"), sys("usr/share/icons/l2"));
  auto index = build();
  EXPECT_EQ(index.lookup("six"), sys("usr/share/icons/a/b/c/d/e/six.png").string());
  EXPECT_FALSE(index.lookup("seven"));
  EXPECT_EQ(index.lookup("linked"), sys("usr/share/icons/hicolor/48x48/apps/linked.png").string());
}

TEST(IconRoots, LeaveOutTheUserRootsWithoutAHome) {
  testing::FakeEnv fake;
  fake.root = "/r";
  std::vector<std::string> got;
  for (const auto& r : icon_roots(fake.env())) got.push_back(r.string());
  EXPECT_EQ(got, (std::vector<std::string>{"/r/usr/share/icons", "/r/usr/local/share/icons",
                                           "/r/var/lib/flatpak/exports/share/icons", "/r/usr/share/pixmaps"}));
}

TEST(IconIndexEmpty, AnswersEveryLookupWithNothing) {
  testing::ScratchDir dir;
  testing::FakeEnv fake;
  fake.root = dir.path();
  auto index = IconIndex::build(fake.env());
  EXPECT_EQ(index.size(), 0u);
  EXPECT_FALSE(index.lookup("anything"));
}

}  // namespace
}  // namespace halvoris::launcher::app_grid

namespace halvoris::launcher::app_grid {
namespace {

// The process-wide index is built once, from the first caller's environment, even when that build
// finds nothing. Run in a child process so the index of this test binary stays unbuilt.
TEST(ProcessIconIndexDeathTest, IsBuiltOnceEvenWhenEmpty) {
  testing::ScratchDir empty;
  testing::ScratchDir full;
  testing::write_file(full.path() / "usr/share/pixmaps/foo.png", "i");
  testing::FakeEnv first;
  first.root = empty.path();
  testing::FakeEnv second;
  second.root = full.path();
  EXPECT_EXIT(
      {
        const auto& a = process_icon_index(first.env());
        const auto& b = process_icon_index(second.env());
        std::exit(&a == &b && a.size() == 0 && !b.lookup("foo") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // In this process nothing was built by the child.
  IconIndex fresh = IconIndex::build(second.env());
  EXPECT_TRUE(fresh.lookup("foo"));
}

}  // namespace
}  // namespace halvoris::launcher::app_grid

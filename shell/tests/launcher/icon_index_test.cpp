// The icon index over fixture trees: which file wins per name, which files count, and how deep the walk
// goes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>

#include "launcher/icon_index.hpp"
#include "support/test_env.hpp"

namespace halvoris::launcher::app_grid {
namespace {

namespace fs = std::filesystem;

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

struct Link {
  const char* at;      // under the platform root
  const char* target;  // as written in the link
};

// A platform root in `dir` holding the files (one byte each) and the links.
testing::FakeEnv tree(const fs::path& dir, const std::vector<const char*>& files, const std::vector<Link>& links = {}) {
  for (const char* f : files) testing::write_file(dir / f, "i");
  for (const Link& l : links) {
    fs::create_directories((dir / l.at).parent_path());
    fs::create_symlink(l.target, dir / l.at);
  }
  testing::FakeEnv fake;
  fake.root = dir;
  return fake;
}

// Two or three files of one name under the platform root: the one the index keeps is read from their
// paths. The system roots are walked in the order /usr/share/icons, /usr/local/share/icons, flatpak's,
// /usr/share/pixmaps, so a tie is put in two roots to say which came first.
TEST(IconIndexRank, TheFirstSizedComponentAndTheKindDecide) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // under the platform root, all named f.<ext>
    const char* want;
  };
  const Case cases[] = {
      {"SvgBeatsPng", {"usr/share/icons/h/48x48/apps/f.png", "usr/share/icons/h/scalable/apps/f.svg"},
       "usr/share/icons/h/scalable/apps/f.svg"},
      {"SvgBeatsALargerPng", {"usr/share/icons/h/16x16/apps/f.svg", "usr/share/icons/h/512x512/apps/f.png"},
       "usr/share/icons/h/16x16/apps/f.svg"},
      {"LargerWins", {"usr/share/icons/h/48x48/apps/f.png", "usr/share/icons/h/256x256/apps/f.png"},
       "usr/share/icons/h/256x256/apps/f.png"},
      {"TheLargerSideCounts", {"usr/share/icons/h/50x50/apps/f.png", "usr/share/icons/h/64x32/apps/f.png"},
       "usr/share/icons/h/64x32/apps/f.png"},
      {"ABareNumberIsASize", {"usr/share/icons/T/64/apps/f.svg", "usr/share/icons/T/128/apps/f.svg"},
       "usr/share/icons/T/128/apps/f.svg"},
      {"ScalableIsTheLargest", {"usr/share/icons/T/4096/apps/f.svg", "usr/share/icons/T/scalable/apps/f.svg"},
       "usr/share/icons/T/scalable/apps/f.svg"},
      {"OnlyTheFirstSizedComponentCounts",
       {"usr/share/icons/T/32/scalable/f.svg", "usr/share/icons/T/64/apps/f.svg"}, "usr/share/icons/T/64/apps/f.svg"},
      {"SizedBeatsPixmaps", {"usr/share/pixmaps/f.png", "usr/share/icons/h/16x16/apps/f.png"},
       "usr/share/icons/h/16x16/apps/f.png"},
      {"NoSizeInAScaledName", {"usr/share/icons/h/48x48@2/apps/f.png", "usr/share/icons/h/16x16/apps/f.png"},
       "usr/share/icons/h/16x16/apps/f.png"},
      {"NoSizeWithoutAWidth", {"usr/share/icons/h/x48/apps/f.png", "usr/share/icons/h/16x16/apps/f.png"},
       "usr/share/icons/h/16x16/apps/f.png"},
      {"NoSizeBeyond32Bits",
       {"usr/share/icons/h/4294967296x1/apps/f.png", "usr/share/icons/h/16x16/apps/f.png"},
       "usr/share/icons/h/16x16/apps/f.png"},
      {"EqualSizesKeepTheEarlierRoot",
       {"usr/local/share/icons/B/48x48/apps/f.png", "usr/share/icons/A/48x48/apps/f.png"},
       "usr/share/icons/A/48x48/apps/f.png"},
      {"XpmAndPngTieWhicheverComesFirst", {"usr/share/icons/f.xpm", "usr/share/pixmaps/f.png"},
       "usr/share/icons/f.xpm"},
      {"PngAndXpmTieWhicheverComesFirst", {"usr/share/icons/f.png", "usr/share/pixmaps/f.xpm"},
       "usr/share/icons/f.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    EXPECT_EQ(IconIndex::build(tree(dir.path(), c.files).env()).lookup("f"), (dir.path() / c.want).string());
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

// The walk of the index's rules taken literally: every link followed, every folder listed each time a
// path reaches it. Where links tie folders together without a loop, the index must come out exactly as
// this walk's. (A loop is where they part: this walk goes round it to the depth budget, the index lists
// the folder once and keeps the paths of the first visit.)
// A path's rank, read as the index's rules say: an SVG beats any raster, then the size given by the first
// component that is "scalable" (the largest), "<w>x<h>" (the larger side) or a bare number.
IconRank rank_of(const fs::path& path, std::string_view ext) {
  auto number = [](std::string_view t) -> std::optional<std::uint32_t> {
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return v;
  };
  for (const auto& part : path) {
    const std::string_view c = part.native();
    if (c == "scalable") return {ext == "svg", std::numeric_limits<std::uint32_t>::max()};
    const auto x = c.find('x');
    if (x != std::string_view::npos) {
      const auto w = number(c.substr(0, x)), h = number(c.substr(x + 1));
      if (w && h) return {ext == "svg", std::max(*w, *h)};
    }
    if (const auto n = number(c)) return {ext == "svg", *n};
  }
  return {ext == "svg", 0};
}

// Keeps `path` under `key` only when it ranks strictly better than what is kept.
void record(IconMap& index, const std::string& key, const fs::path& path, std::string_view ext) {
  const auto [it, added] = index.emplace(key, path.native());
  if (added) return;
  const fs::path kept(it->second);
  if (rank_of(path, ext) > rank_of(kept, kept.extension().string().substr(1))) it->second = path.native();
}

void walk_every_link(const fs::path& dir, IconMap& index, unsigned budget) {
  std::error_code ec;
  if (budget == 0 || !fs::is_directory(dir, ec)) return;
  for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    std::error_code type_ec;
    if (fs::is_directory(p, type_ec)) {
      walk_every_link(p, index, budget - 1);
    } else if (fs::is_regular_file(p, type_ec) && p.has_extension()) {
      const std::string ext = p.extension().string().substr(1);
      if (ext == "svg" || ext == "png" || ext == "xpm") record(index, p.stem().string(), p, ext);
    }
  }
}

IconMap every_link_index(const testing::FakeEnv& fake) {
  IconMap index;
  for (const auto& root : icon_roots(fake.env())) walk_every_link(root, index, kIconDepthBudget);
  return index;
}

TEST_F(IconIndexTree, LinkedFoldersGiveTheIndexOfFollowingEveryLink) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // under the platform root
    std::vector<Link> links;
    const char* key = nullptr;  // and the file it must map to, under the platform root
    const char* want = nullptr;
  };
  const Case cases[] = {
      // A size folder linked to a smaller one ranks its files by the larger size, whichever is listed first.
      {"LargerSizeLinkedToSmaller",
       {"usr/share/icons/P/64x64/apps/a.svg", "usr/share/icons/P/64x64/apps/b.svg",
        "usr/share/icons/Q/96x96/apps/a.svg"},
       {{"usr/share/icons/P/128x128/apps", "../64x64/apps"}},
       "a",
       "usr/share/icons/P/128x128/apps/a.svg"},
      // Variants linking whole size folders of their base theme: equal ranks, the first path stays.
      {"VariantsOfOneTheme",
       {"usr/share/icons/P/48x48/apps/a.svg", "usr/share/icons/P/48x48/places/f.svg"},
       {{"usr/share/icons/P-Dark/48x48", "../P/48x48"},
        {"usr/share/icons/P-Light/48x48", "../P/48x48"},
        {"usr/share/icons/P/48x48/categories", "apps"}}},
      // A scale folder whose name gives no size, linked to the sized one.
      {"ScaleFolderWithoutASize",
       {"usr/share/icons/B/apps/16/a.svg", "usr/share/icons/B/apps/22/a.svg"},
       {{"usr/share/icons/B/apps/16@2x", "16"}, {"usr/share/icons/B/apps/22@3x", "22"}}},
      // Reached first through a link deep in the first root, where the budget ends above the file, then
      // from its own root with room to reach it.
      {"ReachedDeepFirstThenShallow",
       {"usr/local/share/icons/T/a/b/c/deep.png", "usr/local/share/icons/T/top.png"},
       {{"usr/share/icons/x/y/z/t", "../../../../../local/share/icons/T"}}},
      // Links to files: an alias beside its file, a broken one, and a larger size reaching a smaller's file.
      {"LinksToFiles",
       {"usr/share/icons/P/48x48/apps/a.svg"},
       {{"usr/share/icons/P/48x48/apps/alias.svg", "a.svg"},
        {"usr/share/icons/P/48x48/apps/broken.svg", "gone.svg"},
        {"usr/share/icons/P/64x64/apps/a.svg", "../../48x48/apps/a.svg"}},
       "a",
       "usr/share/icons/P/64x64/apps/a.svg"},
      // An unsized name leading into a sized folder, and a sized name onto an unsized one.
      {"SizeOnlyOnOnePath",
       {"usr/share/icons/H/64x64/apps/a.png", "usr/share/icons/H/apps/b.png"},
       {{"usr/share/icons/H/plain", "64x64"}, {"usr/share/icons/H/48x48", "apps"}},
       "b",
       "usr/share/icons/H/48x48/b.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    const testing::FakeEnv fake = tree(dir.path(), c.files, c.links);
    const IconIndex index = IconIndex::build(fake.env());
    EXPECT_EQ(index.entries(), every_link_index(fake));
    if (c.key) {
      EXPECT_EQ(index.lookup(c.key), (dir.path() / c.want).string());
    }
  }
}

TEST_F(IconIndexTree, LinksBackToTheThemeAreListedOnceAndChooseTheSameFiles) {
  const fs::path hicolor = dir_.path() / "data/icons/hicolor";
  fake_.vars["XDG_DATA_HOME"] = (dir_.path() / "data").string();
  for (const char* f : {"48x48/apps/a.png", "256x256/apps/a.png", "scalable/apps/b.svg", "48x48/apps/b.png"})
    touch(hicolor / f);
  const IconMap without_links = build().entries();
  ASSERT_EQ(without_links.size(), 2u);
  for (int i = 0; i < 8; ++i) fs::create_directory_symlink(".", hicolor / ("l" + std::to_string(i)));
  EXPECT_EQ(build().entries(), without_links);
}

TEST_F(IconIndexTree, ALinkNamedAsAnIconFileIsTakenForAFile) {
  // No theme names a folder so; such a link is not walked (the link itself is no regular file either).
  touch(dir_.path() / "outside/48x48/inner.png");
  fs::create_directories(sys("usr/share/icons/T"));
  fs::create_symlink(dir_.path() / "outside", sys("usr/share/icons/T/odd.svg"));
  const auto index = build();
  EXPECT_FALSE(index.lookup("inner"));
  EXPECT_FALSE(index.lookup("odd"));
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

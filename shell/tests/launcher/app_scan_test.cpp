// Scanning fixture trees of desktop entries: directories, file names, sort and de-duplication, and files
// that must be skipped without blocking.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "launcher/app_grid.hpp"
#include "support/test_env.hpp"
#include "support/theme_dir.hpp"

namespace halvoris::launcher::app_grid {
namespace {

namespace fs = std::filesystem;

// Builds trees of desktop files in a scratch directory and checks which entries a scan returns, in
// what order and under which ids. The fixture places the system folders under a fake root and HOME
// beside it, then passes a Platform made from them to the scan on a separate thread. Tests
// therefore lay out files and change the environment first, and scan last. The two tests at the
// end need no files: one sorts entries held in memory, the other compares the folder paths
// computed from an environment.
std::string desktop(std::string_view name, std::string_view exec) {
  return "[Desktop Entry]\nName=" + std::string(name) + "\nExec=" + std::string(exec) + "\n";
}

// A machine in a scratch directory: system directories under `root`, the user's home beside it.
class AppScan : public ::testing::Test {
 protected:
  // Root and home are siblings, so a file written for the user cannot turn up under a system
  // folder, or the other way round.
  AppScan() : theme_(dir_.path() / "theme") {
    fake_.root = dir_.path() / "root";
    fake_.vars["HOME"] = home().string();
  }

  fs::path home() const { return dir_.path() / "home"; }
  // `p` must be relative: joining a path that starts with "/" would discard the fake root and
  // point at the real system.
  fs::path sys(std::string_view p) const { return fake_.root / p; }
  // This is the default data home, which holds here because the fixture sets HOME and no
  // XDG_DATA_HOME.
  fs::path user_apps() const { return home() / ".local/share/applications"; }

  // No command is found on the path by default. A test that needs one replaces find_on_path in its
  // own copy.
  platform::Platform platform() const {
    platform::Platform p;
    p.env = fake_.env();
    p.find_on_path = [](std::string_view) { return std::nullopt; };
    return p;
  }

  // The scan with an empty icon index, run on its own thread so a blocking file fails the test
  // instead of hanging it.
  std::vector<AppEntry> scan(EntryProbes probes = {}) {
    // Shared with the thread, because after a timeout this function returns while the scan may
    // still be running and will need the promise later.
    auto promise = std::make_shared<std::promise<std::vector<AppEntry>>>();
    auto result = promise->get_future();
    // Detached on purpose: joining, or the destructor of a std::async future, would wait for a
    // blocked scan and hang the test run. The platform is built on the calling thread and moves
    // into the lambda as its own copy.
    std::thread([promise, p = platform(), probes] { promise->set_value(scan_desktop_entries(p, probes)); }).detach();
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // ADD_FAILURE records the failure and carries on, which allows a return value here; the
      // ASSERT macros work only in functions returning void.
      ADD_FAILURE() << "the scan blocked";
      return {};
    }
    return result.get();
  }

  // Reduces entries to the two fields that show order and identity, keeping the scan's order.
  static std::vector<std::pair<std::string, std::string>> ids_and_names(const std::vector<AppEntry>& v) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : v) out.emplace_back(e.id, e.name);
    return out;
  }

  // Must stay the first member: theme_ and the fake paths are derived from it, and members are
  // built in this order and destroyed in reverse, so the directory outlives its users.
  testing::ScratchDir dir_;
  testing::ThemeAt theme_;
  testing::FakeEnv fake_;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The six files cover all five folders. "alpha" and "Alpha" are equal in lower case, so reading
// order decides between them, and usr/share is read before usr/local/share.
TEST_F(AppScan, ReadsSystemAndUserDirectoriesSortedByLowerCaseName) {
  testing::write_file(sys("usr/share/applications/zeta.desktop"), desktop("Zeta", "zeta"));
  testing::write_file(sys("usr/share/applications/alpha.desktop"), desktop("alpha", "a1"));
  testing::write_file(sys("usr/local/share/applications/Alpha2.desktop"), desktop("Alpha", "a2"));
  testing::write_file(user_apps() / "mid.desktop", desktop("Émile", "m"));
  testing::write_file(sys("var/lib/flatpak/exports/share/applications/org.B.desktop"), desktop("beta", "b"));
  testing::write_file(home() / ".local/share/flatpak/exports/share/applications/org.C.desktop",
                      desktop("Ceta", "c"));
  // "é" lower-cases to itself and sorts after every ASCII letter by its UTF-8 bytes.
  EXPECT_EQ(ids_and_names(scan()), (Pairs{{"alpha.desktop", "alpha"},
                                          {"Alpha2.desktop", "Alpha"},
                                          {"org.B.desktop", "beta"},
                                          {"org.C.desktop", "Ceta"},
                                          {"zeta.desktop", "Zeta"},
                                          {"mid.desktop", "Émile"}}));
}

// "Same" and "same" are equal in lower case, so the sort leaves them side by side in reading order
// and the later one, the user's, is dropped. The user's copy does not override the system's.
TEST_F(AppScan, SameIdWithEqualNamesKeepsTheEarlierDirectory) {
  testing::write_file(sys("usr/share/applications/same.desktop"), desktop("Same", "system"));
  testing::write_file(user_apps() / "same.desktop", desktop("same", "user"));
  auto got = scan();
  ASSERT_EQ(got.size(), 1u);
  // Both copies have the same id, so the command is what tells which one was kept.
  EXPECT_EQ(got[0].exec, "system");
}

// "Mid" sorts between "Abe" and "Zed", so the two entries with the same id are not neighbours and
// de-duplication leaves both.
TEST_F(AppScan, SameIdWithDifferentNamesKeepsBothInSortedPlaces) {
  testing::write_file(sys("usr/share/applications/same.desktop"), desktop("Zed", "system"));
  testing::write_file(user_apps() / "same.desktop", desktop("Abe", "user"));
  testing::write_file(user_apps() / "mid.desktop", desktop("Mid", "mid"));
  EXPECT_EQ(ids_and_names(scan()),
            (Pairs{{"same.desktop", "Abe"}, {"mid.desktop", "Mid"}, {"same.desktop", "Zed"}}));
}

TEST_F(AppScan, TakesOnlyDesktopFilesItCanRead) {
  const auto apps = sys("usr/share/applications");
  testing::write_file(apps / "good.desktop", desktop("Good", "good"));
  // The contents are valid, so only the file name can exclude these. The ending must be exactly
  // ".desktop" in lower case, with something before it; the first name is the bare ending.
  for (const char* name : {".desktop", "upper.Desktop", "backup.desktop~", "plain", "x.desktop.bak"}) {
    testing::write_file(apps / name, desktop(name, "bad"));
  }
  // A valid entry one level down: the scan does not descend into subfolders.
  testing::write_file(apps / "sub/inner.desktop", desktop("Inner", "inner"));
  // E9 is "é" in Latin-1 but malformed as UTF-8 before a line feed. The file is dropped as a
  // whole, not listed with a repaired name.
  testing::write_file(apps / "latin1.desktop", "[Desktop Entry]\nName=Caf\xe9\nExec=cafe\n");
  // Here the text is valid and the file name is not: FF never occurs in UTF-8, and the file name
  // would become the entry's id.
  testing::write_file(apps / "bad\xff-name.desktop", desktop("BadName", "bad"));
  // A directory named like an entry, a FIFO and a dangling link: skipped, and nothing blocks.
  fs::create_directories(apps / "dir.desktop");
  // Opening a FIFO for reading normally waits for a writer, and none comes. A scan that opened it
  // would run into the time limit in scan().
  ASSERT_EQ(::mkfifo((apps / "x.desktop").c_str(), 0644), 0);
  // The target is never created, so following this link fails.
  fs::create_symlink(apps / "gone.desktop.target", apps / "dangling.desktop");
  // Leads to the FIFO above, so the check must look at the file type behind a link; seeing that it
  // is a link is not enough.
  fs::create_symlink(apps / "x.desktop", apps / "fifo-link.desktop");
  EXPECT_EQ(ids_and_names(scan()), (Pairs{{"good.desktop", "Good"}}));
}

TEST_F(AppScan, FollowsSymbolicLinksUnderTheLinkName) {
  // Lies outside the scanned folders, so it can be reached only through the link. The expected id
  // is the link's name, "link.desktop", not "real.desktop".
  testing::write_file(dir_.path() / "elsewhere/real.desktop", desktop("Linked", "linked"));
  // Creating a symbolic link does not create its parent folder, so that must exist first.
  fs::create_directories(sys("usr/share/applications"));
  fs::create_symlink(dir_.path() / "elsewhere/real.desktop", sys("usr/share/applications/link.desktop"));
  // A linked directory is listed like any other.
  fs::create_directories(sys("usr/local/share"));
  testing::write_file(dir_.path() / "local-apps/local.desktop", desktop("Local", "local"));
  // The link itself takes the place of the "applications" folder, so only the parent was created
  // above.
  fs::create_directory_symlink(dir_.path() / "local-apps", sys("usr/local/share/applications"));
  EXPECT_EQ(ids_and_names(scan()), (Pairs{{"link.desktop", "Linked"}, {"local.desktop", "Local"}}));
}

TEST_F(AppScan, LargeFilesAreNotRead) {
  // The x's alone fill the limit, so the other lines push the file over it. Name and Exec come
  // first: a scan that read just the beginning would still find "Big" and fail the test.
  std::string big = desktop("Big", "big") + "Comment=" + std::string(kMaxDesktopFileBytes, 'x') + "\n";
  testing::write_file(sys("usr/share/applications/big.desktop"), big);
  testing::write_file(sys("usr/share/applications/small.desktop"), desktop("Small", "small"));
  EXPECT_EQ(ids_and_names(scan()), (Pairs{{"small.desktop", "Small"}}));
}

// None of the application folders exists here, and a missing folder counts as an empty one, not as
// an error.
TEST_F(AppScan, NothingInstalledGivesAnEmptyList) { EXPECT_TRUE(scan().empty()); }

TEST_F(AppScan, AnEntryTheListingFailsOnIsSkippedAndTheRestOfItsFolderRead) {
  const auto apps = sys("usr/share/applications");
  testing::write_file(apps / "before.desktop", desktop("Before", "b"));
  testing::write_file(apps / "after.desktop", desktop("After", "a"));
  testing::write_file(user_apps() / "user.desktop", desktop("User", "u"));
  EntryProbes probes;
  probes.list_directory = [&](const fs::path& dir) {
    Listing listing = list_directory(dir);
    // Only this folder's listing is replaced; the others come from the real file system. The error
    // sits between two good paths, so stopping at it would lose "After", and giving up the scan
    // would lose "User".
    if (dir == apps) {
      listing = {apps / "before.desktop", std::unexpected(std::make_error_code(std::errc::io_error)),
                 apps / "after.desktop"};
    }
    return listing;
  };
  EXPECT_EQ(ids_and_names(scan(probes)),
            (Pairs{{"after.desktop", "After"}, {"before.desktop", "Before"}, {"user.desktop", "User"}}));
}

TEST_F(AppScan, TheFileSystemListingGivesEveryEntryOfAFolderAndNothingOfAMissingOne) {
  const auto apps = sys("usr/share/applications");
  testing::write_file(apps / "a.desktop", "");
  // The listing does not filter: a name without the ending is returned too, and choosing by name
  // is left to the scan.
  testing::write_file(apps / "b", "");
  std::vector<std::string> names;
  for (const auto& listed : list_directory(apps)) {
    // An element holds either a path or an error, so this has to pass before the element is
    // dereferenced.
    ASSERT_TRUE(listed.has_value()) << listed.error().message();
    names.push_back(listed->filename());
  }
  // The order in which a file system lists a folder is unspecified.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.desktop", "b"}));
  EXPECT_TRUE(list_directory(sys("no/such/folder")).empty());
}

// With no home directory the user's folder is not looked for at all, not even as a relative
// "~/.local/share/applications" under the folder the shell was started in.
TEST_F(AppScan, WithoutAHomeNothingUnderTheWorkingDirectoryIsRead) {
  fake_.vars.erase("HOME");
  const fs::path started_in = dir_.path() / "started-in";
  // "~" is an ordinary folder name to the file system. The file lies exactly where an unexpanded
  // "~/.local/share/applications" would lead from the working directory.
  testing::write_file(started_in / "~/.local/share/applications/stray.desktop", desktop("Stray", "stray"));
  testing::write_file(sys("usr/share/applications/system.desktop"), desktop("System", "system"));
  const fs::path before = fs::current_path();
  // The working directory belongs to the whole process, so the scan's thread sees it as well.
  fs::current_path(started_in);
  const auto got = scan();
  // Restored before the expectation and before the scratch directory goes away, so later tests do
  // not start in a removed folder.
  fs::current_path(before);
  EXPECT_EQ(ids_and_names(got), (Pairs{{"system.desktop", "System"}}));
}

TEST_F(AppScan, ScanApplicationsProbesThePlatformPath) {
  testing::write_file(sys("usr/share/applications/w.desktop"), desktop("W", "waydroid app launch x"));
  testing::write_file(sys("usr/share/applications/s.desktop"), desktop("S", "steam -x"));
  auto p = platform();
  // Only steam is found, so the entry that runs waydroid is dropped and the steam one stays.
  p.find_on_path = [](std::string_view name) -> std::optional<fs::path> {
    if (name == "steam") return fs::path("/usr/games/steam");
    return std::nullopt;
  };
  auto got = scan_applications(p);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, "s.desktop");
}

// Sorting by full Unicode lower case, stable among equal names, and de-duplication of neighbours only.
TEST(SortAndDedup, OrdersByLowerCaseNameAndDropsNeighbourRepeats) {
  struct Case {
    const char* name;
    Pairs in;  // id, name in reading order
    Pairs want;
  };
  // In "NeighbourRepeatDropsTheLater" the names are equal in lower case, so the two x entries end
  // up adjacent and the first read is kept. In "DistantRepeatsStay" y sorts between them and both
  // remain.
  const Case cases[] = {
      {"EqualLowerCaseKeepsReadingOrder",
       {{"z", "Zeta"}, {"a1", "alpha"}, {"a2", "Alpha"}},
       {{"a1", "alpha"}, {"a2", "Alpha"}, {"z", "Zeta"}}},
      // Raw bytes would put "É" (C3 89) before "é" (C3 A9); lower-cased, the second letter decides.
      {"NonAsciiCapitalsLowerCased", {{"g", "Égal"}, {"c", "éclair"}}, {{"c", "éclair"}, {"g", "Égal"}}},
      // "İ" lower-cases to two code points, "i" and a combining dot, which sorts after "ia".
      {"LowerCaseMayGrow", {{"dot", "İb"}, {"plain", "ib"}, {"ia", "ia"}},
       {{"ia", "ia"}, {"plain", "ib"}, {"dot", "İb"}}},
      {"PrefixFirst", {{"apple", "Apple"}, {"app", "App"}}, {{"app", "App"}, {"apple", "Apple"}}},
      {"NeighbourRepeatDropsTheLater", {{"x", "Same"}, {"x", "same"}}, {{"x", "Same"}}},
      {"DistantRepeatsStay", {{"x", "A"}, {"y", "B"}, {"x", "C"}}, {{"x", "A"}, {"y", "B"}, {"x", "C"}}},
      {"Empty", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AppEntry> entries;
    for (const auto& [id, name] : c.in) {
      AppEntry e;
      e.id = id;
      e.name = name;
      entries.push_back(e);
    }
    // Works in place and relies on the entries arriving in reading order, which settles ties and
    // decides which repeat survives.
    sort_and_dedup(entries);
    Pairs got;
    for (const auto& e : entries) got.emplace_back(e.id, e.name);
    EXPECT_EQ(got, c.want);
  }
}

// Where the five directories are for an environment.
TEST(ApplicationDirs, FollowTheDataHomeAndHomeRules) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    std::optional<std::string> passwd_home;
    std::optional<std::string> data_apps;  // the third directory; none: skipped
    std::optional<std::string> flatpak;    // the fifth; none: skipped
  };
  // XDG_DATA_HOME moves only the third directory, and only when it is absolute; the user's flatpak
  // folder follows the home directory alone. With "/data" and no home, the third is therefore
  // present and the fifth missing.
  const Case cases[] = {
      {"HomeOnly", {{"HOME", "/home/u"}}, std::nullopt, "/home/u/.local/share/applications",
       "/home/u/.local/share/flatpak/exports/share/applications"},
      {"AbsoluteDataHome", {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}}, std::nullopt, "/data/applications",
       "/home/u/.local/share/flatpak/exports/share/applications"},
      {"RelativeDataHomeIgnored", {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "data"}}, std::nullopt,
       "/home/u/.local/share/applications", "/home/u/.local/share/flatpak/exports/share/applications"},
      {"EmptyHomeFallsToPasswd", {{"HOME", ""}}, "/home/pw", "/home/pw/.local/share/applications",
       "/home/pw/.local/share/flatpak/exports/share/applications"},
      {"DataHomeWithoutHome", {{"XDG_DATA_HOME", "/data"}}, std::nullopt, "/data/applications", std::nullopt},
      // Nothing to find the user's folders by: both are left out, never looked for relative to the
      // folder the shell was started in.
      {"NoHomeAtAll", {}, std::nullopt, std::nullopt, std::nullopt},
      {"NoHomeAndARelativeDataHome", {{"XDG_DATA_HOME", "data"}}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeEnv fake(c.vars, c.passwd_home);
    // The root is put before the system folders but not before the user's, so "/home/u" is
    // expected without "/r".
    fake.root = "/r";
    // Built in the fixed reading order, on which the scan's ties depend. A skipped folder leaves
    // no empty path in the list.
    std::vector<std::string> want{"/r/usr/share/applications", "/r/usr/local/share/applications"};
    if (c.data_apps) want.push_back(*c.data_apps);
    want.push_back("/r/var/lib/flatpak/exports/share/applications");
    if (c.flatpak) want.push_back(*c.flatpak);
    std::vector<std::string> got;
    for (const auto& d : application_dirs(fake.env())) got.push_back(d.string());
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace halvoris::launcher::app_grid

// The clipboard shortcuts against a real headless sway: text selected and copied in the example's field is
// what another client pastes (wl-paste), text another client copied (wl-copy) is what Ctrl+V inserts, and
// a masked password is neither copied nor cut.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "keyboard_session.hpp"

namespace {

using namespace std::chrono_literals;

#ifdef OVK_INPUT_PRELOAD

using e2e::count;

class ClipboardOnSway : public e2e::FieldsOnSway {
 protected:
  void TearDown() override {
    watcher_.stop();
    copier_.stop();
    FieldsOnSway::TearDown();
  }
  // The other clients run as the compositor's own user, as a desktop's would.
  std::vector<std::string> as_bench_user(std::vector<std::string> argv) const {
    std::vector<std::string> out{"runuser", "-u", bench::kBenchUser, "--", "env"};
    for (const auto& [k, v] : sway_.client_env()) out.push_back(k + "=" + v);
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
  }
  // What another client pastes now; a failure (such as "No selection") is an error text.
  std::string try_paste(bench::RunResult* result = nullptr) const {
    const auto r =
        bench::run({.argv = as_bench_user({"wl-paste", "--no-newline"}), .unset = {"WAYLAND_SOCKET"}}, 10s);
    if (result) *result = r;
    return r.status == 0 ? r.out : "wl-paste failed: " + r.err;
  }
  std::string paste() const {
    bench::RunResult r;
    std::string got = try_paste(&r);
    EXPECT_EQ(r.status, 0) << r.err;
    return got;
  }
  void copy(const std::string& text) {
    copier_ = bench::Process::start(
        {.argv = as_bench_user({"wl-copy", "--foreground", text}), .unset = {"WAYLAND_SOCKET"}});
  }
  // Pastes until the clipboard holds `want` (a copy reaches the compositor at the copier's own pace, and
  // until then there may be no selection at all) or the deadline passes; the last text pasted either way.
  std::string paste_when(const std::string& want) const {
    const auto until = std::chrono::steady_clock::now() + 10s;
    std::string got = try_paste();
    while (got != want && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(50ms);
      got = try_paste();
    }
    return got;
  }
  void ctrl(const std::string& letter) { wtype({"-M", "ctrl", letter, "-m", "ctrl"}); }
  bench::Process copier_;
  bench::Process watcher_;
};

TEST_F(ClipboardOnSway, CopiedTextIsPastedElsewhereAndOtherTextIsPastedHere) {
  wtype({"héllo wörld"});
  ASSERT_TRUE(app_.wait_err("hello: field text=héllo wörld\n")) << app_.err();
  ctrl("a");
  ctrl("c");
  EXPECT_EQ(paste_when("héllo wörld"), "héllo wörld");

  copy(" ünd mehr");
  // Once the compositor holds the new selection it has offered it to the focused example, ahead of the
  // keys that follow.
  ASSERT_EQ(paste_when(" ünd mehr"), " ünd mehr");
  key("End");  // nothing selected: the paste goes after the text
  ctrl("v");
  ASSERT_TRUE(app_.wait_err("hello: field text=héllo wörld ünd mehr\n")) << app_.err();
}

// A second copy hands the selection straight from the first text to the second. The example's protocol
// log shows its requests and what the compositor told it: the new source is the selection before the old
// one goes, so the compositor never reports the selection emptied between; and another client watching
// the clipboard sees the two texts.
class SecondCopyOnSway : public ClipboardOnSway {
 protected:
  SecondCopyOnSway() { extra_env_["WAYLAND_DEBUG"] = "client"; }
};

TEST_F(SecondCopyOnSway, ReplacesTheSelectionWithoutEmptyingIt) {
  watcher_ = bench::Process::start(
      {.argv = as_bench_user({"wl-paste", "--watch", "sh", "-c", R"sh(printf 'seen %s\n' "$(cat)")sh"}),
       .unset = {"WAYLAND_SOCKET"}});
  wtype({"one"});
  ASSERT_TRUE(app_.wait_err("hello: field text=one\n")) << app_.err();
  ctrl("a");
  ctrl("c");
  ASSERT_TRUE(watcher_.wait_out("seen one\n")) << watcher_.out() << watcher_.err();
  wtype({"two"});  // over the selection
  ASSERT_TRUE(app_.wait_err("hello: field text=two\n")) << app_.err();
  const std::size_t second = app_.err().size();
  ctrl("a");
  ctrl("c");
  ASSERT_TRUE(watcher_.wait_out("seen two\n")) << watcher_.out() << watcher_.err();
  EXPECT_EQ(watcher_.out(), "seen one\nseen two\n");

  const std::string log = app_.err().substr(second);
  static const std::regex set(R"(-> wl_data_device@\d+\.set_selection\(wl_data_source@\d+, )");
  static const std::regex destroy(R"(-> wl_data_source@\d+\.destroy\(\))");
  std::smatch set_at, destroyed_at;
  ASSERT_TRUE(std::regex_search(log, set_at, set)) << log;
  ASSERT_TRUE(std::regex_search(log, destroyed_at, destroy)) << "the first source is destroyed\n" << log;
  EXPECT_LT(set_at.position(0), destroyed_at.position(0)) << "the new selection is set first\n" << log;
  EXPECT_EQ(log.find(".selection(nil)"), std::string::npos) << "the compositor emptied the selection\n" << log;
}

TEST_F(ClipboardOnSway, AMaskedPasswordIsNeitherCopiedNorCut) {
  wtype({"plain"});
  ASSERT_TRUE(app_.wait_err("hello: field text=plain\n")) << app_.err();
  ctrl("a");
  ctrl("c");
  key("Tab");
  wtype({"secret"});
  ASSERT_TRUE(app_.wait_err("hello: field password length=6\n")) << app_.err();
  ctrl("a");
  ctrl("c");
  ctrl("x");
  // More keys behind the copy and the cut (End leaves the selection, so "!" is added, not typed over it):
  // once the seventh character is seen, both were handled, and any selection they had set would have
  // reached the compositor first.
  key("End");
  wtype({"!"});
  ASSERT_TRUE(app_.wait_err("hello: field password length=7\n")) << app_.err();
  EXPECT_EQ(paste(), "plain");
  EXPECT_EQ(count(app_.err(), "hello: field password length="), 7u) << "the cut removed nothing";
}

#endif

}  // namespace

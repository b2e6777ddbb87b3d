// The brightness slider of the real shell on a backlight whose brightness file opens for writing but
// refuses what is written, as a driver that takes no value does: the shell leaves that device alone
// and brightnessctl (a fake on PATH) gets the value instead. The shell runs in a mount namespace of its
// own whose /sys/class holds the device: its maximum, and a level file the test seals against writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using halvoris::e2e::ShellSession;

// A file of the test's own holding `text`, sealed: it opens for writing, but nothing written to it, nor
// truncating it, is taken. Reachable as /proc/<test>/fd/<n> while the test runs.
class SealedFile {
 public:
  explicit SealedFile(const std::string& text) {
    fd_ = ::memfd_create("backlight-level", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd_ < 0 || ::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
    sealed_ = ::fcntl(fd_, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0;
  }
  SealedFile(const SealedFile&) = delete;
  SealedFile& operator=(const SealedFile&) = delete;
  ~SealedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] bool sealed() const { return sealed_; }
  [[nodiscard]] std::string path() const { return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd_); }
  [[nodiscard]] std::string text() const { return bench::read_file(path()); }

 private:
  int fd_ = -1;
  bool sealed_ = false;
};

TEST(BacklightOnSway, ADeviceThatRefusesWritesIsLeftToBrightnessctl) {
  if (bench::run({.argv = {"/usr/bin/unshare", "-m", "--", "/bin/true"}}).status != 0)
    GTEST_SKIP() << "no mount namespace for the shell on this machine";
  SealedFile level("+80\n");
  ASSERT_TRUE(level.sealed());

  constexpr int kW = 1080, kH = 2340;
  ShellSession s({.width = kW,
                  .height = kH,
                  .input_devices = true,
                  .settings = "[shell]\ntheme = \"light\"\n",
                  .fake_tools = {"gsettings", "brightnessctl"}});
  auto pointer = bench::VirtualPointer::create(s.sway().client_env(), kW, kH);
  ASSERT_TRUE(pointer) << pointer.error();
  // The device the shell finds first: intel_backlight, maximum 100, level +80 from the sealed file.
  const std::string setup =
      "set -e\n"
      "/usr/bin/mount -t tmpfs none /sys/class\n"
      "d=/sys/class/backlight/intel_backlight\n"
      "/usr/bin/mkdir -p \"$d\"\n"
      "echo 100 > \"$d/max_brightness\"\n"
      "/usr/bin/ln -s " + level.path() + " \"$d/brightness\"\n"
      "exec \"$@\"\n";
  s.start({.env = {{"QUARN_MOBILE", "1"}},
           .wrapper = {"/usr/bin/unshare", "-m", "--", "/bin/sh", "-c", setup, "sh"}});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();

  // The panel hangs from the Wi-Fi tile's top edge; the brightness slider stands at its right, and a
  // press on it sets the level under the pointer.
  ASSERT_TRUE(s.request(R"({"action":"open_quick_settings"})"));
  int top = -1;
  ASSERT_TRUE(halvoris::e2e::wait_screen(s, "backlight-panel", [&](const bench::Png& p) {
    const auto found = halvoris::e2e::panel_top(p);
    if (found) top = *found;
    return found.has_value();
  })) << s.log();
  ASSERT_TRUE(pointer->move_to(666, top + 647));
  ASSERT_TRUE(pointer->click());

  EXPECT_TRUE(s.wait_fake_tool("brightnessctl\tset\t"))
      << "brightnessctl was never asked\n" << s.fake_tool_log() << s.log();
  EXPECT_EQ(s.log().find("Direct sysfs brightness write failed"), std::string::npos) << s.log();
  EXPECT_EQ(level.text(), "+80\n");
}

}  // namespace

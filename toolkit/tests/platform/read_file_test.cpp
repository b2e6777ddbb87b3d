// Whole files read only when they are regular and within their cap: what is read, what is refused, and
// that nothing at the path can hold the reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "ovk/read_file.hpp"
#include "support/scratch_dir.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;
using Kind = ReadFileError::Kind;

using ScratchDir = testing::ScratchDir;

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

struct Case {
  const char* name;
  std::function<fs::path(const fs::path& dir)> place;  // makes the path to read
  std::size_t cap;
  std::optional<std::string> text;  // what is read; none: refused with `error`
  ReadFileError error;
  const char* message = "";
};

TEST(ReadRegularFile, ReadsRegularFilesWithinTheCapAndRefusesTheRest) {
  const Case cases[] = {
      {"Text", [](const fs::path& d) { write(d / "f", std::string("a\0b\n", 4)); return d / "f"; }, 8,
       std::string("a\0b\n", 4), {}},
      {"Empty", [](const fs::path& d) { write(d / "f", ""); return d / "f"; }, 0, "", {}},
      {"ExactlyTheCap", [](const fs::path& d) { write(d / "f", "abcd"); return d / "f"; }, 4, "abcd", {}},
      {"OneOverTheCap", [](const fs::path& d) { write(d / "f", "abcde"); return d / "f"; }, 4, std::nullopt,
       {Kind::TooLarge, 0, 5, 4}, "file is too large (5 bytes, at most 4)"},
      {"ALinkLeadsToTheFile",
       [](const fs::path& d) {
         write(d / "f", "linked");
         fs::create_symlink(d / "f", d / "l");
         return d / "l";
       },
       8, "linked", {}},
      {"Missing", [](const fs::path& d) { return d / "none"; }, 8, std::nullopt, {Kind::Os, ENOENT},
       "No such file or directory (os error 2)"},
      {"ADirectory", [](const fs::path& d) { return d; }, 8, std::nullopt, {Kind::NotRegular},
       "not a regular file"},
      // No writer ever opens it: a reader that opened it blocking would wait for ever.
      {"AFifo",
       [](const fs::path& d) {
         EXPECT_EQ(::mkfifo((d / "p").c_str(), 0600), 0);
         return d / "p";
       },
       8, std::nullopt, {Kind::NotRegular}, "not a regular file"},
      // Endless: read to its end it would fill memory.
      {"ADevice", [](const fs::path&) { return fs::path("/dev/zero"); }, 8, std::nullopt, {Kind::NotRegular},
       "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const fs::path path = c.place(dir.path());
    auto text = read_regular_text(path, c.cap);
    auto bytes = read_regular_bytes(path, c.cap);
    if (c.text) {
      ASSERT_TRUE(text) << to_string(text.error());
      EXPECT_EQ(*text, *c.text);
      ASSERT_TRUE(bytes) << to_string(bytes.error());
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.text);
    } else {
      ASSERT_FALSE(text);
      EXPECT_EQ(text.error(), c.error);
      EXPECT_EQ(to_string(text.error()), c.message);
      ASSERT_FALSE(bytes);
      EXPECT_EQ(bytes.error(), c.error);
    }
  }
}

TEST(ReadRegularFile, AFileOfTheKernelIsReadToItsEndThoughItDeclaresNoSize) {
  struct stat st {};
  ASSERT_EQ(::stat("/proc/self/status", &st), 0);
  ASSERT_EQ(st.st_size, 0) << "the kernel declares a size after all";
  auto text = read_regular_text("/proc/self/status", 1 << 20);
  ASSERT_TRUE(text) << to_string(text.error());
  EXPECT_TRUE(text->starts_with("Name:\t")) << *text;
  // Past the cap, what the kernel gives is refused like a file declared too large.
  auto capped = read_regular_text("/proc/self/status", 16);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().kind, Kind::TooLarge);
}

TEST(ReadRegularFile, AHugeSparseFileIsRefusedBeforeItIsRead) {
  ScratchDir dir;
  const int fd = ::open((dir.path() / "big").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{8} << 30), 0);
  ::close(fd);
  auto bytes = read_regular_bytes(dir.path() / "big", 1 << 20);
  ASSERT_FALSE(bytes);
  // Refused on the size it declares: read, it would have been refused one read past the cap.
  EXPECT_EQ(bytes.error(), (ReadFileError{Kind::TooLarge, 0, std::uint64_t{8} << 30, 1 << 20}));
}

}  // namespace
}  // namespace ovk

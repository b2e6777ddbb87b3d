#pragma once
// A throw-away directory laid out like /usr/share/fonts, for pointing a FontLibrary at. Real font files
// are linked from the system, never copied into the repository.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "system_fonts.hpp"

namespace ovk::testing {

class FontTree {
 public:
  FontTree() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ovk-fonts-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    root_ = tmpl;
  }
  ~FontTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  FontTree(const FontTree&) = delete;
  FontTree& operator=(const FontTree&) = delete;

  // Makes `path` (absolute, as on the system) a link to the installed file `target`.
  void link(const std::string& path, const std::string& target) {
    std::filesystem::create_directories(at(path).parent_path());
    std::filesystem::create_symlink(target, at(path));
  }
  void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(at(path).parent_path());
    std::ofstream(at(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void mkdir(const std::string& path) { std::filesystem::create_directories(at(path)); }
  void mkfifo(const std::string& path) {
    std::filesystem::create_directories(at(path).parent_path());
    if (::mkfifo(at(path).c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo failed: " << path;
  }
  // A file of `size` bytes that holds no data blocks: reading it would fill memory, mapping it does not.
  void sparse(const std::string& path, std::uint64_t size) {
    std::filesystem::create_directories(at(path).parent_path());
    int fd = ::open(at(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0) ADD_FAILURE() << "cannot make sparse file " << path;
    if (fd >= 0) ::close(fd);
  }

  const std::string& root() const { return root_; }
  // Where `path` (absolute, as on the system) lies on the real filesystem.
  std::string real_path(const std::string& path) const { return at(path).string(); }

  // Files below this tree, with every read recorded (by the system path asked for).
  system_fonts::FontFiles files() {
    auto real = system_fonts::FontFiles::under_root(root_);
    system_fonts::FontFiles f;
    f.exists = real.exists;
    f.read = [this, real](const std::string& path) {
      {
        std::lock_guard lock(mu_);
        reads_.push_back(path);
      }
      return real.read(path);
    };
    return f;
  }
  std::vector<std::string> reads() {
    std::lock_guard lock(mu_);
    return reads_;
  }
  void forget_reads() {
    std::lock_guard lock(mu_);
    reads_.clear();
  }

 private:
  std::filesystem::path at(const std::string& path) const { return std::filesystem::path(root_ + path); }

  std::string root_;
  std::mutex mu_;
  std::vector<std::string> reads_;
};

inline constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
inline constexpr const char* kNotoDevanagari =
    "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
inline constexpr const char* kNotoArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
inline constexpr const char* kNotoThai = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";
inline constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline FontRef parse_file(const std::string& path) {
  auto bytes = FontData::from_vector(read_file(path));
  auto f = FontHandle::parse(bytes, 0);
  if (!f) {
    ADD_FAILURE() << path << ": " << f.error();
    return nullptr;
  }
  return *f;
}

}  // namespace ovk::testing

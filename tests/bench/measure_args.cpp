/*
 * Walks the command line once from left to right, looking each word up in the option table first
 * and trying it as a screen size only when no name matches. Values are stored or handed to their
 * callbacks as they are met, so a false return can leave earlier options already applied.
 */
#include "measure_args.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace bench {
namespace {

bool read_size(std::string_view word, ScreenSize& out) {
  const auto x = word.find('x');
  if (x == std::string_view::npos) return false;
  int w = 0, h = 0;
  const char* end = word.data() + word.size();
  const auto a = std::from_chars(word.data(), word.data() + x, w);
  const auto b = std::from_chars(word.data() + x + 1, end, h);
  // Each number must fill its whole side of the first x: 720x1440 passes, while 720x and
  // 720x1440x2 fail. `out` is written only on success.
  if (a.ec != std::errc{} || a.ptr != word.data() + x || b.ec != std::errc{} || b.ptr != end) return false;
  if (w <= 0 || h <= 0) return false;
  out = {w, h};
  return true;
}

}  // namespace

bool parse_args(int argc, char** argv, std::span<const Option> options, std::vector<ScreenSize>* sizes) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const auto option = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == word; });
    if (option == options.end()) {
      ScreenSize size;
      if (!sizes || !read_size(word, size)) return false;
      sizes->push_back(size);
      continue;
    }
    if (auto* flag = std::get_if<bool*>(&option->target)) {
      **flag = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    // Advancing `i` here keeps the value from being read as an option itself, so in `--apps
    // --gles` the count gets "--gles" and fails.
    const std::string_view value = argv[++i];
    if (auto* text = std::get_if<std::string*>(&option->target)) {
      **text = value;
    } else if (auto* list = std::get_if<std::vector<std::string>*>(&option->target)) {
      (*list)->emplace_back(value);
    } else {
      const Count& count = std::get<Count>(option->target);
      long n = 0;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
      if (r.ec != std::errc{} || r.ptr != value.data() + value.size() || n < count.least) return false;
      count.set(n);
    }
  }
  return true;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // Without a further space, find gives npos and min turns it into the text's end. For "a  b",
    // `end` is 1, 2 and 4, and the empty piece at 2 is dropped.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench

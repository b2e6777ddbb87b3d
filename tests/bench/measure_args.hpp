#pragma once
// The command lines of the measuring tools: options named in a table, each setting one field of the
// tool's settings, and screen sizes given as WxH.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bench {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// A whole number of at least `least`, handed to `set`.
struct Count {
  long least = 1;
  std::function<void(long)> set;
};

// A flag takes no word; a text takes the next one, and so does a list, which keeps every one given.
using OptionTarget = std::variant<bool*, std::string*, std::vector<std::string>*, Count>;

struct Option {
  std::string_view name;
  OptionTarget target;
};

// Reads argv[1..]. False for a word that is neither an option of the table nor a size (or a size where
// `sizes` is null), an option without its word, or a count that is not a number of at least its least.
bool parse_args(int argc, char** argv, std::span<const Option> options, std::vector<ScreenSize>* sizes);

// The words of `text` split at spaces (runs of them give no empty word), as --wrap 'PROGRAM ARGS' gives
// a command.
std::vector<std::string> words_of(const std::string& text);

// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double> values);

}  // namespace bench

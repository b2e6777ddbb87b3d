#pragma once
// The error value of theme loading.
#include <filesystem>
#include <string>
#include <variant>

namespace ovk::theme {

struct ThemeError {
  struct Read {
    std::filesystem::path path;  // of theme.json
    std::string error;
  };
  struct Parse {
    std::filesystem::path dir;  // the theme directory, not the file
    std::string error;
  };
  struct NotFound {
    std::string name;
  };
  struct InvalidColor {
    std::string message;
  };
  struct UnknownReference {
    std::string name;  // without "@" and without an alpha override
  };
  std::variant<Read, Parse, NotFound, InvalidColor, UnknownReference> kind;
};

std::string to_string(const ThemeError& e);

}  // namespace ovk::theme

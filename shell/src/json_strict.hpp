#pragma once
// JSON from outside read by the strict rules of RFC 8259 over exactly the bytes given. The JSON library
// alone is not strict at the edges: it takes a NUL byte for the end of the input, so
// "{...}\0anything" passes, and it skips a leading byte-order mark. Both are refused here; everything
// else (syntax, white space of space, tab, LF and CR only, nothing after the value) is the library's
// own strict mode. Nesting is limited so that a hostile document cannot grow the reader's work.
//
// A number too large for a double is valid JSON, yet the library ends the whole reading at it. A reader
// that can take such a number asks for it as an infinity of its sign (Numbers::BeyondDoubleAsInfinity).
#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvoris::json_strict {

// Nesting at this depth or deeper is refused: an object holding an array is depth 2.
inline constexpr std::size_t kMaxDepth = 128;

enum class JsonError {
  Syntax,   // not exactly one value between JSON white space
  TooDeep,  // nested kMaxDepth levels or more
};

// "not valid JSON", "nesting too deep".
[[nodiscard]] std::string_view to_string(JsonError e);

// How a number beyond the range of a double is read: it fails the document (the library's way), or it
// reaches the reader as an infinity of its sign through number_float, with its own text.
enum class Numbers { BeyondDoubleFails, BeyondDoubleAsInfinity };

namespace detail {

// The numbers of a document that no double holds, and the document with each of them written 0, which
// the library reads. None when every number of the document fits.
struct BeyondDouble {
  struct Number {
    std::size_t ordinal = 0;  // how many numbers of the document come before it
    bool negative = false;
    std::string text;  // as the document writes it
  };
  std::string text;
  std::vector<Number> numbers;  // in document order
};
[[nodiscard]] std::optional<BeyondDouble> numbers_beyond_double(std::string_view text);

// Forwards every event to `Sax`, the numbers of `numbers` as infinities in place of the 0 that stands for
// each of them.
template <class Sax>
class InfiniteNumbers {
 public:
  using Json = nlohmann::json;
  InfiniteNumbers(Sax& inner, const std::vector<BeyondDouble::Number>& numbers) : inner_(inner), numbers_(numbers) {}

  bool null() { return inner_.null(); }
  bool boolean(bool v) { return inner_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return standing_in() ? infinity() : inner_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return standing_in() ? infinity() : inner_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) {
    return standing_in() ? infinity() : inner_.number_float(v, s);
  }
  bool string(Json::string_t& v) { return inner_.string(v); }
  bool binary(Json::binary_t& v) { return inner_.binary(v); }
  bool key(Json::string_t& k) { return inner_.key(k); }
  bool start_object(std::size_t n) { return inner_.start_object(n); }
  bool end_object() { return inner_.end_object(); }
  bool start_array(std::size_t n) { return inner_.start_array(n); }
  bool end_array() { return inner_.end_array(); }
  bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& e) {
    return inner_.parse_error(at, token, e);
  }

 private:
  // Whether the number being read is one of the stand-ins; counts it either way.
  bool standing_in() {
    const std::size_t ordinal = seen_++;
    if (next_ >= numbers_.size() || numbers_[next_].ordinal != ordinal) return false;
    current_ = &numbers_[next_++];
    return true;
  }
  bool infinity() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return inner_.number_float(current_->negative ? -inf : inf, current_->text);
  }

  Sax& inner_;
  const std::vector<BeyondDouble::Number>& numbers_;
  std::size_t seen_ = 0;
  std::size_t next_ = 0;
  const BeyondDouble::Number* current_ = nullptr;
};

// A NUL byte anywhere, or a byte-order mark at the start: what the library would read leniently.
[[nodiscard]] bool has_lenient_bytes(std::string_view text);

// Forwards every event to `Sax` and stops the parse once the nesting reaches kMaxDepth.
template <class Sax>
class DepthGuard {
 public:
  using Json = nlohmann::json;
  explicit DepthGuard(Sax& inner) : inner_(inner) {}

  bool null() { return inner_.null(); }
  bool boolean(bool v) { return inner_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return inner_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return inner_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return inner_.number_float(v, s); }
  bool string(Json::string_t& v) { return inner_.string(v); }
  bool binary(Json::binary_t& v) { return inner_.binary(v); }
  bool key(Json::string_t& k) { return inner_.key(k); }
  bool start_object(std::size_t n) { return enter() && inner_.start_object(n); }
  bool end_object() { return --depth_, inner_.end_object(); }
  bool start_array(std::size_t n) { return enter() && inner_.start_array(n); }
  bool end_array() { return --depth_, inner_.end_array(); }
  bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& e) {
    return inner_.parse_error(at, token, e);
  }

  [[nodiscard]] bool too_deep() const { return too_deep_; }

 private:
  bool enter() {
    if (++depth_ < kMaxDepth) return true;
    too_deep_ = true;
    return false;
  }

  Sax& inner_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

}  // namespace detail

namespace detail {

template <class Sax>
[[nodiscard]] std::expected<void, JsonError> strict_parse(std::string_view text, Sax& sax) {
  DepthGuard<Sax> guard(sax);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &guard, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception&) {
    // A reader that reports errors by throwing (the library's own tree builder does) fails the same way.
    ok = false;
  }
  if (guard.too_deep()) return std::unexpected(JsonError::TooDeep);
  if (!ok) return std::unexpected(JsonError::Syntax);
  return {};
}

}  // namespace detail

// Runs `sax` (any reader of the library's SAX events, such as its own tree builder
// nlohmann::detail::json_sax_dom_parser) over `text`, numbers beyond a double read as `numbers` says.
// The events seen before a failure have reached `sax`; what it built then is not to be used.
template <class Sax>
[[nodiscard]] std::expected<void, JsonError> sax_parse(std::string_view text, Sax& sax,
                                                       Numbers numbers = Numbers::BeyondDoubleFails) {
  if (detail::has_lenient_bytes(text)) return std::unexpected(JsonError::Syntax);
  if (numbers == Numbers::BeyondDoubleAsInfinity) {
    if (auto beyond = detail::numbers_beyond_double(text)) {
      detail::InfiniteNumbers<Sax> restoring(sax, beyond->numbers);
      return detail::strict_parse(beyond->text, restoring);
    }
  }
  return detail::strict_parse(text, sax);
}

}  // namespace halvoris::json_strict

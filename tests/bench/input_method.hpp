#pragma once
// An input method on the compositor's seat, driven by the test: it plays an on-screen keyboard, whose
// text reaches the client with keyboard focus through the compositor's text-input relay. It sees when a
// text field of that client asks for input (and what kind of text it wants), and sends committed text,
// pre-edit text and deletions around the caret in groups, as an input method does. Each call returns
// once the compositor has taken its requests (a round trip), and every wait has a deadline.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "process.hpp"

namespace bench {

class InputMethod {
 public:
  using Result = std::expected<void, std::string>;

  // One group of changes, sent together and then committed.
  struct Edit {
    std::optional<std::string> preedit;
    // Bytes before and after the caret to remove.
    std::uint32_t delete_before = 0;
    std::uint32_t delete_after = 0;
    std::optional<std::string> commit;
  };
  // The last content type the compositor passed on (zwp_text_input_v3 hint and purpose).
  struct ContentType {
    std::uint32_t hint = 0;
    std::uint32_t purpose = 0;
  };

  // Connects to the compositor named by a client environment (as `Sway::client_env` gives it) and takes
  // the input method of its first seat.
  static std::expected<InputMethod, std::string> create(const Env& client_env,
                                                        std::chrono::milliseconds deadline = 5s);

  InputMethod(InputMethod&&) noexcept;
  InputMethod& operator=(InputMethod&&) noexcept;
  ~InputMethod();

  // Until a text field has asked for input (the compositor activated the input method), or, with false,
  // until none does any more.
  Result wait_active(bool active = true);
  // Whether a field asks for input now, with everything the compositor has sent so far taken.
  std::expected<bool, std::string> active();
  // Until the content type of the active field is `want`.
  Result wait_content_type(ContentType want);
  Result send(const Edit& edit);
  Result commit(const std::string& text) { return send(Edit{.commit = text}); }

  // The connection with what the compositor said; its listeners need its name.
  struct Connection;

 private:
  InputMethod() = default;
  std::unique_ptr<Connection> c_;
};

}  // namespace bench

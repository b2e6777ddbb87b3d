// Pieces of start-up that need no compositor: global versions and the activation token.
#include <gtest/gtest.h>

#include <cstdlib>

#include "event_loop/globals.hpp"
#include "event_loop/run.hpp"

namespace ovk {
namespace {

// Checks two start-up steps by their results alone. choose_version yields the smallest of the
// advertised, highest accepted and known versions, or an error when the global is absent or older
// than `lo`. take_activation_token reads the process environment and changes it, so that test's
// steps depend on their order.
TEST(ChooseVersion, SmallerOfAdvertisedAcceptedAndKnown) {
  struct Case {
    std::optional<std::uint32_t> advertised;
    std::uint32_t lo, hi, known;
    std::expected<std::uint32_t, std::string> want;
  } cases[] = {
      {4, 1, 6, 5, 4u},
      {7, 1, 6, 5, 5u},  // never above what the generated code knows
      {7, 1, 6, 9, 6u},
      {1, 1, 1, 1, 1u},
      {std::nullopt, 1, 6, 5, std::unexpected(std::string("NotPresent"))},
      {1, 2, 6, 5, std::unexpected(std::string("UnsupportedVersion"))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(event_loop::choose_version(c.advertised, c.lo, c.hi, c.known), c.want);
}

TEST(ActivationToken, TakenOnceAndRemovedUnlessEmpty) {
  unsetenv("XDG_ACTIVATION_TOKEN");
  EXPECT_EQ(event_loop::take_activation_token(), std::nullopt);

  setenv("XDG_ACTIVATION_TOKEN", "", 1);
  EXPECT_EQ(event_loop::take_activation_token(), std::nullopt);
  EXPECT_NE(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr) << "an empty token stays for children";

  setenv("XDG_ACTIVATION_TOKEN", "tok-123", 1);
  EXPECT_EQ(event_loop::take_activation_token(), std::optional<std::string>("tok-123"));
  EXPECT_EQ(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr);

  // These two bytes never occur in valid UTF-8, so the token is answered as absent. The variable
  // is then unset whatever became of it, to leave later tests a clean environment.
  setenv("XDG_ACTIVATION_TOKEN", "\xff\xfe", 1);
  EXPECT_EQ(event_loop::take_activation_token(), std::nullopt);
  unsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace
}  // namespace ovk

/*
 * Checks the rules of a few small value types against literal results: which surface keys are
 * equal, how two redraw answers join, what a run error prints and what copying a message shares. A
 * redraw answer is an optional list of keys; an absent one outweighs a list whichever side it is
 * on, while an empty list adds nothing. Merging drops keys from the second list that are already
 * present, so the equality rule for main keys also decides which entries count as repeats.
 */
#include "ovk/app.hpp"

#include <gtest/gtest.h>

namespace ovk {
namespace {

using K = SurfaceKey;

TEST(SurfaceKey, MainKeysAreEqualWhateverTheirId) {
  EXPECT_EQ((K{K::Kind::Main, 7}), (K{K::Kind::Main, 0}));
  EXPECT_EQ(K::overlay(3), K::overlay(3));
  EXPECT_NE(K::overlay(3), K::overlay(4));
  EXPECT_NE(K::main(), K::overlay(0));
}

struct MergeCase {
  const char* name;
  RedrawTargets a;
  RedrawTargets b;
  RedrawTargets want;
};

class MergeRedrawTargets : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeRedrawTargets, Merges) {
  const MergeCase& c = GetParam();
  EXPECT_EQ(app::merge_redraw_targets(c.a, c.b), c.want);
}

using L = std::vector<SurfaceKey>;
// Order and repeats are part of the expected lists. In second_repeats_once the first list keeps
// its order, main is already there and overlay 2 comes in once, so [1, main] and [main, 2, 2] give
// [1, main, 2].
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRedrawTargets,
    ::testing::Values(
        MergeCase{"absent_first", std::nullopt, L{K::main()}, std::nullopt},
        MergeCase{"absent_second", L{K::overlay(1)}, std::nullopt, std::nullopt},
        MergeCase{"both_empty", L{}, L{}, L{}},
        MergeCase{"second_repeats_once", L{K::overlay(1), K::main()}, L{K::main(), K::overlay(2), K::overlay(2)},
                  L{K::overlay(1), K::main(), K::overlay(2)}},
        MergeCase{"first_repeats_kept", L{K::overlay(1), K::overlay(1)}, L{K::overlay(1)},
                  L{K::overlay(1), K::overlay(1)}},
        MergeCase{"main_ids_ignored", L{K{K::Kind::Main, 7}}, L{K{K::Kind::Main, 0}}, L{K{K::Kind::Main, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MergeRedrawTargets, ATurnOfEmptyAnswersMarksNothingButOneAbsentMarksAll) {
  RedrawTargets turn = L{};
  for (int i = 0; i < 3; ++i) turn = app::merge_redraw_targets(turn, L{});
  EXPECT_EQ(turn, L{});
  // Once absent, the answer stays absent: the list with overlay 2 merged next cannot narrow it.
  turn = app::merge_redraw_targets(turn, std::nullopt);
  turn = app::merge_redraw_targets(turn, L{K::overlay(2)});
  EXPECT_EQ(turn, std::nullopt);
}

TEST(RunErrorText, FixedPrefixes) {
  EXPECT_EQ(to_string(RunError{RunError::Kind::Connect, "no socket", ""}), "Wayland connection failed: no socket");
  EXPECT_EQ(to_string(RunError{RunError::Kind::Registry, "x", ""}), "Wayland registry init failed: x");
  EXPECT_EQ(to_string(RunError{RunError::Kind::EventLoopSetup, "signal pipe2: y", ""}),
            "event-loop setup failed: signal pipe2: y");
  EXPECT_EQ(to_string(RunError{RunError::Kind::MissingProtocol, "NotPresent", "wl_shm"}),
            "Wayland protocol `wl_shm` unavailable: NotPresent");
  EXPECT_EQ(to_string(RunError{RunError::Kind::Dispatch, "Bad file descriptor (os error 9)", ""}),
            "Wayland dispatch failed: Bad file descriptor (os error 9)");
}

TEST(Message, KeepsTypeAndSharesOnCopy) {
  Message m = Message::of(std::string("hi"));
  Message copy = m;
  ASSERT_NE(copy.get<std::string>(), nullptr);
  // Equal addresses, not just equal text, show that both messages refer to the same string.
  EXPECT_EQ(copy.get<std::string>(), m.get<std::string>());
  EXPECT_EQ(m.get<int>(), nullptr);
  EXPECT_TRUE(Message{}.empty());
}

}  // namespace
}  // namespace ovk

// Back-end choice rules that need no display: the environment switch, the damage extension, and the
// library fallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "egl_context.hpp"

namespace ovk::egl_context {
namespace {

// Tests the choices made before any display is opened. The first group feeds values of the
// environment switch to force_software_from as plain strings, so the process environment is not
// touched. The others pick the damage entry point from an extension list and load a library from
// an ordered list of names, checking the error text when that fails.
struct ForceCase {
  const char* name;
  const char* value;  // null: unset
  bool forced;
};

// GoogleTest finds this by argument type. Without it the struct would be printed as raw bytes,
// pointer values included, which differ between runs.
void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }

class ForceSoftware : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ForceSoftware, AnythingButZeroForcesIt) {
  EXPECT_EQ(force_software_from(GetParam().value), GetParam().forced);
}

// Only the exact text "0" and bytes that are not valid UTF-8 leave it off: 0xff occurs in no valid
// sequence, and c0 af is an overlong form, so it cancels the "1" before it. The two bytes c3 a9
// are valid and force it.
INSTANTIATE_TEST_SUITE_P(Values, ForceSoftware,
                         ::testing::Values(ForceCase{"Unset", nullptr, false}, ForceCase{"Zero", "0", false},
                                           ForceCase{"One", "1", true}, ForceCase{"Yes", "yes", true},
                                           ForceCase{"Empty", "", true}, ForceCase{"DoubleZero", "00", true},
                                           ForceCase{"InvalidByte", "\xff", false},
                                           ForceCase{"OverlongSlash", "1\xc0\xaf", false},
                                           ForceCase{"EAcute", "\xc3\xa9", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamageEntryPoint, KhrIsPreferredOverExt) {
  // EGL_KHR_image shares the KHR prefix but is another extension, so it must not select the KHR
  // entry point.
  EXPECT_EQ(damage_entry_point("EGL_KHR_image EGL_EXT_swap_buffers_with_damage"),
            "eglSwapBuffersWithDamageEXT");
  EXPECT_EQ(damage_entry_point("EGL_EXT_swap_buffers_with_damage EGL_KHR_swap_buffers_with_damage"),
            "eglSwapBuffersWithDamageKHR");
  EXPECT_EQ(damage_entry_point("EGL_KHR_swap_buffers_with_damage"), "eglSwapBuffersWithDamageKHR");
  EXPECT_EQ(damage_entry_point("EGL_KHR_image_base"), std::nullopt);
  EXPECT_EQ(damage_entry_point(""), std::nullopt);
}

TEST(LoadLibrary, TheSecondNameServesWhenTheFirstIsMissing) {
  const char* names[] = {"libovk-no-such-egl.so.1", "libEGL.so"};
  auto lib = load_egl_library(names);
  EXPECT_TRUE(lib.has_value()) << lib.error();
}

TEST(LoadLibrary, BothMissingGivesTheSecondError) {
  const char* names[] = {"libovk-no-such-egl.so.1", "libovk-no-such-egl.so"};
  auto lib = load_egl_library(names);
  ASSERT_FALSE(lib.has_value());
  EXPECT_TRUE(lib.error().starts_with("load libEGL: ")) << lib.error();
  // The colon after the name tells the second library from the first, whose name goes on with
  // ".1".
  EXPECT_NE(lib.error().find("libovk-no-such-egl.so:"), std::string::npos) << lib.error();
}

// The maths library loads without trouble but has no EGL functions, so opening a file is not
// enough to accept it.
TEST(LoadLibrary, ALibraryWithoutTheEntryPointsIsRefused) {
  const char* names[] = {"libm.so.6"};
  auto lib = load_egl_library(names);
  ASSERT_FALSE(lib.has_value());
  EXPECT_NE(lib.error().find("eglGetDisplay not found in libm.so.6"), std::string::npos) << lib.error();
}

}  // namespace
}  // namespace ovk::egl_context

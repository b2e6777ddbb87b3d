/*
 * Checks that a picture drawn on a worker thread equals the one load_wallpaper gives when called
 * directly. A job is started with a path, a size and a thread name, and take() hands its picture
 * over once, after which the job is no longer pending. A job that was never started gives nothing,
 * while one whose file is missing still gives the fallback picture.
 */
#include "background_job.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "assets.hpp"
#include "support/test_env.hpp"

namespace halvoris::assets {
namespace {

namespace fs = std::filesystem;

// An SVG of w x h filled with one colour, half transparent so the worker's result shows the conversion
// from cairo's premultiplied pixels too.
std::string svg(int w, int h, const char* fill) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
         "\" fill=\"" + fill + "\" fill-opacity=\"0.5\"/></svg>";
}

class BackgroundJobs : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, int w, int h, const char* fill) {
    auto path = dir_.path() / name;
    testing::write_file(path, svg(w, h, fill));
    return path;
  }
  testing::ScratchDir dir_;
};

TEST_F(BackgroundJobs, NothingStartedGivesNothing) {
  BackgroundJob job;
  EXPECT_FALSE(job.pending());
  EXPECT_FALSE(job.ready());
  EXPECT_FALSE(job.take());
}

TEST_F(BackgroundJobs, WorkerDrawsWhatTheLoopWouldHaveDrawn) {
  const auto path = write("lock.svg", 128, 256, "#336699");
  BackgroundJob job(path, 1920, "test-bg");
  EXPECT_TRUE(job.pending());
  // Called straight after the start and without asking ready(), so take() itself has to wait for
  // the worker.
  auto picture = job.take();
  ASSERT_TRUE(picture);
  EXPECT_FALSE(job.pending());
  EXPECT_FALSE(job.take());  // taken once only

  auto direct = load_wallpaper(path, 1920);
  ASSERT_EQ(picture->width(), 960u);
  ASSERT_EQ(picture->height(), 1920u);
  EXPECT_EQ(picture->pixels()->rgba, direct.pixels()->rgba);
  // The pixel in column 480 of row 1000. Red must be near 51; left premultiplied at half opacity
  // it would be about 26.
  const auto* p = picture->pixels()->rgba.data() + (960u * 4u * 1000u + 480u * 4u);
  EXPECT_NEAR(p[0], 0x33, 1);
  EXPECT_NEAR(p[1], 0x66, 1);
  EXPECT_NEAR(p[2], 0x99, 1);
  EXPECT_NEAR(p[3], 128, 1);
}

TEST_F(BackgroundJobs, ReplacedJobEndsAndTheNewOneCounts) {
  BackgroundJob job(write("a.svg", 128, 64, "#ff0000"), 1920, "test-bg");
  // Replaces a job whose worker may still be drawing. The first file would give 1920 by 960, so
  // the upright size below proves that the second one counted.
  job = BackgroundJob(write("b.svg", 64, 128, "#00ff00"), 1920, "test-bg");
  auto picture = job.take();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 960u);
  EXPECT_EQ(picture->height(), 1920u);
}

TEST_F(BackgroundJobs, MissingFileGivesTheFallbackPicture) {
  BackgroundJob job(dir_.path() / "missing.svg", 1920, "test-bg");
  auto picture = job.take();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 1u);
  EXPECT_EQ(picture->height(), 1u);
}

}  // namespace
}  // namespace halvoris::assets

// The icon cache: least-recently-used eviction, failures not remembered, and the prewarm thread whose
// results reach the cache only through the loop's own calls.
#include "launcher/icon_cache.hpp"

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "launcher/icon_fixtures.hpp"
#include "support/test_env.hpp"

namespace halvoris::launcher::icon_cache {
namespace {

using namespace std::chrono_literals;

IconImage image_of(std::uint8_t tag) {
  return std::make_shared<const ovk::Image>(ovk::Image{1, 1, {tag, tag, tag, 255}});
}

std::string key_path(int i) { return "/icons/" + std::to_string(i) + ".png"; }

// A loader that hands out 1×1 images and records every call; `fails` names paths that give nothing,
// `out_of_memory` paths whose decoding runs out of memory.
struct RecordingLoader {
  struct Call {
    std::string path;
    std::thread::id thread;
    std::string thread_name;
  };
  std::mutex mutex;  // held by whichever thread records a call or reads them
  std::vector<Call> calls;
  std::set<std::string> fails;
  std::set<std::string> out_of_memory;
  std::uint8_t tag = 7;

  Loader loader() {
    return [this](const std::string& path, std::uint32_t) -> std::optional<ovk::Image> {
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      std::lock_guard lock(mutex);
      calls.push_back({path, std::this_thread::get_id(), name});
      if (fails.contains(path)) return std::nullopt;
      if (out_of_memory.contains(path)) throw std::bad_alloc();
      return ovk::Image{1, 1, {tag, tag, tag, 255}};
    };
  }
  std::size_t count(const std::string& path) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](auto& c) { return c.path == path; }));
  }
};

// Drains until every worker has finished; the deadline keeps a broken worker from hanging the test.
void settle(IconCache& cache) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (cache.pending_workers() > 0 && std::chrono::steady_clock::now() < deadline) {
    cache.drain_pending();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(cache.pending_workers(), 0u) << "prewarm worker did not finish";
}

TEST(IconCacheLru, TheThousandAndFirstEvictsTheLeastRecentlyUsed) {
  struct Case {
    const char* name;
    int read_before_last;  // key read just before the 1001st insert, or -1
    int want_evicted;
  };
  for (const Case& c : {Case{"NeverReadFirstGoes", -1, 0}, Case{"ReadingTheFirstSavesIt", 0, 1},
                        Case{"ReadingAnotherLeavesTheFirstToGo", 500, 0}}) {
    RecordingLoader rec;
    IconCache cache(rec.loader());
    for (int i = 0; i < 1000; ++i) cache.insert({key_path(i), 64}, image_of(1));
    ASSERT_EQ(cache.size(), 1000u) << c.name;
    if (c.read_before_last >= 0) {
      ASSERT_NE(cache.get(key_path(c.read_before_last), 64), nullptr);
    }
    cache.insert({key_path(1000), 64}, image_of(1));
    EXPECT_EQ(cache.size(), 1000u) << c.name;
    EXPECT_FALSE(cache.contains(key_path(c.want_evicted), 64)) << c.name;
    for (int i = 0; i <= 1000; ++i) {
      if (i != c.want_evicted) {
        EXPECT_TRUE(cache.contains(key_path(i), 64)) << c.name << " lost " << i;
      }
    }
    EXPECT_TRUE(rec.calls.empty()) << "hits must not decode";
  }
}

TEST(IconCacheLru, InsertingAPresentKeyKeepsImageAndPlace) {
  IconCache cache(RecordingLoader{}.loader());
  const IconImage first = image_of(1);
  cache.insert({key_path(0), 64}, first);
  for (int i = 1; i < 1000; ++i) cache.insert({key_path(i), 64}, image_of(1));
  cache.insert({key_path(0), 64}, image_of(2));
  EXPECT_EQ(cache.get(key_path(0), 64), first);
  // get refreshed key 0; key 1 is now the oldest. Insert again without refreshing, then overflow.
  cache.insert({key_path(1), 64}, image_of(2));
  cache.insert({key_path(1000), 64}, image_of(1));
  EXPECT_FALSE(cache.contains(key_path(1), 64));
  EXPECT_TRUE(cache.contains(key_path(0), 64));
}

TEST(IconCache, SizeIsPartOfTheKey) {
  RecordingLoader rec;
  IconCache cache(rec.loader());
  const IconImage a = cache.get("/i/a.svg", 48);
  const IconImage b = cache.get("/i/a.svg", 96);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(cache.get("/i/a.svg", 48), a);
  EXPECT_EQ(rec.count("/i/a.svg"), 2u);
  EXPECT_EQ(cache.size(), 2u);
}

TEST(IconCache, FailuresAreNotRemembered) {
  RecordingLoader rec;
  rec.fails = {"/i/missing.svg"};
  IconCache cache(rec.loader());
  EXPECT_EQ(cache.get("/i/missing.svg", 64), nullptr);
  EXPECT_EQ(cache.get("/i/missing.svg", 64), nullptr);
  EXPECT_EQ(rec.count("/i/missing.svg"), 2u);
  EXPECT_EQ(cache.size(), 0u);
}

TEST(IconCacheFirstFrame, RecordedMissesAreNamedOnceInOrderAndNotDecoded) {
  RecordingLoader rec;
  IconCache cache(rec.loader());
  cache.insert({key_path(1), 64}, image_of(1));
  cache.record_misses(true);
  for (int i : {3, 1, 2, 3, 2}) {
    const IconImage got = cache.get(key_path(i), 64);
    EXPECT_EQ(got != nullptr, i == 1) << i;  // a hit still answers
  }
  EXPECT_EQ(cache.get(key_path(3), 96), nullptr);
  cache.record_misses(false);
  EXPECT_TRUE(rec.calls.empty());
  const std::vector<IconKey> want{{key_path(3), 64}, {key_path(2), 64}, {key_path(3), 96}};
  EXPECT_EQ(cache.take_misses(), want);
  EXPECT_TRUE(cache.take_misses().empty());
  // Recording is off again: a miss decodes.
  EXPECT_NE(cache.get(key_path(4), 64), nullptr);
  EXPECT_EQ(rec.count(key_path(4)), 1u);
}

// Loading side by side leaves the cache as the same requests one after another would: the same entries,
// the same order of use, failures not kept, what was cached not decoded again.
TEST(IconCacheFirstFrame, LoadingSideBySideEndsAsLoadingInTurn) {
  for (unsigned threads : {1u, 2u, 4u, 64u}) {
    RecordingLoader rec;
    rec.fails = {key_path(5)};
    IconCache cache(rec.loader());
    for (int i = 0; i < 998; ++i) cache.insert({key_path(100 + i), 64}, image_of(1));
    cache.insert({key_path(2), 64}, image_of(2));
    std::vector<IconKey> keys;
    for (int i : {4, 2, 5, 3, 6}) keys.push_back({key_path(i), 64});
    cache.load_now(keys, threads);
    for (int i : {4, 3, 6}) EXPECT_EQ(rec.count(key_path(i)), 1u) << threads << " threads, key " << i;
    EXPECT_EQ(rec.count(key_path(2)), 0u) << threads << " threads: a cached key was decoded";
    EXPECT_FALSE(cache.contains(key_path(5), 64)) << threads << " threads: a failure was kept";
    // 998 + 1 + 3 entries make room by evicting the two oldest; the loaded ones come last, in key order.
    EXPECT_EQ(cache.size(), 1000u);
    EXPECT_FALSE(cache.contains(key_path(100), 64));
    EXPECT_FALSE(cache.contains(key_path(101), 64));
    // Next to go: the other 996 first inserts, then key 2, then 4, 3, 6 in that order.
    for (int i = 0; i < 997; ++i) cache.insert({key_path(3000 + i), 64}, image_of(1));
    EXPECT_FALSE(cache.contains(key_path(2), 64)) << threads;
    EXPECT_TRUE(cache.contains(key_path(4), 64)) << threads;
    cache.insert({key_path(4000), 64}, image_of(1));
    EXPECT_FALSE(cache.contains(key_path(4), 64)) << threads;
    EXPECT_TRUE(cache.contains(key_path(3), 64)) << threads;
    EXPECT_TRUE(cache.contains(key_path(6), 64)) << threads;
  }
}

// Memory running out while one icon decodes leaves that icon out, on the loop thread, on the side-by-side
// helpers and on the prewarm thread alike, and the process goes on.
TEST(IconCache, AnIconThatRunsOutOfMemoryIsNoIcon) {
  RecordingLoader rec;
  rec.out_of_memory = {key_path(2)};
  IconCache cache(rec.loader());
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::vector<IconKey> keys;
    for (int i : {1, 2, 3, 4}) keys.push_back({key_path(i), 60u + threads});
    cache.load_now(keys, threads);
    EXPECT_FALSE(cache.contains(key_path(2), 60u + threads));
    for (int i : {1, 3, 4}) EXPECT_TRUE(cache.contains(key_path(i), 60u + threads)) << i;
  }
  EXPECT_EQ(cache.get(key_path(2), 64), nullptr);
  cache.prewarm(std::vector<std::string>{key_path(2), key_path(5)}, 96);
  settle(cache);
  EXPECT_FALSE(cache.contains(key_path(2), 96));
  EXPECT_TRUE(cache.contains(key_path(5), 96));
}

TEST(IconCacheFirstFrame, TheLoadsRunOnSeveralThreads) {
  RecordingLoader rec;
  // Each load waits until two run at once (or a deadline), so a sequential load would show one thread.
  std::mutex m;
  std::condition_variable cv;
  int running = 0;
  bool met = false;
  Loader inner = rec.loader();
  IconCache cache([&](const std::string& path, std::uint32_t size) {
    {
      std::unique_lock lock(m);
      ++running;
      if (running >= 2) met = true;
      cv.notify_all();
      cv.wait_for(lock, 2s, [&] { return met; });
    }
    return inner(path, size);
  });
  std::vector<IconKey> keys{{key_path(1), 64}, {key_path(2), 64}, {key_path(3), 64}, {key_path(4), 64}};
  cache.load_now(keys, 4);
  EXPECT_TRUE(met);
  EXPECT_EQ(cache.size(), 4u);
  std::set<std::thread::id> threads;
  for (const auto& c : rec.calls) threads.insert(c.thread);
  EXPECT_GE(threads.size(), 2u);
}

TEST(IconCache, RealFilesThroughTheDefaultLoader) {
  testing::ScratchDir dir;
  const auto png = dir.path() / "a.png";
  testing::write_file(png, testing::icons::text_of(testing::icons::encode_png(
                               testing::icons::paint(32, 32, [](auto, auto) { return testing::icons::Rgba{9, 8, 7, 255}; }))));
  IconCache cache;
  const IconImage img = cache.get(png.string(), 16);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 16u);
  EXPECT_EQ(img->rgba[0], 9);
  EXPECT_EQ(cache.get(png.string(), 16), img);
  EXPECT_EQ(cache.get((dir.path() / "none.png").string(), 16), nullptr);
}

TEST(IconCachePrewarm, RunsOnItsOwnNamedThreadAndSkipsWhatIsCached) {
  RecordingLoader rec;
  rec.fails = {"/i/broken.png"};
  IconCache cache(rec.loader());
  cache.insert({"/i/cached.png", 140}, image_of(1));
  const std::vector<std::string> paths = {"/i/a.png", "/i/cached.png", "/i/broken.png", "/i/b.png", "/i/a.png"};
  cache.prewarm(paths, 140);
  settle(cache);

  EXPECT_TRUE(cache.contains("/i/a.png", 140));
  EXPECT_TRUE(cache.contains("/i/b.png", 140));
  EXPECT_FALSE(cache.contains("/i/broken.png", 140));
  EXPECT_EQ(rec.count("/i/cached.png"), 0u);
  EXPECT_EQ(rec.count("/i/a.png"), 1u) << "a path listed twice is loaded once";
  std::lock_guard lock(rec.mutex);
  ASSERT_FALSE(rec.calls.empty());
  for (const auto& call : rec.calls) {
    EXPECT_NE(call.thread, std::this_thread::get_id()) << call.path;
    EXPECT_EQ(call.thread_name, "icon-prewarm") << call.path;
  }
}

TEST(IconCachePrewarm, WarmsNoMoreIconsThanTheCacheHolds) {
  struct Case {
    const char* name;
    int cached_before;  // the first paths of the list, already in the cache at the size
    int listed;
    std::size_t want_loaded;
  };
  for (const Case& c : {Case{"MoreThanTheCacheHolds", 0, 1500, 1000}, Case{"CachedOnesCountTowardsIt", 10, 1500, 990},
                        Case{"FewerThanItHolds", 0, 20, 20}}) {
    SCOPED_TRACE(c.name);
    RecordingLoader rec;
    IconCache cache(rec.loader());
    for (int i = 0; i < c.cached_before; ++i) cache.insert({key_path(i), 62}, image_of(1));
    std::vector<std::string> paths;
    for (int i = 0; i < c.listed; ++i) paths.push_back(key_path(i));
    cache.prewarm(paths, 62);
    settle(cache);
    {
      std::lock_guard lock(rec.mutex);
      EXPECT_EQ(rec.calls.size(), c.want_loaded);
    }
    // The first ones in the list order are the ones warmed.
    for (int i = 0; i < std::min(c.listed, 1000); ++i) EXPECT_TRUE(cache.contains(key_path(i), 62)) << i;
    EXPECT_FALSE(cache.contains(key_path(1000), 62));
  }
}

TEST(IconCachePrewarm, ASecondRequestLeavesWhatIsUnderWayToItsWorker) {
  // The first worker is held in its first load while the list is asked for again, as the scale hook of
  // every configure asks for it.
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  std::atomic<bool> entered{false};
  RecordingLoader rec;
  auto record = rec.loader();
  IconCache cache([&](const std::string& path, std::uint32_t size) -> std::optional<ovk::Image> {
    entered = true;
    std::unique_lock lock(mutex);
    cv.wait_for(lock, 5s, [&] { return release; });
    lock.unlock();
    return record(path, size);
  });
  cache.prewarm(std::vector<std::string>{"/i/a.png", "/i/b.png"}, 62);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!entered && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  cache.prewarm(std::vector<std::string>{"/i/a.png", "/i/b.png", "/i/c.png"}, 62);
  cache.prewarm(std::vector<std::string>{"/i/a.png"}, 96);  // another size is another key
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  settle(cache);
  for (const char* path : {"/i/a.png", "/i/b.png", "/i/c.png"}) {
    EXPECT_TRUE(cache.contains(path, 62)) << path;
  }
  EXPECT_EQ(rec.count("/i/a.png"), 2u) << "once at each size";
  EXPECT_EQ(rec.count("/i/b.png"), 1u);
  EXPECT_EQ(rec.count("/i/c.png"), 1u);
}

TEST(IconCachePrewarm, NothingToDoStartsNoThread) {
  RecordingLoader rec;
  IconCache cache(rec.loader());
  cache.insert({"/i/a.png", 62}, image_of(1));
  cache.prewarm(std::vector<std::string>{"/i/a.png"}, 62);
  cache.prewarm({}, 62);
  EXPECT_EQ(cache.pending_workers(), 0u);
}

TEST(IconCachePrewarm, GetTakesArrivedResultsWithoutDecodingAgain) {
  RecordingLoader rec;
  IconCache cache(rec.loader());
  cache.prewarm(std::vector<std::string>{"/i/a.png"}, 62);
  // Wait for the worker to have sent, without draining, then let get take the result.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (rec.count("/i/a.png") == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);
  ASSERT_NE(cache.get("/i/a.png", 62), nullptr);
  EXPECT_EQ(rec.count("/i/a.png"), 1u);
}

TEST(IconCachePrewarm, ALateResultDoesNotReplaceWhatTheLoopLoaded) {
  // The worker is held inside its load until the loop thread has loaded the same key itself.
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  std::atomic<bool> worker_entered{false};
  const std::thread::id loop = std::this_thread::get_id();
  IconCache cache([&](const std::string&, std::uint32_t) -> std::optional<ovk::Image> {
    if (std::this_thread::get_id() == loop) return ovk::Image{1, 1, {1, 1, 1, 255}};
    worker_entered = true;
    std::unique_lock lock(mutex);
    cv.wait_for(lock, 5s, [&] { return release; });
    return ovk::Image{1, 1, {2, 2, 2, 255}};
  });
  cache.prewarm(std::vector<std::string>{"/i/a.png"}, 62);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!worker_entered && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  const IconImage mine = cache.get("/i/a.png", 62);
  ASSERT_NE(mine, nullptr);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  settle(cache);
  EXPECT_EQ(cache.get("/i/a.png", 62), mine);
  EXPECT_EQ(cache.get("/i/a.png", 62)->rgba[0], 1);
}

TEST(IconCachePrewarm, AWorkerOutlivingItsCacheStops) {
  // Shared with the detached worker, which may still be finishing its last load after the test.
  auto loads = std::make_shared<std::atomic<int>>(0);
  {
    IconCache cache([loads](const std::string&, std::uint32_t) -> std::optional<ovk::Image> {
      ++*loads;
      std::this_thread::sleep_for(2ms);
      return ovk::Image{1, 1, {1, 1, 1, 255}};
    });
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i) many.push_back(key_path(i));
    cache.prewarm(many, 62);
    std::this_thread::sleep_for(10ms);
  }
  const int after_drop = *loads;
  std::this_thread::sleep_for(50ms);
  // At most the load in flight when the cache went away finishes.
  EXPECT_LE(loads->load(), after_drop + 1);
  EXPECT_LT(loads->load(), 200);
}

}  // namespace
}  // namespace halvoris::launcher::icon_cache

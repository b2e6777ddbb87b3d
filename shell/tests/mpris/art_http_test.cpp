// Album art over HTTP from a server on 127.0.0.1: statuses, redirects, size limits, the deadline,
// the disk cache and the batching of the art thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "bench/missing_dependency.hpp"
#include "bench/process.hpp"
#include "mpris/art.hpp"
#include "mpris/support.hpp"
#include "support/test_env.hpp"

namespace halvoris::mpris::art {
namespace {

using namespace std::chrono_literals;
using halvoris::testing::ScratchDir;
using mpris::testing::eventually;

class ArtServer {
 public:
  ArtServer() {
    server_ = bench::Process::start({.argv = {"/usr/bin/python3", HALVORIS_TEST_FIXTURES "/mpris/art_server.py"}});
    if (!server_.wait_out("\n", 10s)) return;
    auto out = server_.out();
    port_ = std::stoi(out.substr(0, out.find('\n')));
  }
  ~ArtServer() { stop(); }
  void stop() { server_.stop(); }
  [[nodiscard]] bool ok() const { return port_ > 0; }
  [[nodiscard]] std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // How often `path` was asked for.
  [[nodiscard]] std::size_t hits(const std::string& path) const { return bench::count(server_.out(), path + "\n"); }
  bool wait_hit(const std::string& path) const {
    return eventually([&] { return hits(path) > 0; }, 10s);
  }

 private:
  bench::Process server_;
  int port_ = 0;
};

class ArtHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/python3", X_OK) != 0) OVK_MISSING_DEPENDENCY() << "/usr/bin/python3 missing";
    ASSERT_TRUE(server.ok()) << "art server did not start";
  }
  ArtServer server;
  FetchOptions quick{.timeout = 2s, .max_redirects = 5};
  FetchOptions roomy{.timeout = 60s, .max_redirects = 5};
};

TEST_F(ArtHttp, FetchGivesTheBodyOrTheError) {
  struct Case {
    const char* name;
    std::string path;
    std::string error;  // empty: art; otherwise the text after "http <url>: " or the prefix "decode: "
  } cases[] = {
      {"Png", "/png/300/300", ""},
      {"NotFound", "/status/404", "status 404"},
      {"NotModified", "/status/304", "status 304"},
      {"ServerError", "/status/500", "status 500"},
      {"Redirects", "/redirect/3/png/10/10", ""},
      {"TooManyRedirects", "/redirect/9/png/10/10", "Maximum (5) redirects followed"},
      {"ExactlyTheLimit", "/bytes/8388608", ""},
      {"OneByteOverTheLimit", "/bytes/8388609", "body too large (8388609 bytes)"},
      {"HtmlWithStatus200", "/html", "decode: "},
      {"SlowerThanTheDeadline", "/slow/5/png/2/2", "Operation timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto url = server.url(c.path);
    const auto start = std::chrono::steady_clock::now();
    // The large bodies get room to arrive on a busy machine; the slow server still meets the short one.
    const bool large = c.path.starts_with("/bytes/");
    auto art = load(url, std::nullopt, large ? roomy : quick);
    if (!large) {
      EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    }
    if (c.error.empty()) {
      EXPECT_TRUE(art) << art.error();
    } else if (c.error == "decode: ") {
      ASSERT_FALSE(art);
      EXPECT_TRUE(art.error().starts_with("decode: ")) << art.error();
    } else {
      ASSERT_FALSE(art);
      EXPECT_TRUE(art.error().starts_with("http " + url + ": " + c.error)) << art.error();
    }
  }
}

TEST_F(ArtHttp, OnlyHttpAndHttpsAreFollowed) {
  // A redirect to another scheme is refused by the client, not read.
  const auto url = server.url("/to-file");
  auto body = fetch_http(url, quick);
  ASSERT_FALSE(body);
  EXPECT_TRUE(body.error().starts_with("http " + url + ": ")) << body.error();
  EXPECT_EQ(body.error().find("status"), std::string::npos) << body.error();
  auto secure = fetch_http("https://127.0.0.1:1/a.png", quick);
  ASSERT_FALSE(secure);
  EXPECT_TRUE(secure.error().starts_with("http https://127.0.0.1:1/a.png: ")) << secure.error();
}

// The HTTP library is opened at the first download; one that is missing, or that lacks the download
// functions, makes that download an error while downloads from the real library keep working.
TEST_F(ArtHttp, AnUnusableHttpLibraryIsAnErrorOfTheDownloadOnly) {
  struct Case {
    const char* name;
    std::string library;
    std::string cause;  // a part of the text after "cannot load <library>: "
  } cases[] = {
      {"MissingLibrary", "libhalvoris-absent-http.so.4", "libhalvoris-absent-http.so.4"},
      // A library that loads but is not the HTTP library: the first function looked for is missing.
      {"LibraryWithoutTheFunctions", "libm.so.6", "curl_global_init"},
  };
  const auto url = server.url("/png/4/4");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FetchOptions broken = quick;
    broken.curl_library = c.library;
    // Twice: a failed load is remembered and answered the same way, not retried into a crash.
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto body = fetch_http(url, broken);
      ASSERT_FALSE(body);
      const std::string prefix = "http " + url + ": cannot load " + c.library + ": ";
      EXPECT_TRUE(body.error().starts_with(prefix)) << body.error();
      EXPECT_NE(body.error().find(c.cause, prefix.size()), std::string::npos) << body.error();
      auto art = load(url, std::nullopt, broken);
      ASSERT_FALSE(art);
      EXPECT_EQ(art.error(), body.error());
    }
    EXPECT_EQ(server.hits("/png/4/4"), 0u);
  }
  auto art = load(url, std::nullopt, quick);
  EXPECT_TRUE(art) << art.error();
}

class ArtCache : public ArtHttp {
 protected:
  void SetUp() override {
    ArtHttp::SetUp();
    std::filesystem::create_directories(cache());
  }
  std::filesystem::path cache() const { return *cache_dir(home.path()); }
  ScratchDir home;
};

TEST_F(ArtCache, ADecodedBodyIsCachedAndServedWithoutTheNetworkAfterARestart) {
  const auto url = server.url("/png/64/32");
  ASSERT_TRUE(load(url, cache(), quick));
  const auto file = cache() / cache_file_name(url);
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(halvoris::testing::read_file(file).substr(1, 3), "PNG");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache()), std::filesystem::directory_iterator()), 1);

  server.stop();
  // A new art thread, as after a restart of the shell: the server is gone, so only the cache can answer.
  auto [req_tx, req_rx] = channel::make<ArtRequest>();
  auto [res_tx, res_rx] = channel::make<ArtResult>();
  std::thread art([rx = std::move(req_rx), tx = std::move(res_tx), home = home.path()]() mutable {
    run(std::move(rx), std::move(tx), home);
  });
  req_tx.send({"org.mpris.MediaPlayer2.a", url});
  auto result = res_rx.recv_for(10s);
  req_tx = {};
  art.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->url, url);
  EXPECT_EQ(result->art.width, 512u);
  EXPECT_EQ(result->art.height, 256u);
}

TEST_F(ArtCache, CachedArtNeedsNoHttpLibrary) {
  const auto url = server.url("/png/16/16");
  ASSERT_TRUE(load(url, cache(), quick));
  FetchOptions without = quick;
  without.curl_library = "libhalvoris-absent-http.so.4";
  auto art = load(url, cache(), without);
  ASSERT_TRUE(art) << art.error();
  EXPECT_EQ(art->width, 512u);
  // A URL that is not cached yet needs the library and says so.
  auto other = load(server.url("/png/16/8"), cache(), without);
  ASSERT_FALSE(other);
  EXPECT_NE(other.error().find("cannot load libhalvoris-absent-http.so.4: "), std::string::npos) << other.error();
  EXPECT_EQ(server.hits("/png/16/16"), 1u);
}

TEST_F(ArtCache, ABodyThatDoesNotDecodeIsNeverCached) {
  const auto url = server.url("/html");
  EXPECT_FALSE(load(url, cache(), quick));
  EXPECT_FALSE(std::filesystem::exists(cache() / cache_file_name(url)));
  EXPECT_FALSE(load(url, cache(), quick));
  EXPECT_EQ(server.hits("/html"), 2u);
}

TEST_F(ArtCache, ACachedFileThatDoesNotDecodeIsReplacedByAFreshDownload) {
  const auto url = server.url("/png/8/8");
  const auto file = cache() / cache_file_name(url);
  halvoris::testing::write_file(file, "<html>truncated</html>");
  auto art = load(url, cache(), quick);
  ASSERT_TRUE(art) << art.error();
  EXPECT_EQ(server.hits("/png/8/8"), 1u);
  EXPECT_EQ(halvoris::testing::read_file(file).substr(1, 3), "PNG");
  ASSERT_TRUE(load(url, cache(), quick));
  EXPECT_EQ(server.hits("/png/8/8"), 1u);
}

TEST_F(ArtCache, WithoutACacheHomeEveryRequestDownloads) {
  const auto url = server.url("/png/2/2");
  ASSERT_TRUE(load(url, cache_dir(std::nullopt), quick));
  ASSERT_TRUE(load(url, cache_dir(std::nullopt), quick));
  EXPECT_EQ(server.hits("/png/2/2"), 2u);
}

TEST_F(ArtHttp, RequestsQueuedDuringADownloadKeepOnlyEachPlayersLatest) {
  auto [req_tx, req_rx] = channel::make<ArtRequest>();
  auto [res_tx, res_rx] = channel::make<ArtResult>();
  std::thread art([rx = std::move(req_rx), tx = std::move(res_tx)]() mutable {
    run(std::move(rx), std::move(tx), std::nullopt);
  });
  const std::string a = "org.mpris.MediaPlayer2.a", b = "org.mpris.MediaPlayer2.b";
  req_tx.send({a, server.url("/slow/1/png/1/1")});
  ASSERT_TRUE(server.wait_hit("/slow/1/png/1/1"));
  req_tx.send({a, server.url("/png/1/2")});
  req_tx.send({b, server.url("/png/2/2")});
  req_tx.send({a, server.url("/png/1/3")});
  req_tx.send({a, server.url("/png/1/4")});

  std::vector<std::string> got;
  while (got.size() < 3) {
    auto r = res_rx.recv_for(10s);
    ASSERT_TRUE(r) << "only " << got.size() << " results";
    got.push_back(r->bus_name + " " + r->url);
  }
  req_tx = {};
  art.join();
  std::sort(got.begin() + 1, got.end());
  EXPECT_EQ(got, (std::vector<std::string>{a + " " + server.url("/slow/1/png/1/1"), a + " " + server.url("/png/1/4"),
                                            b + " " + server.url("/png/2/2")}));
  EXPECT_EQ(server.hits("/png/1/2"), 0u);
  EXPECT_EQ(server.hits("/png/1/3"), 0u);
}

}  // namespace
}  // namespace halvoris::mpris::art

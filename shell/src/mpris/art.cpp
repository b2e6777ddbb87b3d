/*
 * Fetches, checks and caches album art away from the caller's thread. start hands the channel ends
 * to a detached thread, where run gathers requests, keeps one per bus name and passes its URL to
 * load. load reads a file URL directly; for a web URL it tries the cache file named after
 * cache_key, then fetch_http, and stores the new body once it has decoded. The HTTP library is
 * opened at the first download through curl_api, which shares its results between callers under a
 * mutex.
 */
#include "mpris/art.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include "fsutil.hpp"
#include "log.hpp"

#include "mpris/escape.hpp"
#include "ovk/read_file.hpp"
#include "process.hpp"

namespace halvoris::mpris::art {
namespace {

std::shared_ptr<spdlog::logger> logger() {
  return halvoris::log::get("halvoris::mpris::art");
}

// Needs b from 1 to 63, since a shift by 64 is undefined; the callers use 13 to 32.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// The running state of SipHash. The start values and the order of steps in round decide every
// cache file name, so a change to either leaves the files already cached unfound.
struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  // One round per word is the "1" in SipHash-1-3. The word goes into v3 before the round and into
  // v0 after it, and both are part of the algorithm.
  void block(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// Owns the descriptor and closes it on every way out of the scope. A negative value, from a failed
// open, is left alone; copying is barred because two owners would close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// The few functions of the HTTP library that downloads use, resolved from the library loaded at run
// time. The library's header gives the types and constants only; nothing here links against it.
// (The function-like checking macros of the header do not apply to these member names.)
struct CurlApi {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
};

// F is deduced from the member passed in, so the symbol takes that member's type. On failure `out`
// is untouched and the reason waits in dlerror.
template <typename F>
bool resolve(void* library, const char* name, F& out) {
  void* symbol = ::dlsym(library, name);
  if (!symbol) return false;
  out = reinterpret_cast<F>(symbol);
  return true;
}

std::expected<CurlApi, std::string> open_curl(const std::string& library) {
  // RTLD_LOCAL keeps the library's symbols (and those of its dependencies) out of the global scope,
  // so nothing else in the process binds to them by accident.
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so it is called once and the pointer kept.
    const char* why = ::dlerror();
    return std::unexpected(why ? std::string(why) : std::string("not found"));
  }
  CurlApi api;
  // Stops at the first name not found, so the dlerror below speaks of that one.
  const bool complete = resolve(handle, "curl_global_init", api.global_init) &&
                        resolve(handle, "curl_easy_init", api.easy_init) &&
                        resolve(handle, "curl_easy_setopt", api.easy_setopt) &&
                        resolve(handle, "curl_easy_perform", api.easy_perform) &&
                        resolve(handle, "curl_easy_getinfo", api.easy_getinfo) &&
                        resolve(handle, "curl_easy_cleanup", api.easy_cleanup) &&
                        resolve(handle, "curl_easy_strerror", api.easy_strerror);
  if (!complete) {
    const char* why = ::dlerror();
    // Copied into a string before dlclose, which may replace the text that dlerror returned.
    std::string text = why ? std::string(why) : std::string("a download function is missing");
    ::dlclose(handle);
    return std::unexpected(std::move(text));
  }
  // The library stays loaded for the life of the process: it keeps global state (TLS, resolver)
  // that it does not expect to lose, and each library is opened once.
  if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
    return std::unexpected("initialisation failed: " + std::string(api.easy_strerror(rc)));
  return api;
}

// Each library name is opened once; a failure is kept too, so a missing library costs one attempt.
std::expected<CurlApi, std::string> curl_api(const std::string& library) {
  // The lock is held while the library is opened, so a second caller waits for the first result
  // and does not start the library's global set-up at the same time.
  static std::mutex lock;
  static std::map<std::string, std::expected<CurlApi, std::string>> opened;
  std::lock_guard guard(lock);
  auto it = opened.find(library);
  if (it == opened.end()) it = opened.emplace(library, open_curl(library)).first;
  // Returns a copy, usable after the lock is gone; its function pointers stay valid because a
  // library that opened is not closed again.
  return it->second;
}

// Keeps a pointer to the CurlApi, which must outlive it: fetch_http declares its `api` first, so
// it is destroyed last. `curl` is null when no transfer could be made.
struct CurlHandle {
  const CurlApi* api;
  CURL* curl;
  explicit CurlHandle(const CurlApi& a) : api(&a), curl(a.easy_init()) {}
  ~CurlHandle() {
    if (curl) api->easy_cleanup(curl);
  }
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;
};

// Shared by fetch_http and on_body. The callback can merely stop a transfer, so it leaves the
// reason here; a refused_status of 0 means none was refused.
struct Download {
  const CurlApi* api = nullptr;
  CURL* curl = nullptr;
  Bytes body;
  std::size_t received = 0;
  bool too_large = false;
  long refused_status = 0;
};

bool success_status(long code) { return code >= 200 && code <= 299; }

// Returning a count other than the one offered makes libcurl abort the transfer with a write
// error, which is how both refusals below end it early.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* d = static_cast<Download*>(user);
  const std::size_t n = size * count;
  long code = 0;
  d->api->easy_getinfo(d->curl, CURLINFO_RESPONSE_CODE, &code);
  // An error page is not worth receiving; the status alone is the error.
  if (!success_status(code)) {
    d->refused_status = code;
    return 0;
  }
  // Counted before the check, so the error gives the bytes seen up to the refusal, not the full
  // size: 8,380,000 received plus a piece of 16,384 is reported as 8,396,384.
  d->received += n;
  if (d->received > kMaxBody) {
    d->too_large = true;
    return 0;
  }
  d->body.insert(d->body.end(), data, data + n);
  return n;
}

// Writes a temporary file beside the target and renames it into place, so a reader finds the old
// body, the whole new one or no file, but never half of one.
std::expected<void, std::string> write_cache_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  // Process id and counter keep writers apart, as in "<key>.bin.tmp-4242-0". Should the name exist
  // all the same, O_EXCL makes the open fail instead of writing into another's file.
  static std::atomic<unsigned> counter{0};
  auto tmp = file;
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  FileDescriptor fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) return std::unexpected(process::os_error(errno));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = fsutil::write_all(fd.get(), text); !written) {
    ::unlink(tmp.c_str());
    return std::unexpected(fsutil::to_string(written.error()));
  }
  // The data is flushed before the rename; otherwise a crash could leave the final name on a file
  // whose contents never reached the disk.
  if (::fsync(fd.get()) != 0 || ::rename(tmp.c_str(), file.c_str()) != 0) {
    // Saved first, because unlink may overwrite errno.
    int err = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(process::os_error(err));
  }
  return {};
}

std::optional<std::string_view> file_path_of(std::string_view url) {
  if (url.starts_with("file://")) return url.substr(7);
  if (url.starts_with("file:")) return url.substr(5);
  return std::nullopt;
}

}  // namespace

std::uint64_t cache_key(std::string_view url) {
  SipState s;  // the zero key leaves the initial constants as they are
  // Counts the closing 0xFF, which byte_at supplies one place past the URL's end.
  const std::size_t len = url.size() + 1;
  // The cast to unsigned char matters: a negative char would widen to a word full of ones and
  // spoil the higher bytes.
  auto byte_at = [&](std::size_t i) -> std::uint64_t {
    return i < url.size() ? static_cast<unsigned char>(url[i]) : 0xFF;
  };
  std::size_t i = 0;
  // Builds words with the lowest byte first on any machine. A URL of 20 bytes has len 21: two
  // words take 16, and five bytes, the 0xFF among them, are left for the last word.
  for (; i + 8 <= len; i += 8) {
    std::uint64_t m = 0;
    for (int k = 0; k < 8; ++k) m |= byte_at(i + k) << (8 * k);
    s.block(m);
  }
  // The top byte holds the length modulo 256; at most seven bytes are left over, so they fill the
  // lower ones without touching it.
  std::uint64_t last = static_cast<std::uint64_t>(len & 0xff) << 56;
  for (std::size_t k = 0; i + k < len; ++k) last |= byte_at(i + k) << (8 * k);
  s.block(last);
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string cache_file_name(std::string_view url) {
  // Leading zeros keep the length fixed: key 0x1f gives "000000000000001f.bin". That is 20
  // characters and the terminator, well within the buffer.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx.bin", static_cast<unsigned long long>(cache_key(url)));
  return buf;
}

std::optional<std::filesystem::path> cache_dir(const std::optional<std::filesystem::path>& cache_home) {
  if (!cache_home) return std::nullopt;
  return *cache_home / "halvoris" / "mpris-art";
}

std::expected<Bytes, std::string> fetch_http(const std::string& url, const FetchOptions& options) {
  auto fail = [&](const std::string& why) { return std::unexpected("http " + url + ": " + why); };
  auto api = curl_api(options.curl_library);
  if (!api) return fail("cannot load " + options.curl_library + ": " + api.error());

  CurlHandle handle(*api);
  if (!handle.curl) return fail("cannot start a transfer");
  Download d;
  d.api = &*api;
  d.curl = handle.curl;
  // Starts empty because libcurl does not fill it for every error; the test of error[0] below then
  // falls back to the general text.
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = handle.curl;
  auto setopt = api->easy_setopt;
  setopt(c, CURLOPT_URL, url.c_str());
  setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects have their own list; without it libcurl's default would also let a redirect lead to
  // FTP.
  setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  setopt(c, CURLOPT_MAXREDIRS, options.max_redirects);
  // Limits the whole transfer, not one wait. setopt is variadic and reads a long here, hence the
  // cast and the L on the constants.
  setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which is unsuitable in a process with
  // several threads.
  setopt(c, CURLOPT_NOSIGNAL, 1L);
  setopt(c, CURLOPT_ERRORBUFFER, error);
  setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  setopt(c, CURLOPT_WRITEDATA, &d);
  CURLcode rc = api->easy_perform(c);

  long code = 0;
  api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  // The callback's reasons come before `rc`, which would merely say that writing failed. The last
  // status check is still needed: a 404 with an empty body never reaches on_body.
  if (d.refused_status) return fail("status " + std::to_string(d.refused_status));
  if (d.too_large) return fail("body too large (" + std::to_string(d.received) + " bytes)");
  if (rc != CURLE_OK) return fail(error[0] ? std::string(error) : std::string(api->easy_strerror(rc)));
  if (!success_status(code)) return fail("status " + std::to_string(code));
  // A member is not moved by a plain return, so without std::move the body would be copied.
  return std::move(d.body);
}

std::expected<Bytes, std::string> read_art_file(const std::string& path) {
  auto bytes = ovk::read_regular_bytes(path, kMaxBody);
  if (!bytes) return std::unexpected("read " + path + ": " + ovk::to_string(bytes.error()));
  return std::move(*bytes);
}

std::expected<MprisArt, std::string> load(const std::string& url, const std::optional<std::filesystem::path>& cache,
                                          const FetchOptions& options) {
  if (auto path = file_path_of(url)) {
    auto bytes = read_art_file(std::string(*path));
    if (!bytes) return std::unexpected(bytes.error());
    return decode_art(*bytes);
  }
  if (!url.starts_with("http://") && !url.starts_with("https://"))
    return std::unexpected("unsupported scheme: " + url);

  std::optional<std::filesystem::path> file;
  if (cache) {
    file = *cache / cache_file_name(url);
    // A cache file that is missing or unreadable is no error; the code goes on to the download.
    if (auto bytes = read_art_file(file->string())) {
      if (auto art = decode_art(*bytes)) return art;
      // A cached body that does not decode would fail for ever; it goes, and the URL is fetched anew.
      std::error_code ec;
      // The error_code form does not throw. If the file cannot be removed, a later successful
      // write replaces it by rename.
      std::filesystem::remove(*file, ec);
    }
  }
  auto body = fetch_http(url, options);
  if (!body) return std::unexpected(body.error());
  auto art = decode_art(*body);
  // Only a body that decodes is kept, so the cache never holds an error page.
  if (art && file) (void)write_cache_file(*file, *body);
  // The result of the cache write is ignored: a failure there costs another download next time,
  // not this answer.
  return art;
}

void run(channel::Receiver<ArtRequest> requests, channel::Sender<ArtResult> results,
         std::optional<std::filesystem::path> cache_home, FetchOptions options) {
  auto cache = cache_dir(cache_home);
  // If the directory cannot be made, art is still downloaded and sent; it is just not kept.
  if (cache) {
    std::error_code ec;
    std::filesystem::create_directories(*cache, ec);
  }
  while (auto first = requests.recv()) {
    // Keyed by bus name, later requests replacing earlier ones: A with URL 1, B with URL 1, then A
    // with URL 2 leaves A with URL 2 and B. Work then goes in name order, not in order of arrival.
    std::map<std::string, ArtRequest> batch;
    batch.insert_or_assign(first->bus_name, std::move(*first));
    for (auto& more : requests.drain()) batch.insert_or_assign(more.bus_name, std::move(more));
    for (auto& [bus_name, request] : batch) {
      auto art = load(request.url, cache, options);
      if (!art) {
        logger()->debug("mpris art {}: {}", escape_text(request.url), escape_text(art.error()));
        // A failure sends nothing, so the receiver must not wait for an answer to each request.
        continue;
      }
      // Moves the name out of the request, not out of the map's key, which is const. The URL goes
      // along so that the receiver can compare it with the one it now wants.
      results.send(ArtResult{std::move(request.bus_name), std::move(request.url), std::move(*art)});
    }
  }
}

void thread_entry(channel::Receiver<ArtRequest> requests, channel::Sender<ArtResult> results,
                  std::optional<std::filesystem::path> cache_home) {
  run(std::move(requests), std::move(results), std::move(cache_home));
}

bool start(channel::Receiver<ArtRequest> requests, channel::Sender<ArtResult> results,
           const config::xdg::Environment& env) {
  // Worked out on the calling thread, so the new one holds no reference to `env`.
  auto cache_home = config::xdg::cache_home(env);
  try {
    std::thread t([requests = std::move(requests), results = std::move(results),
                   cache_home = std::move(cache_home)]() mutable {
      thread_entry(std::move(requests), std::move(results), std::move(cache_home));
    });
    // Must come before detach, after which the handle no longer refers to the thread.
    pthread_setname_np(t.native_handle(), "mpris-art");
    t.detach();
    return true;
  } catch (const std::system_error& e) {
    // Both channel ends were already moved into the failed thread's function and are gone with it,
    // so the caller cannot try again with the same ones.
    logger()->error("Failed to spawn mpris-art thread: {}", e.what());
    return false;
  }
}

}  // namespace halvoris::mpris::art

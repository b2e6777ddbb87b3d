/*
 * Ranks applications against a typed query without regard to case. search_hits makes the Query
 * once, pulls matches one by one through next_scored_match and sorts them; score_folded does the
 * comparing, lower-casing each field into a reused buffer. Hits carry an index into the given
 * list, so they are only meaningful together with that list; search copies the entries out
 * instead.
 */
#include "launcher/search.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace halvoris::launcher {

namespace {

// ICU's lower-casing for text beyond ASCII, straight on UTF-8 through a per-thread case map of the root
// locale (opening it per call would cost more than the folding). Ill-formed bytes pass unchanged.
void fold_unicode(std::string_view text, std::string& out) {
  // Opened on a thread's first use and closed when the thread ends. Copying is ruled out because
  // two owners would close the same map twice.
  struct CaseMap {
    UCaseMap* map = nullptr;
    CaseMap() {
      UErrorCode err = U_ZERO_ERROR;
      map = ucasemap_open("", 0, &err);
      if (U_FAILURE(err)) map = nullptr;
    }
    ~CaseMap() { ucasemap_close(map); }
    CaseMap(const CaseMap&) = delete;
    CaseMap& operator=(const CaseMap&) = delete;
  };
  thread_local CaseMap cm;
  if (!cm.map) {
    out.assign(text);
    return;
  }
  // Lower-casing can lengthen UTF-8: U+023A takes two bytes and its lower case U+2C65 three. The
  // generous first size should make a second call rare.
  out.resize(text.size() * 3 + 4);
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = ucasemap_utf8ToLower(cm.map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                     static_cast<int32_t>(text.size()), &err);
  // On overflow ICU returns the length it needs, so the second attempt fits. The error code must
  // be cleared first, since ICU functions do nothing when handed a failure.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(len) + 1);
    err = U_ZERO_ERROR;
    len = ucasemap_utf8ToLower(cm.map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                               static_cast<int32_t>(text.size()), &err);
  }
  if (U_FAILURE(err)) {
    out.assign(text);
    return;
  }
  out.resize(static_cast<std::size_t>(len));
}

// Root-locale lower case maps exactly A-Z within ASCII, so pure ASCII needs no trip through ICU. One
// pass lowers the ASCII letters and notes whether any byte lies beyond ASCII.
void fold_into(std::string_view text, std::string& out) {
  out.resize(text.size());
  char* d = out.data();
  unsigned char seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Collects the bits of all bytes; the top bit ends up set only if some byte lies beyond ASCII.
    // In that case the result of this loop is dropped and ICU starts again from text, which
    // therefore must not be a view of out.
    seen |= c;
    // One unsigned comparison covers both ends of the range: A gives 0 and Z gives 25, while @
    // wraps round to 255 and [ gives 26.
    d[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
  }
  if (seen & 0x80) fold_unicode(text, out);
}

// Needs i inside s. next is set past the whole character, and past at least one byte when the text
// is ill-formed, so loops that follow it always come to an end. Ill-formed bytes give a negative
// cp and count as no space.
inline bool is_space_at(std::string_view s, std::size_t i, std::size_t& next) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) [[likely]] {
    next = i + 1;
    return c == ' ' || (c >= '\t' && c <= '\r');
  }
  int32_t pos = static_cast<int32_t>(i);
  UChar32 cp = 0;
  U8_NEXT(s.data(), pos, static_cast<int32_t>(s.size()), cp);
  next = static_cast<std::size_t>(pos);
  return cp >= 0 && u_isUWhiteSpace(cp);
}

// The first white-space-separated word of the command, after its last "/".
std::string_view program_of(std::string_view exec) {
  // For "/usr/bin/foo --new" the word is "/usr/bin/foo" and the result "foo". An empty command
  // gives an empty view.
  std::size_t i = 0, next = 0;
  while (i < exec.size() && is_space_at(exec, i, next)) i = next;
  std::size_t start = i;
  std::size_t end = exec.size();
  while (i < exec.size()) {
    if (is_space_at(exec, i, next)) {
      end = i;
      break;
    }
    i = next;
  }
  std::string_view word = exec.substr(start, end - start);
  if (auto slash = word.rfind('/'); slash != std::string_view::npos) word.remove_prefix(slash + 1);
  return word;
}

// Without this, typing "desktop" would match every id that carries the suffix.
std::string_view id_stem(std::string_view id) {
  constexpr std::string_view kSuffix = ".desktop";
  if (id.ends_with(kSuffix)) id.remove_suffix(kSuffix.size());
  return id;
}

// 3 equal, 2 begins with, 1 contains, 0 none.
int level(std::string_view field, std::string_view q) {
  if (field == q) return 3;
  if (field.starts_with(q)) return 2;
  if (field.find(q) != std::string_view::npos) return 1;
  return 0;
}

// Both tables are indexed by the result of level. A name that begins with the query (50) and an id
// equal to it (80) give 130, or 140 if the comment contains it too.
constexpr std::int32_t kNamePoints[] = {0, 25, 50, 100};
constexpr std::int32_t kOtherPoints[] = {0, 20, 40, 80};
constexpr std::int32_t kCommentPoints = 10;

std::optional<std::int32_t> score_folded(const AppEntry& e, const Query& query) {
  const std::string_view q = query.folded();
  thread_local std::string buf;
  fold_into(e.name, buf);
  const int name_level = level(buf, q);

  // Only the best of id, program and window class counts; they are not added up. Once one is
  // equal, the others cannot improve on it and are not folded.
  int other_level = 0;
  fold_into(id_stem(e.id), buf);
  other_level = std::max(other_level, level(buf, q));
  if (other_level < 3) {
    fold_into(program_of(e.exec), buf);
    other_level = std::max(other_level, level(buf, q));
  }
  if (other_level < 3 && e.startup_wm_class) {
    fold_into(*e.startup_wm_class, buf);
    other_level = std::max(other_level, level(buf, q));
  }
  // A match in the comment alone is not a hit; it only adds points to one found elsewhere.
  if (name_level == 0 && other_level == 0) return std::nullopt;

  std::int32_t total = kNamePoints[name_level] + kOtherPoints[other_level];
  if (e.comment && contains_ignore_case(query, *e.comment)) total += kCommentPoints;
  return total;
}

}  // namespace

std::string fold_case(std::string_view text) {
  std::string out;
  fold_into(text, out);
  return out;
}

bool contains_ignore_case(const Query& query, std::string_view text) {
  if (query.folded().empty()) return true;
  // A buffer of its own, separate from the one in score_folded, which calls this function.
  thread_local std::string buf;
  fold_into(text, buf);
  return buf.find(query.folded()) != std::string::npos;
}

std::optional<std::int32_t> score(const AppEntry& entry, const Query& query) {
  return score_folded(entry, query);
}

std::optional<ScoredMatch> next_scored_match(std::span<const AppEntry> apps, const Query& query,
                                             std::size_t& cursor) {
  while (cursor < apps.size()) {
    // The cursor moves on before the entry is scored, so the next call resumes behind a hit
    // instead of returning it again.
    std::size_t i = cursor++;
    if (auto s = score_folded(apps[i], query)) return ScoredMatch{*s, i};
  }
  return std::nullopt;
}

std::vector<ScoredMatch> search_hits(std::span<const AppEntry> apps, std::string_view query) {
  const Query q(query);
  std::vector<ScoredMatch> hits;
  std::size_t cursor = 0;
  while (auto hit = next_scored_match(apps, q, cursor)) hits.push_back(*hit);
  // The stable sort leaves equal scores in the order of the application list: scores 50, 100, 50
  // at indices 0, 1, 2 come out as 1, 0, 2.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const ScoredMatch& a, const ScoredMatch& b) { return a.score > b.score; });
  return hits;
}

std::vector<AppEntry> search(std::span<const AppEntry> apps, std::string_view query) {
  std::vector<AppEntry> out;
  auto hits = search_hits(apps, query);
  out.reserve(hits.size());
  for (const auto& h : hits) out.push_back(apps[h.index]);
  return out;
}

}  // namespace halvoris::launcher

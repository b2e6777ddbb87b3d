#pragma once
// The launch keys waiting for an activation token, oldest first. Tokens come back a few at a time and
// each launch they start takes a while, so a burst of launches (a key asked for again and again faster
// than that, as a socket flood does) can leave tens of thousands of them waiting. Consecutive launches
// of one key wait as one entry with a count: every launch still gets its own token, in the order
// asked, while the queue holds a few bytes per change of key instead of a string per launch.
#include <cstddef>
#include <deque>
#include <string>

namespace ovk::event_loop {

class LaunchKeys {
 public:
  // One more launch of `key`, after every launch waiting.
  void push(std::string key);
  [[nodiscard]] bool empty() const { return runs_.empty(); }
  // The oldest waiting launch's key; only while not empty.
  [[nodiscard]] const std::string& front() const { return runs_.front().key; }
  // Drops the oldest waiting launch.
  void pop();
  // Launches waiting.
  [[nodiscard]] std::size_t size() const { return size_; }
  // Entries held: one per run of consecutive launches of one key.
  [[nodiscard]] std::size_t runs() const { return runs_.size(); }

 private:
  struct Run {
    std::string key;
    std::size_t count = 0;
  };
  std::deque<Run> runs_;
  std::size_t size_ = 0;
};

}  // namespace ovk::event_loop

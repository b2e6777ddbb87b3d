/*
 * Keeps waiting launches first in, first out: push extends the last run or starts another, pop
 * shortens the first, and size_ counts launches.
 */
#include "event_loop/launch_keys.hpp"

#include <utility>

namespace ovk::event_loop {

void LaunchKeys::push(std::string key) {
  if (!runs_.empty() && runs_.back().key == key) {
    ++runs_.back().count;
  } else {
    runs_.push_back(Run{std::move(key), 1});
  }
  ++size_;
}

void LaunchKeys::pop() {
  if (runs_.empty()) return;
  --size_;
  if (--runs_.front().count == 0) runs_.pop_front();
}

}  // namespace ovk::event_loop

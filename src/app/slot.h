// One state field of the bridge: a shared pointer replaced whole. A reader
// gets the value as it was before or after a replacement, never half of one.
// The lock guards only the pointer copy (a few nanoseconds); the value behind
// it is immutable. (libstdc++'s std::atomic<std::shared_ptr> does the same
// with a spin bit that ThreadSanitizer cannot follow.)
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace trevna::app {

template <typename T>
class Slot {
 public:
  std::shared_ptr<T> load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void store(std::shared_ptr<T> value) {
    std::shared_ptr<T> old;
    {
      std::lock_guard lock(mutex_);
      old = std::exchange(value_, std::move(value));
    }
    // The previous value is released outside the lock.
  }
  // Stores `value` only when the slot is empty; returns what the slot holds then.
  std::shared_ptr<T> store_if_empty(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    if (!value_) value_ = std::move(value);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> value_;
};

}  // namespace trevna::app

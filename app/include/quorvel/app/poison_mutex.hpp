// A mutex over a value that is marked poisoned when an exception leaves a
// scope that held it, and stays poisoned: the value may be half-changed, so
// every later lock() answers "poisoned" instead of handing it out.
//
//   Guarded<AppSettings> settings;
//   auto held = settings.lock();
//   if (!held) return std::unexpected(std::string("settings lock poisoned"));
//   (*held)->language = "fr";
//
// Work that only tidies up passes over a poisoned lock silently; a command
// that needs the value fails with the lock's name. A lock is held until its
// Lock object goes away; never hold one across an await.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvel::app {

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    Lock(Lock&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_lock_(other.exceptions_at_lock_) {}
    Lock& operator=(Lock&&) = delete;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    // Marks the owner poisoned when an exception is unwinding through the
    // scope that took the lock; the mutex is released after that.
    ~Lock() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_at_lock_) {
        owner_->poisoned_.store(true, std::memory_order_release);
      }
    }

    T& operator*() const noexcept { return owner_->value_; }
    T* operator->() const noexcept { return &owner_->value_; }

   private:
    friend class Guarded;
    Lock(Guarded* owner, std::unique_lock<std::mutex> lock) noexcept
        : owner_(owner), lock_(std::move(lock)), exceptions_at_lock_(std::uncaught_exceptions()) {}

    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_lock_;
  };

  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Waits for the mutex; nullopt (and the mutex released) when poisoned.
  std::optional<Lock> lock() {
    std::unique_lock<std::mutex> held(mutex_);
    if (poisoned_.load(std::memory_order_acquire)) return std::nullopt;
    return Lock(this, std::move(held));
  }

  [[nodiscard]] bool is_poisoned() const noexcept { return poisoned_.load(std::memory_order_acquire); }
  // For a holder that caught a failure midway and left the value unusable.
  void poison() noexcept { poisoned_.store(true, std::memory_order_release); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace quorvel::app

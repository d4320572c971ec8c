/*
 * Drives the holder of the neural engine with a fake engine and a counting loader, so that loads
 * and frees can be counted without model files; one test uses the built-in loader on an empty
 * folder instead. Control goes in through ensure_loaded, lock and unload, and the results are read
 * from the holder and the counters. Engines keep a plain pointer to their freed counter, so each
 * test that has one declares it before the state and lets it outlive the engine. The later tests
 * use threads and exceptions to pin down when the lock poisons and who waits for it.
 */
#include <quorvel/app/engine_state.hpp>

#include "https_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {
namespace fs = std::filesystem;
using quorvel::app::EngineState;
using quorvel::core::CalendarDate;
using quorvel::core::Pass2Error;
using quorvel::core::pass2::NeuralCandidates;
using quorvel::core::pass2::NeuralPiiEngine;

// An engine that remembers the folder it came from and tells when it is freed.
class FakeEngine : public NeuralPiiEngine {
 public:
  FakeEngine(fs::path folder, std::atomic<int>* freed) : folder(std::move(folder)), freed_(freed) {}
  ~FakeEngine() override { ++*freed_; }
  NeuralCandidates detect(std::string_view, const CalendarDate&) const override { return {}; }
  NeuralCandidates detect_with_pack(std::string_view, const CalendarDate&,
                                    const quorvel::packs::MergedPackConfig*) const override {
    return {};
  }
  fs::path folder;

 private:
  std::atomic<int>* freed_;
};

struct Counting {
  std::atomic<int> loads{0};
  std::atomic<int> freed{0};
  EngineState::Loader loader() {
    // The lambda keeps a pointer to this object, so a Counting must stay where it is for as long
    // as the state that got its loader.
    return [this](const fs::path& folder) -> quorvel::Result<std::unique_ptr<NeuralPiiEngine>, Pass2Error> {
      ++loads;
      // Only the last path component decides: "/models/broken" fails, and the folders need not
      // exist on disk. The call is counted before this check, so failed loads count too.
      if (folder.filename() == "broken") return std::unexpected(Pass2Error::tokenizer("unknown model type"));
      return std::make_unique<FakeEngine>(folder, &freed);
    };
  }
};

// Null stands for a refused lock as well as an empty holder. The lock is released on return, so
// the pointer is good only until the next unload.
const FakeEngine* held_engine(EngineState& state) {
  auto lock = state.lock();
  return lock ? dynamic_cast<const FakeEngine*>(lock->engine()) : nullptr;
}

TEST(EngineState, LoadsOnceAndKeepsTheFirstEngineForAnyFolder) {
  Counting c;
  EngineState state(c.loader());
  EXPECT_FALSE(state.is_loaded());
  ASSERT_TRUE(state.ensure_loaded("/models/first").has_value());
  // A success that loads nothing: the folder is ignored while an engine is held, so the count
  // stays at 1.
  ASSERT_TRUE(state.ensure_loaded("/models/second").has_value());
  EXPECT_EQ(c.loads, 1);
  EXPECT_TRUE(state.is_loaded());
  ASSERT_NE(held_engine(state), nullptr);
  EXPECT_EQ(held_engine(state)->folder, "/models/first");

  state.unload();
  EXPECT_EQ(c.freed, 1);
  EXPECT_FALSE(state.is_loaded());
  ASSERT_TRUE(state.ensure_loaded("/models/second").has_value());
  EXPECT_EQ(held_engine(state)->folder, "/models/second");
}

TEST(EngineState, FailedLoadLeavesItEmptyAndTriesAgain) {
  Counting c;
  EngineState state(c.loader());
  auto failed = state.ensure_loaded("/models/broken");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "tokenizer error: unknown model type");
  EXPECT_FALSE(state.is_loaded());
  // A failure is not remembered; the second call runs the loader again, which makes two loads.
  EXPECT_FALSE(state.ensure_loaded("/models/broken").has_value());
  EXPECT_EQ(c.loads, 2);
  // An error returned by the loader, unlike an exception under the lock, leaves the lock usable:
  // it is granted, with a null engine inside.
  auto lock = state.lock();
  ASSERT_TRUE(lock.has_value());
  EXPECT_EQ(lock->engine(), nullptr);
}

TEST(EngineState, RealLoaderReportsAFolderWithoutModelFiles) {
  quorvel::app::testing::TempDir dir;
  EngineState state;
  auto failed = state.ensure_loaded(dir.path());
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().starts_with("model directory or required artifact not found: ")) << failed.error();
  EXPECT_FALSE(state.is_loaded());
}

TEST(EngineState, UnloadOfAnEmptyHolderChangesNothing) {
  Counting c;
  EngineState state(c.loader());
  state.unload();
  state.unload();
  EXPECT_FALSE(state.is_loaded());
  EXPECT_EQ(c.freed, 0);
  ASSERT_TRUE(state.ensure_loaded("/models/a").has_value());
  EXPECT_EQ(c.loads, 1);
}

TEST(EngineState, APanicWhileHoldingTheLockPoisonsItForGood) {
  Counting c;
  EngineState state(c.loader());
  ASSERT_TRUE(state.ensure_loaded("/models/a").has_value());
  // The exception has to pass through the guard's scope to poison the lock. It is caught inside
  // the thread because one that leaves a std::thread ends the process.
  std::thread worker([&] {
    try {
      auto lock = state.lock();
      throw std::runtime_error("detection run failed midway");
    } catch (const std::runtime_error&) {
    }
  });
  worker.join();

  auto again = state.ensure_loaded("/models/b");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "engine lock poisoned");
  // Reported as not loaded although the first engine is still in memory, as the freed count of 0
  // below shows.
  EXPECT_FALSE(state.is_loaded());
  state.unload();
  EXPECT_EQ(c.freed, 0) << "unload on a poisoned lock must do nothing";
  EXPECT_EQ(state.lock().error(), "engine lock poisoned");
  EXPECT_EQ(c.loads, 1);
}

TEST(EngineState, ALockReleasedNormallyDoesNotPoison) {
  Counting c;
  EngineState state(c.loader());
  try {
    {
      // The guard dies at the end of this block, before the throw, so no exception is in flight
      // when it unlocks.
      auto lock = state.lock();
    }
    throw std::runtime_error("after the lock was released");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(state.ensure_loaded("/models/a").has_value());
}

TEST(EngineState, ALoadWaitsForTheRunThatHoldsTheLock) {
  std::atomic<bool> run_finished{false};
  std::atomic<bool> loaded_during_run{false};
  std::atomic<int> freed{0};
  EngineState state([&](const fs::path& folder) -> quorvel::Result<std::unique_ptr<NeuralPiiEngine>, Pass2Error> {
    if (!run_finished) loaded_during_run = true;
    return std::make_unique<FakeEngine>(folder, &freed);
  });
  std::thread loader;
  {
    auto run = state.lock();
    ASSERT_TRUE(run.has_value());
    loader = std::thread([&] { (void)state.ensure_loaded("/models/a"); });
    // Gives the other thread time to reach the lock. If it starts later than that, the test still
    // passes, only without any contention.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set while the guard is still held; a loader that waited for the lock therefore reads true.
    run_finished = true;
  }
  loader.join();
  EXPECT_FALSE(loaded_during_run);
  EXPECT_TRUE(state.is_loaded());
}

}  // namespace

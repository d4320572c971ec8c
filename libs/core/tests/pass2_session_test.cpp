/*
 * Covers how the ONNX Runtime library is located and loaded, how its environment is shared, and
 * how the session mutex behaves after an exception. The loader takes a list of paths, goes through
 * them in order and reports either a usable API or one error text.
 */
#include "pass2/ort_session.hpp"

#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvel::core::pass2 {
namespace {

using ::testing::HasSubstr;

TEST(OrtLibrary, AMissingLibraryIsAClearErrorNamingWhereItLooked) {
  const std::vector<std::filesystem::path> nowhere = {"/nonexistent/lib/libonnxruntime.so.1",
                                                      "/nonexistent/onnxruntime/libonnxruntime.so.1"};
  auto api = load_ort_library(nowhere);
  ASSERT_FALSE(api);
  EXPECT_THAT(api.error(), HasSubstr("cannot load the ONNX Runtime library libonnxruntime.so.1"));
  // The paths are listed in the order given, joined by a comma and a blank.
  EXPECT_THAT(api.error(), HasSubstr("/nonexistent/lib/libonnxruntime.so.1, /nonexistent/onnxruntime/"));
}

// RTLD_NOLOAD only yields a handle when the library is already in the process, so the probe itself
// loads nothing. A successful probe still adds a reference, which dlclose gives back; otherwise
// the check would keep the library resident.
bool is_loaded(const std::filesystem::path& library) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(OrtLibrary, ARejectedLibraryIsClosedAndTheNextCandidateTried) {
  const std::filesystem::path stale = QUORVEL_TEST_STALE_ORT;
  const std::filesystem::path missing = "/nonexistent/lib/libonnxruntime.so.1";

  // With a path that does not exist on each side, the version complaint must survive a later
  // candidate that fails for another reason.
  auto only_stale = load_ort_library(std::vector{missing, stale, missing});
  ASSERT_FALSE(only_stale);
  EXPECT_THAT(only_stale.error(), HasSubstr("the library " + stale.string() + " (version 0.0.1) does not offer API version"));
  EXPECT_FALSE(is_loaded(stale));

  // The working library after the stale one is found.
  const auto usable = ort_library_candidates();
  // Stale goes first, so success proves that the search went on after rejecting it.
  std::vector<std::filesystem::path> candidates{stale};
  candidates.insert(candidates.end(), usable.begin(), usable.end());
  auto api = load_ort_library(candidates);
  ASSERT_TRUE(api) << api.error();
  EXPECT_NE(*api, nullptr);
  EXPECT_FALSE(is_loaded(stale));
}

TEST(OrtLibrary, TheBundleLayoutComesBeforeTheDevelopmentCopy) {
  auto candidates = ort_library_candidates();
  // A fatal check, because the next lines index the first two entries.
  ASSERT_GE(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].parent_path().filename(), "lib");
  EXPECT_EQ(candidates[1].parent_path().filename(), "onnxruntime");
}

TEST(OrtEnvironment, CreatedOnceAndShared) {
  auto first = shared_ort_env();
  ASSERT_TRUE(first) << first.error();
  auto second = shared_ort_env();
  ASSERT_TRUE(second);
  EXPECT_EQ(first->get(), second->get());
}

TEST(PoisoningMutex, AHolderLeavingByAnExceptionPoisonsItForGood) {
  PoisoningMutex mutex;
  {
    // Leaving this block normally releases the lock without poisoning, which the check after it
    // confirms.
    auto guard = mutex.lock();
    ASSERT_TRUE(guard);
  }
  EXPECT_FALSE(mutex.poisoned());
  try {
    auto guard = mutex.lock();
    // Unwinding destroys the guard while the exception is in flight, and that is what poisons the
    // mutex.
    throw std::runtime_error("decoding failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(mutex.poisoned());
  // Asking twice shows that a refused lock does not clear the poisoned state.
  for (int i = 0; i < 2; ++i) {
    auto again = mutex.lock();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "ONNX Runtime error: session mutex poisoned");
  }
}

}  // namespace
}  // namespace quorvel::core::pass2

// ONNX Runtime 1.29 itself leaks 14 bytes for every environment it makes
// (a bare CreateEnv + ReleaseEnv shows it). Only allocations made inside the
// runtime's own library are let through; ours are still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libonnxruntime.so\n"; }

// A command layer in one process: AppState over a fresh data folder, the
// fake host and the runtime, with a call() that waits for the answer.
#pragma once

#include "fake_host.hpp"

#include <quorvel/app/app_state.hpp>
#include <quorvel/app/commands.hpp>
#include <quorvel/app/input_paths.hpp>
#include <quorvel/base/json.hpp>
#include <quorvel/testsupport/files.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel::app::testing {

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

class CommandTest : public ::testing::Test {
 protected:
  CommandTest();
  ~CommandTest() override;

  // The state is built on first use so a test can change settings or the
  // engine holder before that.
  AppState& state();
  CommandRuntime& runtime();

  // Runs a command and waits for its answer.
  CommandResult call(std::string_view name, std::string_view args_json = "{}");
  // The successful result as JSON; fails the test on an error.
  Json ok(std::string_view name, std::string_view args_json = "{}");
  // The error text; fails the test on success.
  std::string error(std::string_view name, std::string_view args_json = "{}");

  // Scrubs a text and returns the response.
  Json scrub(std::string_view text);

  // Names of the "scrub-progress" stages recorded so far, in order.
  std::vector<std::string> progress_stages() const;

  TempDir data_;
  FakeHost host_;
  AppSettings settings_;                     // the settings the state starts with
  std::shared_ptr<EngineState> engine_;      // null: a real holder

 private:
  std::unique_ptr<AppState> state_;
  std::unique_ptr<CommandRuntime> runtime_;
};

}  // namespace quorvel::app::testing

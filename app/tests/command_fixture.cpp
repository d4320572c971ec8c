/*
 * Turns the runtime's callback answers into plain return values for tests. The other helpers build
 * on call(): ok() and error() add the expected outcome, and scrub() goes through ok(). State and
 * runtime are created on first use, the runtime on top of the state.
 */
#include "command_fixture.hpp"

#include <future>

namespace quorvel::app::testing {

CommandTest::CommandTest() = default;

CommandTest::~CommandTest() {
  // The runtime was built on references to the state and host_, so it goes before the state.
  runtime_.reset();
  state_.reset();
}

AppState& CommandTest::state() {
  if (!state_) {
    static const auto registry = std::make_shared<const packs::PackRegistry>(packs::PackRegistry::builtin());
    // settings_ and engine_ are read here once; assigning them later does not reach the state.
    state_ = std::make_unique<AppState>(settings_, registry, engine_);
    state_->data_dir = data_.path();
  }
  return *state_;
}

CommandRuntime& CommandTest::runtime() {
  if (!runtime_) runtime_ = std::make_unique<CommandRuntime>(state(), host_);
  return *runtime_;
}

CommandResult CommandTest::call(std::string_view name, std::string_view args_json) {
  std::promise<CommandResult> answer;
  auto done = answer.get_future();
  bool handled = runtime().handle(name, args_json, [&answer](CommandResult r) { answer.set_value(std::move(r)); });
  // An unhandled name never runs the callback, so waiting on the future would block forever.
  if (!handled) return {false, command_not_found_text(name)};
  return done.get();
}

Json CommandTest::ok(std::string_view name, std::string_view args_json) {
  CommandResult r = call(name, args_json);
  EXPECT_TRUE(r.ok) << name << ": " << r.body;
  // EXPECT_TRUE does not stop the test, so an error text must not reach the JSON parser; the
  // caller gets a null value.
  if (!r.ok) return Json();
  return Json::parse(r.body);
}

std::string CommandTest::error(std::string_view name, std::string_view args_json) {
  CommandResult r = call(name, args_json);
  EXPECT_FALSE(r.ok) << name << " succeeded: " << r.body.substr(0, 200);
  return r.ok ? std::string() : r.body;
}

Json CommandTest::scrub(std::string_view text) {
  Json args = {{"req", {{"text", std::string(text)}}}};
  return ok("scrub_text", dump_json(args));
}

std::vector<std::string> CommandTest::progress_stages() const {
  std::vector<std::string> stages;
  for (const FakeHost::Event& e : host_.events()) {
    if (e.name == "scrub-progress") stages.push_back(Json::parse(e.payload)["stage"].get<std::string>());
  }
  return stages;
}

}  // namespace quorvel::app::testing

// ONNX Runtime as the engines use it: the library loaded at run time, the
// one environment of the process, session options from Pass2Config,
// sessions, and owners for every Ort* handle.
//
//   auto env = shared_ort_env();                  // std::expected<SharedOrtEnv, std::string>
//   auto session = build_onnx_session(*env, model_path, config);
//   std::vector<InputTensor> inputs = {int64_input("input_ids", ids, {1, n}), ...};
//   auto output = run_first_output(*session, inputs);   // std::expected<FloatOutput, Pass2Error>
//
// The library is never linked: `shared_ort_env` dlopens libonnxruntime.so.1
// from the bundle layout (a lib/ or onnxruntime/ folder beside the
// executable's folder; development builds also try the build's own copy),
// so a missing library fails the engine load while the rule pass works on.
// The first outcome, the environment or the failure text, is kept for the
// life of the process and never retried.
#pragma once

#include <expected>
#include <quorvel/core/pass2/engine.hpp>
#include <quorvel/core/types.hpp>

#include <onnxruntime_c_api.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace quorvel::core::pass2 {

// The API table of the loaded library. Valid once shared_ort_env succeeded.
const OrtApi& ort_api();

// Loads the library from the first candidate that opens and offers this
// build's API version, trying every candidate in order and closing those it
// rejects. The failure names each library rejected and why, or, when none
// opened, every path tried.
std::expected<const OrtApi*, std::string> load_ort_library(std::span<const std::filesystem::path> candidates);
// Where this process looks for libonnxruntime.so.1, in order.
std::vector<std::filesystem::path> ort_library_candidates();

template <typename T>
struct OrtReleaser;
#define QUORVEL_ORT_RELEASER(Type)                                   \
  template <>                                                        \
  struct OrtReleaser<Ort##Type> {                                    \
    void operator()(Ort##Type* p) const noexcept { ort_api().Release##Type(p); } \
  };
QUORVEL_ORT_RELEASER(Env)
QUORVEL_ORT_RELEASER(SessionOptions)
QUORVEL_ORT_RELEASER(Session)
QUORVEL_ORT_RELEASER(Value)
QUORVEL_ORT_RELEASER(MemoryInfo)
QUORVEL_ORT_RELEASER(TensorTypeAndShapeInfo)
QUORVEL_ORT_RELEASER(Status)
#undef QUORVEL_ORT_RELEASER

template <typename T>
using OrtOwner = std::unique_ptr<T, OrtReleaser<T>>;

// The process-wide environment; every session builder and engine holds a share.
class OrtEnvironment {
 public:
  explicit OrtEnvironment(OrtOwner<OrtEnv> env) : env_(std::move(env)) {}
  OrtEnv* get() const noexcept { return env_.get(); }

 private:
  OrtOwner<OrtEnv> env_;
};
using SharedOrtEnv = std::shared_ptr<const OrtEnvironment>;

std::expected<SharedOrtEnv, std::string> shared_ort_env();

// Session options bound to the environment the session will be made in.
struct SessionOptions {
  SharedOrtEnv env;
  OrtOwner<OrtSessionOptions> options;
};

// An inference session; keeps its environment alive.
struct OrtSessionHandle {
  SharedOrtEnv env;
  OrtOwner<OrtSession> session;
  std::string first_output_name;
};

std::expected<SessionOptions, Pass2Error> base_session_builder(const SharedOrtEnv& env, const Pass2Config& config);
std::expected<OrtSessionHandle, Pass2Error> build_onnx_session(const SharedOrtEnv& env,
                                                               const std::filesystem::path& model,
                                                               const Pass2Config& config);

// One named input; `data` is borrowed and must outlive the run.
struct InputTensor {
  const char* name;
  void* data;
  std::size_t bytes;
  std::vector<std::int64_t> shape;
  ONNXTensorElementDataType type;
};
InputTensor int64_input(const char* name, std::vector<std::int64_t>& values, std::vector<std::int64_t> shape);
InputTensor bool_input(const char* name, std::vector<std::uint8_t>& values, std::vector<std::int64_t> shape);

// The session's first output as 32-bit floats.
struct FloatOutput {
  OrtOwner<OrtValue> value;
  std::vector<std::int64_t> shape;
  const float* data = nullptr;
  std::size_t count = 0;
};

// Builds the tensors (before any lock is taken) ...
struct PreparedInputs {
  std::vector<const char*> names;
  std::vector<OrtOwner<OrtValue>> values;
};
std::expected<PreparedInputs, Pass2Error> prepare_inputs(std::span<const InputTensor> inputs);
// ... and runs them, asking for the first output only.
std::expected<FloatOutput, Pass2Error> run_first_output(const OrtSessionHandle& session, const PreparedInputs& inputs);

// "[1, 12, 9]"
std::string shape_text(std::span<const std::int64_t> shape);

// A mutex that stays poisoned once a holder left by an exception, so a
// session whose run ended abnormally is not used again.
class PoisoningMutex {
 public:
  class Guard {
   public:
    explicit Guard(PoisoningMutex& m);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    PoisoningMutex& mutex_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  // The guard, or the "session mutex poisoned" error.
  std::expected<std::unique_ptr<Guard>, Pass2Error> lock();
  bool poisoned() const noexcept;

 private:
  mutable std::mutex mutex_;
  bool poisoned_ = false;
};

}  // namespace quorvel::core::pass2

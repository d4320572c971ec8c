/*
 * Loads the ONNX Runtime library at run time and wraps its C API for the engines. shared_ort_env
 * has to succeed first: it loads the library, sets the API table that the other functions reach
 * through ort_api, and creates the process's one environment. build_onnx_session then makes a
 * session, prepare_inputs wraps the caller's buffers as tensors, and run_first_output runs the
 * model and returns its first output. Runtime objects go into owners as soon as they are created,
 * so early returns release them. PoisoningMutex lets callers take turns on a session and refuses
 * further use after an exception.
 */
#include "pass2/ort_session.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <exception>
#include <system_error>

namespace quorvel::core::pass2 {
namespace {

constexpr const char* kLibraryName = "libonnxruntime.so.1";

const OrtApi* g_api = nullptr;  // set once, inside the environment's once-only initialisation

// The application's diagnostic log. It has no sink: the runtime's messages,
// which may quote model or file details, reach no file, console or user.
void diagnostic_log(OrtLoggingLevel /*severity*/, const char* /*category*/, const char* /*message*/) noexcept {}

void ORT_API_CALL forward_ort_log(void* /*param*/, OrtLoggingLevel severity, const char* category,
                                  const char* /*logid*/, const char* /*code_location*/, const char* message) {
  diagnostic_log(severity, category, message);
}

// The message of a failed call, with the status released.
std::string take_message(OrtStatus* status) {
  // The text belongs to the status, so it is copied into the returned string before the owner
  // releases the status.
  OrtOwner<OrtStatus> owned(status);
  const char* message = ort_api().GetErrorMessage(status);
  return message ? std::string(message) : std::string("unknown error");
}

// For failures that do not matter: the status is still the caller's to release, or it would leak.
void discard(OrtStatus* status) { OrtOwner<OrtStatus> owned(status); }

std::unexpected<Pass2Error> ort_failure(OrtStatus* status) {
  return std::unexpected(Pass2Error::onnx_runtime(take_message(status)));
}

// Empty when the link cannot be read, in which case ort_library_candidates adds no paths next to
// the program.
std::filesystem::path executable_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

// Either env is set, or it is null and failure holds the reason.
struct EnvOutcome {
  SharedOrtEnv env;
  std::string failure;
};

EnvOutcome create_environment() {
  const auto candidates = ort_library_candidates();
  auto api = load_ort_library(candidates);
  if (!api) return {nullptr, api.error()};
  // Set before the environment is created, because take_message below already goes through
  // ort_api().
  g_api = *api;
  OrtEnv* env = nullptr;
  if (OrtStatus* status = g_api->CreateEnvWithCustomLogger(forward_ort_log, nullptr, ORT_LOGGING_LEVEL_VERBOSE,
                                                            "quorvel", &env))
    return {nullptr, take_message(status)};
  return {std::make_shared<const OrtEnvironment>(OrtOwner<OrtEnv>(env)), {}};
}

}  // namespace

// Dereferences the pointer unchecked, so call it only after shared_ort_env() has returned an
// environment.
const OrtApi& ort_api() { return *g_api; }

std::vector<std::filesystem::path> ort_library_candidates() {
  std::vector<std::filesystem::path> paths;
  const auto dir = executable_dir();
  if (!dir.empty()) {
    // Both paths start from the parent of the program's folder: for /opt/app/bin/tool they are in
    // /opt/app/lib and /opt/app/onnxruntime.
    paths.push_back(dir.parent_path() / "lib" / kLibraryName);
    paths.push_back(dir.parent_path() / "onnxruntime" / kLibraryName);
  }
#if defined(QUORVEL_DEV_BUILD) && defined(QUORVEL_ORT_LIBRARY)
  paths.emplace_back(QUORVEL_ORT_LIBRARY);
#endif
  return paths;
}

// Takes the first candidate that opens and offers the API version this program was built with. A
// library that fails either test does not end the search.
std::expected<const OrtApi*, std::string> load_ort_library(std::span<const std::filesystem::path> candidates) {
  std::string tried;
  std::string rejected;  // why libraries that opened were not used
  for (const auto& path : candidates) {
    if (!tried.empty()) tried += ", ";
    tried += path.string();
    // The accepted library is never closed: sessions and the environment
    // live until the process ends. A rejected one is closed at once.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    using GetApiBase = const OrtApiBase* (*)();
    auto get_base = reinterpret_cast<GetApiBase>(dlsym(handle, "OrtGetApiBase"));
    const OrtApiBase* base = get_base ? get_base() : nullptr;
    // GetApi returns null when the library is too old for the requested version.
    const OrtApi* api = base ? base->GetApi(ORT_API_VERSION) : nullptr;
    if (api) return api;
    // Copied into a string, since the text lives inside the library that is closed a few lines
    // below.
    const std::string version = base && base->GetVersionString ? base->GetVersionString() : "unknown";
    if (!rejected.empty()) rejected += "; ";
    rejected += "the library " + path.string() + " (version " + version + ") does not offer API version " +
                std::to_string(ORT_API_VERSION);
    dlclose(handle);
  }
  // A library that opened but did not fit says more than a list of paths, so it takes precedence
  // in the error.
  if (!rejected.empty()) return std::unexpected(rejected);
  return std::unexpected(std::string("cannot load the ONNX Runtime library ") + kLibraryName +
                         " (looked in: " + (tried.empty() ? std::string("nowhere") : tried) + ")");
}

std::expected<SharedOrtEnv, std::string> shared_ort_env() {
  // A static local is initialised once, even when several threads arrive together. A failure is
  // kept as well: later calls return the same message and do not try to load again.
  static const EnvOutcome outcome = create_environment();
  if (!outcome.env) return std::unexpected(outcome.failure);
  return outcome.env;
}

std::expected<SessionOptions, Pass2Error> base_session_builder(const SharedOrtEnv& env, const Pass2Config& config) {
  const OrtApi& api = ort_api();
  OrtSessionOptions* raw = nullptr;
  if (OrtStatus* s = api.CreateSessionOptions(&raw)) return ort_failure(s);
  // From here on built owns the options, so each failing return below frees them. It also carries
  // the shared environment along.
  SessionOptions built{env, OrtOwner<OrtSessionOptions>(raw)};
  OrtSessionOptions* o = built.options.get();

  // Not every build knows every policy; the session works without one.
  if (OrtStatus* s = api.SessionOptionsSetEpSelectionPolicy(o, OrtExecutionProviderDevicePolicy_MAX_EFFICIENCY))
    discard(s);
  // Level 3 is ORT_ENABLE_LAYOUT, deliberately not ORT_ENABLE_ALL (99).
  if (OrtStatus* s = api.SetSessionGraphOptimizationLevel(o, config.full_optimization ? ORT_ENABLE_LAYOUT
                                                                                        : ORT_ENABLE_BASIC))
    return ort_failure(s);
  // The key is phrased as a negative, so the flag is turned round: prepacking on gives "0".
  if (OrtStatus* s = api.AddSessionConfigEntry(o, "session.disable_prepacking", config.prepacking ? "0" : "1"))
    return ort_failure(s);
  if (OrtStatus* s = config.memory_pattern ? api.EnableMemPattern(o) : api.DisableMemPattern(o))
    return ort_failure(s);
  if (OrtStatus* s = api.AddSessionConfigEntry(o, "session.enable_cpu_mem_arena", config.cpu_mem_arena ? "1" : "0"))
    return ort_failure(s);
  // Limited before the cast, so a huge setting cannot overflow int: 5000 becomes 1024. Zero leaves
  // the choice to ONNX Runtime.
  const int threads = config.intra_threads > 1024 ? 1024 : static_cast<int>(config.intra_threads);
  if (OrtStatus* s = api.SetIntraOpNumThreads(o, threads)) return ort_failure(s);
  return built;
}

namespace {

// The CPU provider is built in; registering it means turning its arena off.
OrtStatus* append_cpu_provider(OrtSessionOptions* options) { return ort_api().DisableCpuMemArena(options); }

std::expected<OrtSessionHandle, Pass2Error> create_session(const SharedOrtEnv& env, const std::filesystem::path& model,
                                                           const OrtSessionOptions* options) {
  const OrtApi& api = ort_api();
  OrtSession* raw = nullptr;
  if (OrtStatus* s = api.CreateSession(env->get(), model.c_str(), options, &raw)) return ort_failure(s);
  // The handle takes over the session at once; raw stays in use below only as a plain pointer. The
  // handle shares the environment too, which must outlive the session.
  OrtSessionHandle handle{env, OrtOwner<OrtSession>(raw), {}};

  OrtAllocator* allocator = nullptr;
  if (OrtStatus* s = api.GetAllocatorWithDefaultOptions(&allocator)) return ort_failure(s);
  std::size_t outputs = 0;
  if (OrtStatus* s = api.SessionGetOutputCount(raw, &outputs)) return ort_failure(s);
  if (outputs == 0) return std::unexpected(Pass2Error::onnx_runtime("the model has no outputs"));
  char* name = nullptr;
  // The name is allocated by the runtime. It is copied into the handle, so that runs need not ask
  // for it again, and then given back to the same allocator.
  if (OrtStatus* s = api.SessionGetOutputName(raw, 0, allocator, &name)) return ort_failure(s);
  handle.first_output_name = name;
  if (OrtStatus* s = api.AllocatorFree(allocator, name)) discard(s);
  return handle;
}

}  // namespace

// Makes up to two attempts. With use_coreml set, a failure at any step of the first one falls
// through to the plain CPU session, whose error is the only one a caller can see.
std::expected<OrtSessionHandle, Pass2Error> build_onnx_session(const SharedOrtEnv& env,
                                                               const std::filesystem::path& model,
                                                               const Pass2Config& config) {
  const OrtApi& api = ort_api();
  if (config.use_coreml) {
    // One attempt with CoreML first; whatever fails here is not reported.
    if (auto options = base_session_builder(env, config)) {
      OrtSessionOptions* o = options->options.get();
      // Providers are preferred in the order they are appended, so CoreML has to come before the
      // CPU.
      OrtStatus* s = api.SessionOptionsAppendExecutionProvider(o, "CoreMLExecutionProvider", nullptr, nullptr, 0);
      if (!s) s = append_cpu_provider(o);
      if (s) {
        discard(s);
      } else if (auto session = create_session(env, model, o)) {
        return session;
      }
    }
  }
  // Built afresh, because the options of the first attempt may already have CoreML appended.
  auto options = base_session_builder(env, config);
  if (!options) return std::unexpected(options.error());
  if (OrtStatus* s = append_cpu_provider(options->options.get())) return ort_failure(s);
  return create_session(env, model, options->options.get());
}

// Describes the buffer without copying it: five values are 40 bytes. The vector must not be
// resized or destroyed until the run has finished.
InputTensor int64_input(const char* name, std::vector<std::int64_t>& values, std::vector<std::int64_t> shape) {
  return {name, values.data(), values.size() * sizeof(std::int64_t), std::move(shape),
          ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64};
}

// Bytes stand in for booleans because std::vector<bool> packs bits and has no plain array to point
// at. The buffer is borrowed as in int64_input.
InputTensor bool_input(const char* name, std::vector<std::uint8_t>& values, std::vector<std::int64_t> shape) {
  static_assert(sizeof(bool) == sizeof(std::uint8_t));
  return {name, values.data(), values.size(), std::move(shape), ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL};
}

// The tensors refer to the callers' buffers and the names are bare pointers, so both must outlive
// the returned PreparedInputs. If one tensor fails, those made before it are released.
std::expected<PreparedInputs, Pass2Error> prepare_inputs(std::span<const InputTensor> inputs) {
  const OrtApi& api = ort_api();
  OrtMemoryInfo* raw_info = nullptr;
  if (OrtStatus* s = api.CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &raw_info)) return ort_failure(s);
  OrtOwner<OrtMemoryInfo> info(raw_info);

  PreparedInputs prepared;
  for (const InputTensor& input : inputs) {
    OrtValue* value = nullptr;
    if (OrtStatus* s = api.CreateTensorWithDataAsOrtValue(info.get(), input.data, input.bytes, input.shape.data(),
                                                          input.shape.size(), input.type, &value))
      return ort_failure(s);
    // Names and values grow together: entry i of one belongs to entry i of the other when the
    // model is run.
    prepared.names.push_back(input.name);
    prepared.values.emplace_back(value);
  }
  return prepared;
}

// Takes no lock itself; run_encoded holds the session's mutex around this call.
std::expected<FloatOutput, Pass2Error> run_first_output(const OrtSessionHandle& session, const PreparedInputs& inputs) {
  const OrtApi& api = ort_api();
  std::vector<const OrtValue*> values;
  for (const auto& v : inputs.values) values.push_back(v.get());
  const char* output_name = session.first_output_name.c_str();
  // Passing null asks the runtime to allocate the output tensor.
  OrtValue* raw_output = nullptr;
  if (OrtStatus* s = api.Run(session.session.get(), nullptr, inputs.names.data(), values.data(), values.size(),
                             &output_name, 1, &raw_output))
    return ort_failure(s);
  FloatOutput out;
  // Owned before the checks below, which may return early. data later points into this tensor, so
  // it is valid only as long as the FloatOutput keeps it.
  out.value.reset(raw_output);

  OrtTensorTypeAndShapeInfo* raw_shape = nullptr;
  if (OrtStatus* s = api.GetTensorTypeAndShape(raw_output, &raw_shape)) return ort_failure(s);
  OrtOwner<OrtTensorTypeAndShapeInfo> shape(raw_shape);
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  if (OrtStatus* s = api.GetTensorElementType(raw_shape, &type)) return ort_failure(s);
  // Checked before the data is touched, since other element types, such as 16-bit floats, would be
  // misread through a float pointer.
  if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
    return std::unexpected(Pass2Error::onnx_runtime("output " + session.first_output_name +
                                                    " is not a tensor of 32-bit floats (element type " +
                                                    std::to_string(static_cast<int>(type)) + ")"));
  std::size_t rank = 0;
  if (OrtStatus* s = api.GetDimensionsCount(raw_shape, &rank)) return ort_failure(s);
  out.shape.resize(rank);
  // A scalar has rank 0: its shape stays empty, while its element count is 1.
  if (rank > 0) {
    if (OrtStatus* s = api.GetDimensions(raw_shape, out.shape.data(), rank)) return ort_failure(s);
  }
  // The product of the dimensions: a shape of 1, 5, 9 gives 45.
  if (OrtStatus* s = api.GetTensorShapeElementCount(raw_shape, &out.count)) return ort_failure(s);
  void* data = nullptr;
  // An output without elements leaves data null, so callers have to look at count before reading.
  if (out.count > 0) {
    if (OrtStatus* s = api.GetTensorMutableData(raw_output, &data)) return ort_failure(s);
  }
  out.data = static_cast<const float*>(data);
  return out;
}

// For error messages: 1, 5, 9 becomes "[1, 5, 9]", and an empty shape becomes "[]".
std::string shape_text(std::span<const std::int64_t> shape) {
  std::string text = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(shape[i]);
  }
  return text + "]";
}

// Locks on construction and notes how many exceptions are in flight at that moment.
PoisoningMutex::Guard::Guard(PoisoningMutex& m)
    : mutex_(m), lock_(m.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}

PoisoningMutex::Guard::~Guard() {
  // Only an exception that began after the lock was taken counts. A guard used during the
  // unwinding of an older one starts at 1 and ends at 1, so it does not poison. The flag is set
  // while the mutex is still held, because lock_ is released after this body.
  if (std::uncaught_exceptions() > exceptions_at_entry_) mutex_.poisoned_ = true;
}

// Waits for the mutex first and reads the flag under it. On a poisoned mutex the guard is
// destroyed on return, which unlocks it again, and each later call fails in the same way.
std::expected<std::unique_ptr<PoisoningMutex::Guard>, Pass2Error> PoisoningMutex::lock() {
  auto guard = std::make_unique<Guard>(*this);
  if (poisoned_) return std::unexpected(Pass2Error::onnx_runtime("session mutex poisoned"));
  return guard;
}

bool PoisoningMutex::poisoned() const noexcept {
  // Takes the same mutex, so it waits for a run in progress and must not be called by a thread
  // that holds a guard.
  std::lock_guard lock(mutex_);
  return poisoned_;
}

}  // namespace quorvel::core::pass2

// A small writer of ONNX model files: the protocol-buffer wire format for the
// few messages a graph needs (ModelProto, GraphProto, NodeProto,
// AttributeProto, TensorProto, ValueInfoProto), with the field numbers of
// onnx.proto3. Messages are built bottom-up as byte strings.
//
//   onnx::Graph g("bert");
//   g.input_int64("input_ids", {"batch", "seq"});
//   g.initializer_external("w", {768, 768}, "hub/model.safetensors", offset, length);
//   g.node("Gemm", {"x", "w", "b"}, {"y"}, {onnx::attr_int("transB", 1)});
//   std::string bytes = onnx::model_bytes(g, 17, "quorvel-modelprep");
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::modelprep::onnx {

// --- wire format -------------------------------------------------------------

class Message {
 public:
  void varint_field(int field, std::uint64_t value);
  void sint_field(int field, std::int64_t value) { varint_field(field, static_cast<std::uint64_t>(value)); }
  void bytes_field(int field, std::string_view bytes);
  void message_field(int field, const Message& inner) { bytes_field(field, inner.bytes_); }
  void float_field(int field, float value);
  [[nodiscard]] const std::string& bytes() const noexcept { return bytes_; }

 private:
  void varint(std::uint64_t value);
  std::string bytes_;
};

// --- ONNX pieces ---------------------------------------------------------------

enum class ElemType : int { Float = 1, Int64 = 7 };

struct Attribute {
  Message message;
};
Attribute attr_int(std::string_view name, std::int64_t value);
Attribute attr_float(std::string_view name, float value);
Attribute attr_ints(std::string_view name, std::initializer_list<std::int64_t> values);

class Graph {
 public:
  explicit Graph(std::string_view name);

  // Graph inputs and outputs; a dimension is a number or a symbolic name.
  struct Dim {
    Dim(std::int64_t v) : value(v) {}            // NOLINT: a number is a dimension
    Dim(const char* p) : param(p) {}             // NOLINT: so is a name
    std::int64_t value = -1;
    std::string param;
  };
  void input(std::string_view name, ElemType type, std::initializer_list<Dim> dims);
  void output(std::string_view name, ElemType type, std::initializer_list<Dim> dims);

  // A weight stored in another file (ONNX external data).
  void initializer_external(std::string_view name, const std::vector<std::int64_t>& dims, std::string_view location,
                            std::uint64_t offset, std::uint64_t length);
  // Small constants stored in the model file.
  void initializer_floats(std::string_view name, const std::vector<std::int64_t>& dims,
                          const std::vector<float>& values);
  void initializer_int64s(std::string_view name, const std::vector<std::int64_t>& dims,
                          const std::vector<std::int64_t>& values);

  void node(std::string_view op, std::initializer_list<std::string_view> inputs,
            std::initializer_list<std::string_view> outputs, std::initializer_list<Attribute> attributes = {});

  [[nodiscard]] Message message() const;

 private:
  std::string name_;
  std::vector<Message> nodes_;
  std::vector<Message> initializers_;
  std::vector<Message> inputs_;
  std::vector<Message> outputs_;
  int node_count_ = 0;
};

// The ModelProto bytes: IR version 8, the default domain at `opset`.
std::string model_bytes(const Graph& graph, std::int64_t opset, std::string_view producer);

}  // namespace quorvel::modelprep::onnx

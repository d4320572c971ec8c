/*
 * Builds the bytes of an ONNX model from the inside out: each nested piece is finished as its own
 * Message, and its bytes are then copied into the parent behind a length. Graph collects finished
 * nodes, initializers, inputs and outputs in separate lists; message() joins the lists and
 * model_bytes adds the versions around them. Names, shapes and data sizes are written as given, so
 * the caller must keep them consistent.
 */
#include "onnx_writer.hpp"

#include <bit>
#include <cstring>

namespace quorvel::modelprep::onnx {
namespace {

// Wire types.
constexpr int kVarint = 0;
constexpr int kFixed32 = 5;
constexpr int kLength = 2;

// onnx.proto3 field numbers.
namespace model_field {
constexpr int kIrVersion = 1, kProducerName = 2, kProducerVersion = 3, kGraph = 7, kOpsetImport = 8;
}
namespace opset_field {
constexpr int kDomain = 1, kVersion = 2;
}
namespace graph_field {
constexpr int kNode = 1, kName = 2, kInitializer = 5, kInput = 11, kOutput = 12;
}
namespace node_field {
constexpr int kInput = 1, kOutput = 2, kName = 3, kOpType = 4, kAttribute = 5;
}
namespace attribute_field {
constexpr int kName = 1, kF = 2, kI = 3, kInts = 8, kType = 20;
constexpr int kFloat = 1, kInt = 2, kIntsType = 7;  // AttributeType
}  // namespace attribute_field
namespace tensor_field {
constexpr int kDims = 1, kDataType = 2, kName = 8, kRawData = 9, kExternalData = 13, kDataLocation = 14;
constexpr int kExternal = 1;  // DataLocation
}  // namespace tensor_field
namespace entry_field {
constexpr int kKey = 1, kValue = 2;
}
namespace value_info_field {
constexpr int kName = 1, kType = 2;
}
namespace type_field {
constexpr int kTensorType = 1;      // TypeProto
constexpr int kElemType = 1, kShape = 2;  // TypeProto.Tensor
constexpr int kDim = 1;              // TensorShapeProto
constexpr int kDimValue = 1, kDimParam = 2;  // Dimension
}  // namespace type_field

constexpr std::int64_t kIrVersion = 8;

Message string_entry(std::string_view key, std::string_view value) {
  Message m;
  m.bytes_field(entry_field::kKey, key);
  m.bytes_field(entry_field::kValue, value);
  return m;
}

// Each dimension becomes a field of its own, in order; with no dimensions none is written and the
// tensor is a scalar.
Message tensor_head(std::string_view name, ElemType type, const std::vector<std::int64_t>& dims) {
  Message t;
  for (std::int64_t d : dims) t.sint_field(tensor_field::kDims, d);
  t.varint_field(tensor_field::kDataType, static_cast<std::uint64_t>(type));
  t.bytes_field(tensor_field::kName, name);
  return t;
}

template <typename T>
std::string little_endian_bytes(const std::vector<T>& values) {
  // The memcpy below keeps the host's byte order, so a big-endian build has to stop here.
  static_assert(std::endian::native == std::endian::little, "ONNX raw data is little-endian");
  std::string raw(values.size() * sizeof(T), '\0');
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!values.empty()) std::memcpy(raw.data(), values.data(), raw.size());
  return raw;
}

Message value_info(std::string_view name, ElemType type, std::initializer_list<Graph::Dim> dims) {
  Message shape;
  for (const Graph::Dim& d : dims) {
    Message dim;
    // A Dim made from a number has an empty param, one made from a name leaves value at -1, so
    // param decides which of the two is written.
    if (d.param.empty()) {
      dim.sint_field(type_field::kDimValue, d.value);
    } else {
      dim.bytes_field(type_field::kDimParam, d.param);
    }
    shape.message_field(type_field::kDim, dim);
  }
  Message tensor;
  tensor.varint_field(type_field::kElemType, static_cast<std::uint64_t>(type));
  tensor.message_field(type_field::kShape, shape);
  Message type_proto;
  type_proto.message_field(type_field::kTensorType, tensor);
  Message info;
  info.bytes_field(value_info_field::kName, name);
  info.message_field(value_info_field::kType, type_proto);
  return info;
}

}  // namespace

// Seven bits per byte, lowest first, with the top bit set on every byte but the last: 300 gives
// hex AC 02. Zero still gives one byte, and a negative number cast by sint_field gives ten, as
// protobuf's int64 expects.
void Message::varint(std::uint64_t value) {
  while (value >= 0x80) {
    bytes_.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  bytes_.push_back(static_cast<char>(value));
}

// The key holds the field number above three bits of wire type: field 20 as a varint gives 160,
// itself written as hex A0 01. A zero value is written out too, so a zero in a repeated field such
// as the dimensions keeps its place.
void Message::varint_field(int field, std::uint64_t value) {
  varint((static_cast<std::uint64_t>(field) << 3) | kVarint);
  varint(value);
}

void Message::bytes_field(int field, std::string_view bytes) {
  varint((static_cast<std::uint64_t>(field) << 3) | kLength);
  varint(bytes.size());
  bytes_.append(bytes);
}

void Message::float_field(int field, float value) {
  varint((static_cast<std::uint64_t>(field) << 3) | kFixed32);
  const auto bits = std::bit_cast<std::uint32_t>(value);
  // Shifting the bits out lowest byte first gives little-endian order on any host: 1.0f is hex
  // 3F800000 and is written 00 00 80 3F.
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// The type written last tells a reader which value field counts, so it has to match the field set
// before it, here kInt for kI.
Attribute attr_int(std::string_view name, std::int64_t value) {
  Attribute a;
  a.message.bytes_field(attribute_field::kName, name);
  a.message.sint_field(attribute_field::kI, value);
  a.message.varint_field(attribute_field::kType, attribute_field::kInt);
  return a;
}

Attribute attr_float(std::string_view name, float value) {
  Attribute a;
  a.message.bytes_field(attribute_field::kName, name);
  a.message.float_field(attribute_field::kF, value);
  a.message.varint_field(attribute_field::kType, attribute_field::kFloat);
  return a;
}

Attribute attr_ints(std::string_view name, std::initializer_list<std::int64_t> values) {
  Attribute a;
  a.message.bytes_field(attribute_field::kName, name);
  for (std::int64_t v : values) a.message.sint_field(attribute_field::kInts, v);
  a.message.varint_field(attribute_field::kType, attribute_field::kIntsType);
  return a;
}

Graph::Graph(std::string_view name) : name_(name) {}

void Graph::input(std::string_view name, ElemType type, std::initializer_list<Dim> dims) {
  inputs_.push_back(value_info(name, type, dims));
}

void Graph::output(std::string_view name, ElemType type, std::initializer_list<Dim> dims) {
  outputs_.push_back(value_info(name, type, dims));
}

// Only the position of the data is recorded. The type is fixed to Float, so the bytes at offset
// must be 32-bit floats and length must be four times the product of dims: 768 by 768 gives
// 2359296.
void Graph::initializer_external(std::string_view name, const std::vector<std::int64_t>& dims,
                                 std::string_view location, std::uint64_t offset, std::uint64_t length) {
  Message t = tensor_head(name, ElemType::Float, dims);
  t.message_field(tensor_field::kExternalData, string_entry("location", location));
  t.message_field(tensor_field::kExternalData, string_entry("offset", std::to_string(offset)));
  t.message_field(tensor_field::kExternalData, string_entry("length", std::to_string(length)));
  t.varint_field(tensor_field::kDataLocation, tensor_field::kExternal);
  initializers_.push_back(std::move(t));
}

void Graph::initializer_floats(std::string_view name, const std::vector<std::int64_t>& dims,
                               const std::vector<float>& values) {
  Message t = tensor_head(name, ElemType::Float, dims);
  t.bytes_field(tensor_field::kRawData, little_endian_bytes(values));
  initializers_.push_back(std::move(t));
}

void Graph::initializer_int64s(std::string_view name, const std::vector<std::int64_t>& dims,
                               const std::vector<std::int64_t>& values) {
  Message t = tensor_head(name, ElemType::Int64, dims);
  t.bytes_field(tensor_field::kRawData, little_endian_bytes(values));
  initializers_.push_back(std::move(t));
}

// Nodes are written in call order, and ONNX wants them sorted so that a value is produced before
// it is used; add a node after those that feed it.
void Graph::node(std::string_view op, std::initializer_list<std::string_view> inputs,
                 std::initializer_list<std::string_view> outputs, std::initializer_list<Attribute> attributes) {
  Message n;
  for (std::string_view in : inputs) n.bytes_field(node_field::kInput, in);
  for (std::string_view out : outputs) n.bytes_field(node_field::kOutput, out);
  // One counter serves all operators, so names differ even between equal ones: MatMul then Add
  // gives MatMul_0 and Add_1.
  n.bytes_field(node_field::kName, std::string(op) + "_" + std::to_string(node_count_++));
  n.bytes_field(node_field::kOpType, op);
  for (const Attribute& a : attributes) n.message_field(node_field::kAttribute, a.message);
  nodes_.push_back(std::move(n));
}

Message Graph::message() const {
  Message g;
  for (const Message& n : nodes_) g.message_field(graph_field::kNode, n);
  g.bytes_field(graph_field::kName, name_);
  for (const Message& t : initializers_) g.message_field(graph_field::kInitializer, t);
  for (const Message& i : inputs_) g.message_field(graph_field::kInput, i);
  for (const Message& o : outputs_) g.message_field(graph_field::kOutput, o);
  return g;
}

// opset selects the operator definitions by which the nodes are read, so it has to fit the inputs
// and attributes passed to node().
std::string model_bytes(const Graph& graph, std::int64_t opset, std::string_view producer) {
  Message opset_id;
  opset_id.bytes_field(opset_field::kDomain, "");
  opset_id.sint_field(opset_field::kVersion, opset);
  Message m;
  m.sint_field(model_field::kIrVersion, kIrVersion);
  m.bytes_field(model_field::kProducerName, producer);
  m.bytes_field(model_field::kProducerVersion, "1");
  m.message_field(model_field::kGraph, graph.message());
  m.message_field(model_field::kOpsetImport, opset_id);
  return m.bytes();
}

}  // namespace quorvel::modelprep::onnx

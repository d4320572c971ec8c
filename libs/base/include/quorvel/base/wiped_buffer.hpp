// WipedBuffer: the one home of sensitive bytes (document bytes, vault texts,
// rendered pages). Its storage is zeroed with OPENSSL_cleanse before it is
// released: on destruction, on wipe(), and on every reallocation (the old
// block, capacity included). Unlike std::string it never keeps a copy in a
// small-string buffer or in a block it has grown out of.
//
//   WipedBuffer doc = WipedBuffer::from(bytes);
//   doc.append(more);
//   std::string_view v = doc.view();   // valid until the next change
//   doc.wipe();                        // zeroed, size 0, storage released
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorvel {

// Zeroes memory in a way the optimiser cannot remove.
void secure_zero(void* data, std::size_t size) noexcept;

class WipedBuffer {
 public:
  WipedBuffer() noexcept = default;
  explicit WipedBuffer(std::size_t size);  // `size` zero bytes
  static WipedBuffer from(std::string_view bytes);
  static WipedBuffer from(std::span<const std::uint8_t> bytes);

  WipedBuffer(const WipedBuffer& other);
  WipedBuffer& operator=(const WipedBuffer& other);
  WipedBuffer(WipedBuffer&& other) noexcept;
  WipedBuffer& operator=(WipedBuffer&& other) noexcept;
  ~WipedBuffer();

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

  [[nodiscard]] char* data() noexcept { return data_; }
  [[nodiscard]] const char* data() const noexcept { return data_; }
  [[nodiscard]] std::string_view view() const noexcept { return {data_ ? data_ : "", size_}; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept {
    return {reinterpret_cast<const std::uint8_t*>(data_), size_};
  }

  void reserve(std::size_t capacity);
  void resize(std::size_t size);  // new bytes are zero
  void append(std::string_view bytes);
  void push_back(char c);
  void assign(std::string_view bytes);
  // Zeroes the contents and the spare capacity; keeps the allocation.
  void clear() noexcept;
  // Zeroes everything and releases the storage.
  void wipe() noexcept;

  friend bool operator==(const WipedBuffer& a, const WipedBuffer& b) noexcept {
    return a.view() == b.view();
  }

 private:
  void grow_to(std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace quorvel

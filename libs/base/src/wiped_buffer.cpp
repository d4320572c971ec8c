/*
 * Holds bytes in a heap block that is zeroed before it is freed, so old content does not linger in
 * released memory. Growth, clearing and destruction all go through secure_zero, and the copying
 * calls reduce to clear and append. Each buffer owns its block alone: a copy gets its own, a move
 * hands the block over and leaves the source empty.
 */
#include "quorvel/base/wiped_buffer.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace quorvel {

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not read
// again.
void secure_zero(void* data, std::size_t size) noexcept {
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

WipedBuffer::WipedBuffer(std::size_t size) { resize(size); }

WipedBuffer WipedBuffer::from(std::string_view bytes) {
  WipedBuffer b;
  b.assign(bytes);
  return b;
}

WipedBuffer WipedBuffer::from(std::span<const std::uint8_t> bytes) {
  return from(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

WipedBuffer::WipedBuffer(const WipedBuffer& other) { assign(other.view()); }

WipedBuffer& WipedBuffer::operator=(const WipedBuffer& other) {
  // Without this check assign() would clear the source before copying from it.
  if (this != &other) assign(other.view());
  return *this;
}

WipedBuffer::WipedBuffer(WipedBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  // The source must let go of the block, or both destructors would free it.
  other.data_ = nullptr;
  other.size_ = 0;
  other.capacity_ = 0;
}

WipedBuffer& WipedBuffer::operator=(WipedBuffer&& other) noexcept {
  if (this != &other) {
    // The old block has to be wiped and freed before its pointer is overwritten.
    wipe();
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  return *this;
}

WipedBuffer::~WipedBuffer() { wipe(); }

// Needs capacity >= size_. If the allocation throws, nothing has changed yet; only after the copy
// is the old block wiped, over its full capacity, and freed.
void WipedBuffer::grow_to(std::size_t capacity) {
  char* fresh = static_cast<char*>(::operator new(capacity));
  std::memset(fresh, 0, capacity);
  if (size_ > 0) std::memcpy(fresh, data_, size_);
  if (data_ != nullptr) {
    secure_zero(data_, capacity_);
    ::operator delete(data_);
  }
  data_ = fresh;
  capacity_ = capacity;
}

void WipedBuffer::reserve(std::size_t capacity) {
  if (capacity > capacity_) grow_to(capacity);
}

void WipedBuffer::resize(std::size_t size) {
  // Doubling keeps repeated growth cheap: from 16 bytes, a request for 17 gives 32 and one for 100
  // gives 100.
  if (size > capacity_) grow_to(std::max(size, capacity_ * 2));
  if (size > size_) {
    std::memset(data_ + size_, 0, size - size_);
  } else if (size < size_) {
    // Shrinking keeps the block, so the dropped tail is wiped at once.
    secure_zero(data_ + size, size_ - size);
  }
  size_ = size;
}

void WipedBuffer::append(std::string_view bytes) {
  // Also keeps memcpy from being called with the null pointers of an empty view or buffer.
  if (bytes.empty()) return;
  const std::size_t needed = size_ + bytes.size();
  if (needed > capacity_) grow_to(std::max(needed, capacity_ * 2));
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ = needed;
}

void WipedBuffer::push_back(char c) { append(std::string_view(&c, 1)); }

void WipedBuffer::assign(std::string_view bytes) {
  clear();
  append(bytes);
}

void WipedBuffer::clear() noexcept {
  // Covers the whole capacity and keeps the block for reuse.
  secure_zero(data_, capacity_);
  size_ = 0;
}

// Leaves a valid empty buffer, so a second call does nothing.
void WipedBuffer::wipe() noexcept {
  if (data_ != nullptr) {
    secure_zero(data_, capacity_);
    ::operator delete(data_);
  }
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

}  // namespace quorvel

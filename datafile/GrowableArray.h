// TGrowableArray: a contiguous array of plain values (times, readings,
// samples) that grows by realloc instead of allocate-copy-free.
//
// A sensor series of a full logger memory holds over a million values; a
// std::vector doubling its way there copies every value about twice more
// and touches fresh pages at every step, and shrinking it to size copies
// it once again. The C library keeps large blocks in pages of their own and
// grows or shrinks them by moving the page mappings, so the values are
// written once and no page is touched twice. The room a large array grows
// into is mapped at once rather than one page fault at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "platform/largememory.h"

namespace jov::datafile {

template <typename T>
class TGrowableArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the values are moved as bytes");

public:
    TGrowableArray() = default;
    TGrowableArray(const TGrowableArray& other) { *this = other; }
    TGrowableArray(TGrowableArray&& other) noexcept { *this = std::move(other); }
    TGrowableArray& operator=(const TGrowableArray& other) {
        if (this == &other) return *this;
        TGrowableArray copy;
        copy.Reallocate(other.size_);
        if (other.size_ > 0) std::memcpy(copy.data_.get(), other.data_.get(), other.size_ * sizeof(T));
        copy.size_ = other.size_;
        return *this = std::move(copy);
    }
    TGrowableArray& operator=(TGrowableArray&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    void push_back(const T& value) {
        if (size_ == capacity_) Reallocate(GrownCapacity());
        data_.get()[size_++] = value;
    }
    // Releases the room beyond the last value.
    void shrink_to_fit() {
        if (capacity_ > size_) Reallocate(size_);
    }
    void reserve(std::size_t capacity) {
        if (capacity > capacity_) Reallocate(capacity);
    }
    void clear() { size_ = 0; }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_.get(); }
    T* data() { return data_.get(); }
    const T& operator[](std::size_t index) const { return data_.get()[index]; }
    T& operator[](std::size_t index) { return data_.get()[index]; }
    const T& back() const { return data_.get()[size_ - 1]; }
    const T& front() const { return data_.get()[0]; }
    operator std::span<const T>() const { return {data_.get(), size_}; }

private:
    struct FreeBytes {
        void operator()(T* values) const { std::free(values); }
    };

    static constexpr std::size_t kMaxCount = std::numeric_limits<std::size_t>::max() / sizeof(T);

    std::size_t GrownCapacity() const {
        if (capacity_ >= kMaxCount / 2) throw std::bad_alloc();
        return std::max<std::size_t>(16, capacity_ * 2);
    }

    // The values stay; std::bad_alloc leaves the array as it was.
    void Reallocate(std::size_t capacity) {
        if (capacity == 0) {
            data_.reset();
            capacity_ = 0;
            return;
        }
        if (capacity > kMaxCount) throw std::bad_alloc();
        void* grown = std::realloc(data_.get(), capacity * sizeof(T));
        if (!grown) throw std::bad_alloc();
        (void)data_.release();  // realloc has taken (and possibly freed) the old block
        data_.reset(static_cast<T*>(grown));
        const std::size_t filledBytes = size_ * sizeof(T);
        capacity_ = capacity;
        // The new room is about to be filled value by value: map it at once.
        if (capacity * sizeof(T) >= platform::kLargeFillBytes && capacity > size_) {
            platform::PrepareForFilling(static_cast<char*>(grown) + filledBytes, (capacity - size_) * sizeof(T));
        }
    }

    std::unique_ptr<T, FreeBytes> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace jov::datafile

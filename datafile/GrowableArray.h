// TGrowableArray: a contiguous array of plain values (times, readings,
// samples) that grows by moving page mappings instead of allocate-copy-free.
//
// A sensor series of a full logger memory holds over a million values; a
// std::vector doubling its way there copies every value about twice more
// and touches fresh pages at every step, and shrinking it to size copies
// it once again. Small arrays grow by realloc; an array of a huge page or
// more lives in a mapping of its own, in huge pages where the system has
// them, that grows or shrinks by moving the page mappings, so the values
// are written once and no page is touched twice. The room a large array
// grows into is mapped at once rather than one page fault at a time.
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
        copy.ready_ = std::max(copy.ready_, copy.size_);
        return *this = std::move(copy);
    }
    TGrowableArray& operator=(TGrowableArray&& other) noexcept {
        data_ = std::move(other.data_);
        other.data_.get_deleter().mappedBytes = 0;
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        ready_ = std::exchange(other.ready_, 0);
        return *this;
    }

    void push_back(const T& value) {
        if (size_ == ready_) MakeRoomFor(1);
        data_.get()[size_++] = value;
    }
    // Appends the values in one copy, growing as push_back would.
    void append(std::span<const T> values) {
        if (values.empty()) return;
        if (values.size() > ready_ - size_) MakeRoomFor(values.size());
        std::memcpy(data_.get() + size_, values.data(), values.size() * sizeof(T));
        size_ += values.size();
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
    // Gives a block back the way it was taken.
    struct FreeBytes {
        std::size_t mappedBytes = 0;  // 0: from the C library's heap
        void operator()(T* values) const {
            if (mappedBytes > 0) {
                platform::UnmapLargeBlock(values, mappedBytes);
            } else {
                std::free(values);
            }
        }
    };

    static constexpr std::size_t kMaxCount = std::numeric_limits<std::size_t>::max() / sizeof(T);

    static std::size_t GrownCapacity(std::size_t capacity) {
        if (capacity >= kMaxCount / 2) throw std::bad_alloc();
        return std::max<std::size_t>(16, capacity * 2);
    }

    // Grows as doubling from 16 would, and prepares the room `more`
    // values need.
    void MakeRoomFor(std::size_t more) {
        if (more > capacity_ - size_) {
            std::size_t capacity = capacity_;
            while (more > capacity - size_) capacity = GrownCapacity(capacity);
            Reallocate(capacity);
        }
        PrepareAhead(size_ + more);
    }

    // A mapped block's room is prepared a step at a time as the values
    // reach it, not all at once when it grows: mapping tens of megabytes at
    // once held up whoever fills the array (and whatever waits for it) for
    // tens of milliseconds.
    static constexpr std::size_t kPrepareStepCount = std::max<std::size_t>(1, platform::kHugePageBytes / sizeof(T));

    void PrepareAhead(std::size_t count) {
        if (count <= ready_) return;
        const std::size_t ready = std::min(capacity_, std::max(count, ready_ + kPrepareStepCount));
        platform::PrepareForFilling(data_.get() + ready_, (ready - ready_) * sizeof(T));
        ready_ = ready;
    }

    // The values stay; std::bad_alloc leaves the array as it was.
    void Reallocate(std::size_t capacity) {
        if (capacity == 0) {
            data_.reset();
            data_.get_deleter().mappedBytes = 0;
            capacity_ = ready_ = 0;
            return;
        }
        if (capacity > kMaxCount) throw std::bad_alloc();
        const std::size_t bytes = capacity * sizeof(T);
        if (bytes >= platform::kHugePageBytes) {
            IntoMappedBlock(bytes);
            capacity_ = capacity;
            ready_ = std::min(std::max(ready_, size_), capacity);
            return;
        }
        IntoHeapBlock(bytes);
        const std::size_t filledBytes = size_ * sizeof(T);
        capacity_ = ready_ = capacity;
        // The new room is about to be filled value by value: map it at once.
        if (bytes >= platform::kLargeFillBytes && capacity > size_) {
            platform::PrepareForFilling(reinterpret_cast<char*>(data_.get()) + filledBytes, bytes - filledBytes);
        }
    }

    void IntoMappedBlock(std::size_t bytes) {
        std::size_t& mapped = data_.get_deleter().mappedBytes;
        if (mapped > 0) {
            void* resized = platform::ResizeLargeBlock(data_.get(), mapped, bytes);
            if (!resized) throw std::bad_alloc();
            (void)data_.release();  // the old mapping has moved or changed size
            data_.reset(static_cast<T*>(resized));
            return;
        }
        std::size_t newMapped = 0;
        void* block = platform::MapLargeBlock(bytes, newMapped);
        if (!block) throw std::bad_alloc();
        if (size_ > 0) std::memcpy(block, data_.get(), size_ * sizeof(T));
        data_.reset(static_cast<T*>(block));  // frees the heap block
        mapped = newMapped;
    }

    void IntoHeapBlock(std::size_t bytes) {
        std::size_t& mapped = data_.get_deleter().mappedBytes;
        if (mapped > 0) {
            void* block = std::malloc(bytes);
            if (!block) throw std::bad_alloc();
            std::memcpy(block, data_.get(), size_ * sizeof(T));
            data_.reset(static_cast<T*>(block));  // unmaps the old block
            mapped = 0;
            return;
        }
        void* grown = std::realloc(data_.get(), bytes);
        if (!grown) throw std::bad_alloc();
        (void)data_.release();  // realloc has taken (and possibly freed) the old block
        data_.reset(static_cast<T*>(grown));
    }

    std::unique_ptr<T, FreeBytes> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    // Values up to here have their room prepared (at least size_, at most
    // capacity_); past it push_back and append take the slow path.
    std::size_t ready_ = 0;
};

}  // namespace jov::datafile

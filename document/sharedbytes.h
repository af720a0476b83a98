// A byte buffer that copies by sharing: copying one costs a reference count,
// and the bytes are copied only when a shared buffer is about to be written
// (copy on write).
//
// It exists so that a whole patch can be handed to another thread as it is
// at one moment (the recovery copy is written from such a snapshot) without
// the GUI thread copying megabytes: the snapshot and the document share every
// resource's bytes until the document changes one, which then gets bytes of
// its own. std::vector cannot share, and QByteArray would bring char bytes and
// int sizes into the whole document layer, so this small class is written here.
//
// Thread safety: a buffer object belongs to one thread at a time, as a vector
// does; two objects sharing the same bytes may be used on different threads
// at once (one writing, the other reading) because a write never touches
// bytes that another object still refers to. The count is atomic; the
// acquire on the check before writing in place pairs with the release of the
// last other owner, so its reads are done before the bytes are changed.
//
// Every non-const access (data, operator[], begin/end, resize, assign,
// insert, push_back, ...) first makes the bytes this object's own. A pointer
// or iterator taken through it is valid until the object is copied, resized
// or destroyed: never keep one across a copy, which would let writes through
// it reach the copy.
#pragma once

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace korvane {

class SharedBytes {
public:
    using value_type = std::uint8_t;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = std::uint8_t&;
    using const_reference = const std::uint8_t&;
    using pointer = std::uint8_t*;
    using const_pointer = const std::uint8_t*;
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    SharedBytes() noexcept = default;
    explicit SharedBytes(size_type count, std::uint8_t value = 0) : block_(count ? new Block{count, value} : nullptr) {}
    SharedBytes(std::initializer_list<std::uint8_t> bytes) : SharedBytes(bytes.begin(), bytes.end()) {}
    template <std::input_iterator It>
    SharedBytes(It first, It last)
    {
        assign(first, last);
    }
    // From a vector, so the readers and tests that build bytes in one can
    // store them as they are; the vector's storage is taken over when moved.
    SharedBytes(std::vector<std::uint8_t> bytes) // NOLINT(google-explicit-constructor)
        : block_(bytes.empty() ? nullptr : new Block{std::move(bytes)})
    {
    }

    SharedBytes(const SharedBytes& other) noexcept : block_(other.block_)
    {
        // A new owner comes from an existing one, which keeps the bytes alive
        // meanwhile: no ordering is needed.
        if (block_)
            block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedBytes(SharedBytes&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    SharedBytes& operator=(const SharedBytes& other) noexcept
    {
        SharedBytes(other).swap(*this);
        return *this;
    }
    SharedBytes& operator=(SharedBytes&& other) noexcept
    {
        SharedBytes(std::move(other)).swap(*this);
        return *this;
    }
    SharedBytes& operator=(std::initializer_list<std::uint8_t> bytes)
    {
        assign(bytes.begin(), bytes.end());
        return *this;
    }
    ~SharedBytes() { Release(); }

    void swap(SharedBytes& other) noexcept { std::swap(block_, other.block_); }

    // --- reading: never copies ---------------------------------------------
    size_type size() const noexcept { return block_ ? block_->bytes.size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    const std::uint8_t* data() const noexcept { return block_ ? block_->bytes.data() : nullptr; }
    const std::uint8_t* cdata() const noexcept { return data(); }
    const std::uint8_t& operator[](size_type i) const noexcept { return block_->bytes[i]; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size(); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    std::span<const std::uint8_t> Bytes() const noexcept { return {data(), size()}; }
    std::vector<std::uint8_t> ToVector() const { return {begin(), end()}; }

    // True when another buffer refers to the same bytes, i.e. the next write
    // through this one copies them first.
    bool IsShared() const noexcept { return block_ && block_->refs.load(std::memory_order_acquire) != 1; }

    // --- writing: each makes the bytes this object's own first -------------
    std::uint8_t* data() { return Own().data(); }
    std::uint8_t& operator[](size_type i) { return Own()[i]; }
    iterator begin() { return data(); }
    iterator end()
    {
        std::vector<std::uint8_t>& bytes = Own();
        return bytes.data() + bytes.size();
    }

    void resize(size_type count, std::uint8_t value = 0)
    {
        if (count != size())
            Own().resize(count, value);
    }
    void reserve(size_type count) { Own().reserve(count); }
    void clear() noexcept
    {
        Release();
        block_ = nullptr;
    }
    void push_back(std::uint8_t value) { Own().push_back(value); }
    void assign(size_type count, std::uint8_t value) { *this = SharedBytes(count, value); }
    template <std::input_iterator It>
    void assign(It first, It last)
    {
        std::vector<std::uint8_t> bytes(first, last);
        *this = SharedBytes(std::move(bytes));
    }
    // Inserts [first, last) before `pos`, an iterator of this buffer.
    template <std::input_iterator It>
    iterator insert(const_iterator pos, It first, It last)
    {
        const auto at = pos - cbegin();
        std::vector<std::uint8_t>& bytes = Own();
        bytes.insert(bytes.begin() + at, first, last);
        return bytes.data() + at;
    }
    iterator insert(const_iterator pos, std::uint8_t value) { return insert(pos, &value, &value + 1); }
    iterator insert(const_iterator pos, std::initializer_list<std::uint8_t> bytes)
    {
        return insert(pos, bytes.begin(), bytes.end());
    }

    friend bool operator==(const SharedBytes& a, const SharedBytes& b) noexcept
    {
        return a.block_ == b.block_ || std::ranges::equal(a, b);
    }
    friend std::strong_ordering operator<=>(const SharedBytes& a, const SharedBytes& b) noexcept
    {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    struct Block {
        Block(size_type count, std::uint8_t value) : bytes(count, value) {}
        explicit Block(std::vector<std::uint8_t> b) : bytes(std::move(b)) {}
        std::atomic<long> refs{1};
        std::vector<std::uint8_t> bytes;
    };

    std::vector<std::uint8_t>& Own()
    {
        if (!block_) {
            block_ = new Block(0, 0);
        } else if (block_->refs.load(std::memory_order_acquire) != 1) {
            Block* own = new Block(block_->bytes);
            Release();
            block_ = own;
        }
        return block_->bytes;
    }

    void Release() noexcept
    {
        // The last owner deletes: acq_rel makes every other owner's use of
        // the bytes happen before that.
        if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete block_;
    }

    Block* block_ = nullptr;
};

} // namespace korvane

#pragma once
// One move-only owner for every kind of operating-system handle the core holds. The value is
// opaque to the core; each kind names its empty value and its close function, which the
// platform build (Win32 or the in-memory fakes) defines.
#include <cstdint>
#include <utility>

namespace vsb::os {

using RawHandle = std::uintptr_t;

template <class Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(RawHandle h) : h_(h) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, Traits::kEmpty)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, Traits::kEmpty);
        }
        return *this;
    }
    ~UniqueHandle() { reset(); }

    [[nodiscard]] bool valid() const { return h_ != Traits::kEmpty; }
    [[nodiscard]] RawHandle get() const { return h_; }
    void reset() {
        if (h_ != Traits::kEmpty) Traits::Close(std::exchange(h_, Traits::kEmpty));
    }

private:
    RawHandle h_ = Traits::kEmpty;
};

}  // namespace vsb::os

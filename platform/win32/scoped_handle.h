#pragma once
// Owners for the Win32 handles that live inside one call of the platform layer. Each kind
// names its empty value: kernel objects (process, thread, token, event) are empty at null,
// snapshots at INVALID_HANDLE_VALUE, registry keys at null.
#include <utility>

#include "platform/win32/windows_api.h"

namespace vsb::os::win32 {

// Runs `close` without disturbing the last error that the caller is about to read.
template <class Close>
void CloseKeepingLastError(Close close) noexcept {
    const DWORD saved = ::GetLastError();
    close();
    ::SetLastError(saved);
}

template <class Traits>
class Scoped {
  public:
    using Type = typename Traits::Type;

    Scoped() = default;
    explicit Scoped(Type h) : h_(h) {}
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    Scoped(Scoped&& other) noexcept : h_(std::exchange(other.h_, Traits::Empty())) {}
    Scoped& operator=(Scoped&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, Traits::Empty());
        }
        return *this;
    }
    ~Scoped() { reset(); }

    [[nodiscard]] bool valid() const { return h_ != Traits::Empty(); }
    [[nodiscard]] Type get() const { return h_; }
    // Gives up ownership without closing.
    [[nodiscard]] Type release() { return std::exchange(h_, Traits::Empty()); }
    // For out-parameters: closes what is held and hands out the slot.
    [[nodiscard]] Type* receive() {
        reset();
        return &h_;
    }
    void reset() {
        if (valid()) {
            const Type h = std::exchange(h_, Traits::Empty());
            CloseKeepingLastError([h] { Traits::Close(h); });
        }
    }

  private:
    Type h_ = Traits::Empty();
};

struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Empty() { return nullptr; }
    static void Close(Type h) { ::CloseHandle(h); }
};

struct SnapshotHandleTraits {
    using Type = HANDLE;
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { ::CloseHandle(h); }
};

struct KeyHandleTraits {
    using Type = HKEY;
    static Type Empty() { return nullptr; }
    static void Close(Type h) { ::RegCloseKey(h); }
};

using ScopedHandle = Scoped<KernelHandleTraits>;
using ScopedSnapshot = Scoped<SnapshotHandleTraits>;
using ScopedKey = Scoped<KeyHandleTraits>;

}  // namespace vsb::os::win32

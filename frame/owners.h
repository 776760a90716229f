// Owners: whatever the host lends is held by one of these, whose destructor gives it back.
#pragma once

#include "frame/host/atoms.h"
#include "frame/host/dialogs.h"
#include "frame/host/drawing.h"
#include "frame/host/image_desc.h"
#include "frame/host/user_data.h"

namespace zv {

template <class T, auto dispose>
class Owner {
public:
    Owner() = default;
    explicit Owner(T value) : value_(value) {}
    Owner(Owner&& other) noexcept : value_(other.Release()) {}
    Owner& operator=(Owner&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    ~Owner() { Reset(); }

    T Get() const { return value_; }
    operator T() const { return value_; }
    T operator->() const { return value_; }
    explicit operator bool() const { return value_ != T{}; }

    // For an out-parameter: TRY(HostMemNewBlock(size, block.Out())).
    T* Out() {
        Reset();
        return &value_;
    }

    [[nodiscard]] T Release() { return std::exchange(value_, T{}); }

    void Reset(T value = {}) {
        if (const T old = std::exchange(value_, value); old != T{}) static_cast<void>(dispose(old));
    }

private:
    T value_{};
};

using OwnedHandle = Owner<Handle, HostMemDisposeBlock>;
using OwnedContainer = Owner<AtomContainer, HostAtomDisposeContainer>;
using OwnedDesc = Owner<ImageDescHandle, HostMemDisposeBlock>;
using OwnedColorTable = Owner<ColorTableHandle, HostDrawDisposeColorTable>;
using OwnedInstance = Owner<ComponentInstance, HostCompClose>;
using OwnedOffscreen = Owner<Port, HostImgDisposeOffscreen>;
using OwnedRegion = Owner<Region, HostDrawDisposeRegion>;
using OwnedUserData = Owner<UserData, HostUserDataDispose>;
using OwnedDialog = Owner<Dialog, HostDlgDispose>;
using OwnedMenu = Owner<Menu, HostMenuDispose>;
using OwnedResourceFile = Owner<ResourceFile, HostCompCloseResFile>;

// An array in host memory, for whatever grows with the input.
template <class T>
class HostArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    HostArray() = default;
    HostArray(HostArray&& other) noexcept
        : block_(std::move(other.block_)), size_(std::exchange(other.size_, 0)) {}
    HostArray& operator=(HostArray&& other) noexcept {
        block_ = std::move(other.block_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    // Both drop what the array held.
    Result Allocate(size_t count) { return Take(HostMemAlloc, count); }
    Result AllocateZeroed(size_t count) { return Take(HostMemAllocZeroed, count); }

    void Reset() { *this = {}; }

    T* data() const { return static_cast<T*>(block_.Get()); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() const { return data(); }
    T* end() const { return data() + size_; }
    T& operator[](size_t index) const { return data()[index]; }
    std::span<T> Span() const { return {data(), size_}; }

private:
    Result Take(void* (*allocate)(size_t, size_t), size_t count) {
        Reset();
        block_.Reset(allocate(count, sizeof(T)));
        if (!block_) return kOutOfMemory;
        size_ = count;
        return kOk;
    }

    Owner<void*, HostMemFree> block_;
    size_t size_ = 0;
};

// Runs an action when the scope ends: for putting back state that has no owner of its own.
template <class Action>
class [[nodiscard]] AtScopeExit {
public:
    explicit AtScopeExit(Action action) : action_(std::move(action)) {}
    AtScopeExit(const AtScopeExit&) = delete;
    AtScopeExit& operator=(const AtScopeExit&) = delete;
    ~AtScopeExit() { action_(); }

private:
    Action action_;
};

// Keeps a block in place across calls that could resize or purge it.
class [[nodiscard]] HandleLock {
public:
    explicit HandleLock(Handle handle) : handle_(handle) { HostMemLockBlock(handle); }

    MutableBytes Contents() const { return ContentsOf(handle_); }

private:
    Owner<Handle, HostMemUnlockBlock> handle_;
};

// Makes a value current for a scope, and then the one that was current before.
template <class T, T (*get)(), void (*set)(T)>
class [[nodiscard]] CurrentScope {
public:
    CurrentScope() = default;
    explicit CurrentScope(T value) { set(value); }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;
    ~CurrentScope() { set(previous_); }

private:
    T previous_ = get();
};

using PortScope = CurrentScope<Port, HostDrawGetPort, HostDrawSetPort>;
using ResourceFileScope = CurrentScope<ResourceFile, HostResCurrentFile, HostResUseFile>;

// Takes the clip away from the current port, and puts it back when the scope ends.
class [[nodiscard]] ClipScope {
public:
    ClipScope() { HostDrawSwapClip(&saved_); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
    ~ClipScope() {
        HostDrawSwapClip(&saved_);
        HostDrawDisposeRegion(saved_);
    }

private:
    Region saved_ = nullptr;
};

}  // namespace zv

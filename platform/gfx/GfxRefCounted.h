#pragma once
// Reference counting of the graphics layer's objects: made with a count of one, which the
// creator hands to its caller; Release at zero destroys the object.

#include <atomic>
#include <cstdint>
#include <utility>

namespace gfx {

class GfxRefCounted {
public:
    GfxRefCounted(const GfxRefCounted&) = delete;
    GfxRefCounted& operator=(const GfxRefCounted&) = delete;

    // Both return the new count.
    virtual std::uint32_t AddRef() { return m_uiRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    virtual std::uint32_t Release() {
        const std::uint32_t count = m_uiRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) {
            delete this;
        }
        return count;
    }

protected:
    GfxRefCounted() = default;
    virtual ~GfxRefCounted() = default;

private:
    std::atomic<std::uint32_t> m_uiRefCount{1};
};

// Holds one reference. Adopt takes over a reference the caller already owns (what a
// Create call hands out); Share adds one.
template <typename T>
class GfxPtr {
public:
    GfxPtr() = default;
    GfxPtr(std::nullptr_t) {}
    GfxPtr(const GfxPtr& other) : m_pkObject(other.m_pkObject) { if (m_pkObject) m_pkObject->AddRef(); }
    GfxPtr(GfxPtr&& other) noexcept : m_pkObject(std::exchange(other.m_pkObject, nullptr)) {}
    template <typename U>
    GfxPtr(GfxPtr<U>&& other) noexcept : m_pkObject(other.Detach()) {}
    ~GfxPtr() { Reset(); }

    GfxPtr& operator=(GfxPtr other) noexcept {
        std::swap(m_pkObject, other.m_pkObject);
        return *this;
    }

    static GfxPtr Adopt(T* object) {
        GfxPtr pointer;
        pointer.m_pkObject = object;
        return pointer;
    }
    static GfxPtr Share(T* object) {
        if (object) object->AddRef();
        return Adopt(object);
    }

    void Reset() {
        if (T* object = std::exchange(m_pkObject, nullptr)) object->Release();
    }
    // The reference passes to the caller.
    T* Detach() { return std::exchange(m_pkObject, nullptr); }
    // For Create calls: releases what is held and hands out the slot to fill.
    T** Receive() {
        Reset();
        return &m_pkObject;
    }

    T* Get() const { return m_pkObject; }
    T* operator->() const { return m_pkObject; }
    T& operator*() const { return *m_pkObject; }
    explicit operator bool() const { return m_pkObject != nullptr; }

private:
    T* m_pkObject = nullptr;
};

}  // namespace gfx

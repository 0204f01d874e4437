/*
 * Keeps vertex or index data in an OpenGL buffer and lends it out by mapping. GlBufferStore does
 * the OpenGL work and tracks the single lock allowed at a time; GlBuffer adds the description,
 * tells the device of its creation and destruction by pool, and passes locks on. Create must
 * succeed before the first lock, because the constructors make no OpenGL buffer.
 */
#include "platform/gfx/gl/GlBuffer.h"

#include "platform/gfx/GfxMemoryBuffer.h"
#include "platform/gfx/gl/GlDevice.h"
#include "platform/gfx/gl/GlFunctions.h"

namespace gfx {

GlBufferStore::GlBufferStore(GlDevice* device, std::uint32_t size, std::uint32_t usage)
    : m_pkDevice(device), m_uiSize(size), m_uiUsage(usage) {}

GlBufferStore::~GlBufferStore() {
    if (m_uiBuffer != 0) {
        m_pkDevice->DeleteBuffer(m_uiBuffer, m_bLocked);
    }
}

GfxResult GlBufferStore::Create() {
    const GlFunctions* gl = m_pkDevice->Current();
    if (!gl) {
        return kResultDeviceLost;
    }
    // Takes off an error left by earlier calls, so the check at the end does not blame this
    // allocation for it.
    gl->glGetError();
    gl->glGenBuffers(1, &m_uiBuffer);
    // The copy target is used because binding an index buffer to its own target would change the
    // bound vertex array.
    gl->glBindBuffer(GL_COPY_WRITE_BUFFER, m_uiBuffer);
    gl->glBufferData(GL_COPY_WRITE_BUFFER, m_uiSize, nullptr,
                     (m_uiUsage & kUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    gl->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return gl->glGetError() == GL_NO_ERROR ? kResultOk : kResultOutOfVideoMemory;
}

GfxResult GlBufferStore::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) {
    if (!data) {
        return kResultInvalidCall;
    }
    *data = nullptr;
    std::uint32_t length = 0;
    if (m_bLocked || !CheckLockRange(m_uiSize, offset, size, length)) {
        return kResultInvalidCall;
    }
    const GlFunctions* gl = m_pkDevice->Current();
    if (!gl) {
        return kResultDeviceLost;
    }
    GLbitfield access = 0;
    if (flags & kLockReadOnly) {
        access = GL_MAP_READ_BIT;
    } else {
        access = GL_MAP_WRITE_BIT;
        // Discard wins when both flags are set. Neither may be combined with read access in
        // OpenGL, so reading is added only to a plain write lock.
        if (flags & kLockDiscard) {
            access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        } else if (flags & kLockNoOverwrite) {
            access |= GL_MAP_UNSYNCHRONIZED_BIT;
        } else if (!(m_uiUsage & kUsageWriteOnly)) {
            access |= GL_MAP_READ_BIT;
        }
    }
    // An empty lock (size 0 from the very end) still hands out a pointer, the end of the
    // buffer; OpenGL maps no zero-length range, so the last byte is mapped for it.
    const bool empty = length == 0;
    // Locking at offset 100 of a 100-byte buffer maps byte 99 and returns its address plus 1.
    const std::uint32_t first = empty ? offset - 1 : offset;
    gl->glBindBuffer(GL_COPY_WRITE_BUFFER, m_uiBuffer);
    void* pointer = gl->glMapBufferRange(GL_COPY_WRITE_BUFFER, first, empty ? 1 : length, access);
    gl->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (!pointer) {
        return kResultInvalidCall;
    }
    *data = static_cast<std::uint8_t*>(pointer) + (offset - first);
    m_bLocked = true;
    return kResultOk;
}

GfxResult GlBufferStore::Unlock() {
    if (!m_bLocked) {
        return kResultInvalidCall;
    }
    const GlFunctions* gl = m_pkDevice->Current();
    if (!gl) {
        // The lock flag is still set here, so Unlock can be called again later.
        return kResultDeviceLost;
    }
    m_bLocked = false;
    gl->glBindBuffer(GL_COPY_WRITE_BUFFER, m_uiBuffer);
    const GLboolean intact = gl->glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    gl->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // OpenGL answers false when the contents were lost while mapped; the lock has ended either
    // way.
    return intact ? kResultOk : kResultDeviceLost;
}

template <typename Interface, typename Description>
GlBuffer<Interface, Description>::GlBuffer(GlDevice* device, const Description& desc)
    : Interface(device), m_pkGlDevice(device), m_kDesc(desc), m_kStore(device, desc.m_uiSize, desc.m_uiUsage) {
    m_pkGlDevice->OnResourceCreated(m_kDesc.m_uiPool);
}

template <typename Interface, typename Description>
GlBuffer<Interface, Description>::~GlBuffer() {
    // This runs before m_kStore is destroyed, so the device hears of it before the buffer is
    // deleted.
    m_pkGlDevice->OnResourceDestroyed(m_kDesc.m_uiPool);
}

template <typename Interface, typename Description>
GfxResult GlBuffer<Interface, Description>::GetDesc(Description& desc) {
    desc = m_kDesc;
    return kResultOk;
}

template <typename Interface, typename Description>
GfxResult GlBuffer<Interface, Description>::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                                                 std::uint32_t flags) {
    return m_kStore.Lock(offset, size, data, flags);
}

template <typename Interface, typename Description>
GfxResult GlBuffer<Interface, Description>::Unlock() {
    return m_kStore.Unlock();
}

// The template bodies are in this source file, so another buffer kind needs its own instantiation
// here.
template class GlBuffer<GfxVertexBuffer, GfxVertexBufferDesc>;
template class GlBuffer<GfxIndexBuffer, GfxIndexBufferDesc>;

}  // namespace gfx

/*
 * Keeps waiting messages in a fixed-size ring described by a head index and a count, with the quit
 * request held beside it as a flag and a code.
 */
#include "platform/window/MessageQueue.h"

namespace platform {

bool MessageQueue::Push(const WindowMessage& message) {
    if (m_uiCount == kCapacity) return false;
    if (m_kRing.empty()) m_kRing.resize(kCapacity);
    // The first free slot lies count places past the head and wraps: head 9998 with 3 waiting
    // gives slot 1.
    m_kRing[(m_uiHead + m_uiCount) % kCapacity] = message;
    ++m_uiCount;
    return true;
}

bool MessageQueue::PushFront(const WindowMessage& message) {
    if (m_uiCount == kCapacity) return false;
    if (m_kRing.empty()) m_kRing.resize(kCapacity);
    // Adding kCapacity first keeps the unsigned index from going below zero: head 0 becomes 9999.
    m_uiHead = (m_uiHead + kCapacity - 1) % kCapacity;
    m_kRing[m_uiHead] = message;
    ++m_uiCount;
    return true;
}

void MessageQueue::PopFront() {
    if (m_uiCount == 0) return;
    m_uiHead = (m_uiHead + 1) % kCapacity;
    --m_uiCount;
}

void MessageQueue::RequestQuit(std::int32_t exitCode) {
    m_bQuit = true;
    m_iQuitCode = exitCode;
}

void MessageQueue::Clear() {
    m_uiHead = 0;
    m_uiCount = 0;
    m_bQuit = false;
    m_iQuitCode = 0;
}

}  // namespace platform

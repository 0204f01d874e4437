#pragma once
// The program's message queue: posted messages and translated desktop events in arrival order,
// and the quit request, which waits until everything before it has been taken.

#include "platform/window/WindowTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class MessageQueue {
public:
    // As many posted messages as the Windows desktop lets one thread hold.
    static constexpr std::size_t kCapacity = 10000;

    // False when the queue is full: the message is refused, nothing already queued is lost.
    bool Push(const WindowMessage& message);
    // As Push, but the message is taken next, before everything already waiting.
    bool PushFront(const WindowMessage& message);
    bool IsEmpty() const { return m_uiCount == 0; }
    std::size_t Count() const { return m_uiCount; }
    const WindowMessage& Front() const { return m_kRing[m_uiHead]; }
    void PopFront();

    // Quit comes out only once the queue is empty; posting it again replaces the exit code.
    void RequestQuit(std::int32_t exitCode);
    bool IsQuitRequested() const { return m_bQuit; }
    std::int32_t QuitCode() const { return m_iQuitCode; }
    void ClearQuit() { m_bQuit = false; }

    void Clear();

private:
    std::vector<WindowMessage> m_kRing;  // sized to kCapacity on first use
    std::size_t m_uiHead = 0;
    std::size_t m_uiCount = 0;
    std::int32_t m_iQuitCode = 0;
    bool m_bQuit = false;
};

}  // namespace platform

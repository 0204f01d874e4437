#pragma once
// The acquisition rules every device of a backend keeps (InputBackend.h): the cooperative level,
// acquiring against the window's focus, and losing a foreground acquisition when the focus leaves.

#include "platform/input/InputTypes.h"

#include <cstdint>

namespace platform {

class InputAcquisition {
public:
    // Checks a level (InputTypes.h) without taking it: Failed for a refused combination, a
    // foreground level without a window, or while acquired.
    InputResult CheckLevel(std::uint32_t uiFlags, bool bHasWindow) const;
    void SetLevel(std::uint32_t uiFlags) { m_uiFlags = uiFlags; }

    InputResult Acquire(bool bWindowHasFocus);
    // True when the device was acquired.
    bool Unacquire();
    // The focus left the device's window: a foreground acquisition ends and the next read is
    // told. True when this device was acquired and now is not.
    bool LoseFocus();
    // What a read answers before it reads: Ok while acquired; InputLost once after the focus
    // took the acquisition away; NotAcquired otherwise.
    InputResult CheckRead();

    bool IsAcquired() const { return m_bAcquired; }
    bool IsForeground() const { return (m_uiFlags & kInputForeground) != 0; }
    bool IsExclusive() const { return (m_uiFlags & kInputExclusive) != 0; }

private:
    std::uint32_t m_uiFlags = kInputBackground | kInputNonExclusive;
    bool m_bAcquired = false;
    bool m_bLost = false;
};

}  // namespace platform

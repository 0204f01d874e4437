/*
 * Tracks a device's acquisition in two flags, acquired and lost, of which at most one is set.
 * LoseFocus turns the first into the second, CheckRead reports the loss once and clears it, and
 * Acquire or Unacquire discards it unreported.
 */
#include "platform/input/InputAcquisition.h"

namespace platform {

InputResult InputAcquisition::CheckLevel(std::uint32_t uiFlags, bool bHasWindow) const {
    const bool bForeground = (uiFlags & kInputForeground) != 0;
    const bool bBackground = (uiFlags & kInputBackground) != 0;
    const bool bExclusive = (uiFlags & kInputExclusive) != 0;
    const bool bNonExclusive = (uiFlags & kInputNonExclusive) != 0;
    // Equal values mean that both flags of a pair are given or neither: 0x03 sets foreground and
    // background alike and is refused.
    if (m_bAcquired || bForeground == bBackground || bExclusive == bNonExclusive) return InputResult::Failed;
    // Holding a device for one program while another has the focus is never granted.
    if (bExclusive && bBackground) return InputResult::Failed;
    if (bForeground && !bHasWindow) return InputResult::Failed;
    return InputResult::Ok;
}

InputResult InputAcquisition::Acquire(bool bWindowHasFocus) {
    if (m_bAcquired) return InputResult::AlreadyAcquired;
    // Refusing here leaves m_bLost as it was, so a loss not yet reported still reaches the next
    // read.
    if (IsForeground() && !bWindowHasFocus) return InputResult::OtherAppHasPriority;
    m_bAcquired = true;
    m_bLost = false;
    return InputResult::Ok;
}

bool InputAcquisition::Unacquire() {
    const bool bWasAcquired = m_bAcquired;
    m_bAcquired = false;
    m_bLost = false;
    return bWasAcquired;
}

bool InputAcquisition::LoseFocus() {
    if (!m_bAcquired || !IsForeground()) return false;
    m_bAcquired = false;
    m_bLost = true;
    return true;
}

InputResult InputAcquisition::CheckRead() {
    if (m_bAcquired) return InputResult::Ok;
    if (m_bLost) {
        m_bLost = false;
        return InputResult::InputLost;
    }
    return InputResult::NotAcquired;
}

}  // namespace platform

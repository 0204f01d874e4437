/*
 * Both frame times are stored before the pass starts, so listeners read current values.
 */
#include "core/events/BrClock.h"

void BrClock::Advance(float fRawDelta) {
    m_fRawDelta = fRawDelta;
    m_fScaledDelta = m_fTimeScale * fRawDelta;
    NotifyTakingNextFirst();
}

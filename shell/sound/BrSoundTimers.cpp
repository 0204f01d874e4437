/*
 * Keeps a clock and a newest-first list of timers, each naming an emitter and one of its records.
 * Schedule stamps a timer with the clock plus a delay; Update moves the clock on and reports each
 * timer whose time has passed. During a report the emitter reads the record through GetDueRecord,
 * which is null at other times. The list does not own its timers, so each removal also deletes the
 * timer.
 */
#include "shell/sound/BrSoundTimers.h"

#include "core/memory/BrAlloc.h"
#include "shell/sound/BrSoundEmitter.h"

namespace {

// The timers and the nodes that list them come from the sound layer's slot.
constexpr std::uint32_t kSoundCategory = 9;
constexpr std::uint32_t kTimerSub = 11;
constexpr std::uint32_t kTimerListSub = 12;

}  // namespace

BrSoundTimers* g_pkSoundTimers = nullptr;

// For example, a fraction of 0.75 plus 1.5 seconds gives 2.25: two go to the whole seconds and
// 0.25 stays.
void BrSoundTimers::Time::Add(float fSeconds) {
    m_fFraction += fSeconds;
    const auto iWhole = static_cast<std::int32_t>(m_fFraction);
    m_iWhole += iWhole;
    m_fFraction -= static_cast<float>(iWhole);
}

BrSoundTimers::BrSoundTimers() : m_kTimers(kSoundCategory, kTimerListSub) {}

BrSoundTimers::~BrSoundTimers() {
    while (BrList<Timer>::Node* pkNode = m_kTimers.GetFirst()) {
        FreeTimer(pkNode);
    }
}

void BrSoundTimers::Schedule(BrSoundEmitter* pkEmitter, float fSeconds, BrSoundChannel* pkRecord) {
    auto* pkTimer = BrNew<Timer>(kSoundCategory, kTimerSub, Timer{pkEmitter, pkRecord, m_kClock});
    if (pkTimer == nullptr) {
        return;
    }
    pkTimer->m_kDue.Add(fSeconds);
    if (m_kTimers.PushFront(pkTimer) == nullptr) {
        BrDeleteTyped(kSoundCategory, kTimerSub, pkTimer);
    }
}

void BrSoundTimers::FreeTimer(BrList<Timer>::Node* pkNode) {
    Timer* pkTimer = pkNode->m_pkValue;
    m_kTimers.Remove(pkNode);
    BrDeleteTyped(kSoundCategory, kTimerSub, pkTimer);
}

void BrSoundTimers::CancelAll(const BrSoundEmitter* pkEmitter) {
    for (BrList<Timer>::Node* pkNode = m_kTimers.GetFirst(); pkNode != nullptr;) {
        // The next node is read first, because FreeTimer takes this one away.
        BrList<Timer>::Node* pkNext = pkNode->m_pkNext;
        if (pkNode->m_pkValue->m_pkEmitter == pkEmitter) {
            FreeTimer(pkNode);
        }
        pkNode = pkNext;
    }
}

void BrSoundTimers::Cancel(const BrSoundEmitter* pkEmitter, const BrSoundChannel* pkRecord) {
    for (BrList<Timer>::Node* pkNode = m_kTimers.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (pkNode->m_pkValue->m_pkEmitter == pkEmitter && pkNode->m_pkValue->m_pkRecord == pkRecord) {
            FreeTimer(pkNode);
            return;
        }
    }
}

BrList<BrSoundTimers::Timer>::Node* BrSoundTimers::FirstDue() const {
    for (BrList<Timer>::Node* pkNode = m_kTimers.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        // The comparison is strict, so a timer scheduled with 0 seconds during a report waits for
        // the clock to move and cannot keep Update looping.
        if (pkNode->m_pkValue->m_kDue.IsBefore(m_kClock)) {
            return pkNode;
        }
    }
    return nullptr;
}

void BrSoundTimers::Update(float fDelta) {
    if (!m_bPaused) {
        m_kClock.Add(fDelta);
    }
    // The emitter may cancel or schedule timers while it hears of one, so each search starts
    // again from the front.
    while (BrList<Timer>::Node* pkNode = FirstDue()) {
        Timer* pkTimer = pkNode->m_pkValue;
        // Unlisted before the call, so a CancelAll from the emitter cannot delete the timer still
        // in use here.
        m_kTimers.Remove(pkNode);
        m_pkDueRecord = pkTimer->m_pkRecord;
        pkTimer->m_pkEmitter->OnEvent(this);
        m_pkDueRecord = nullptr;
        BrDeleteTyped(kSoundCategory, kTimerSub, pkTimer);
    }
}

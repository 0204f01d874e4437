#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/events/BrKeyCharSource.h"
#include "core/memory/BrMemoryManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A listener that records its calls in a shared log and may act during them.
struct Recorder : BrListener {
    Recorder(std::string& rkLog, char cName) : m_rkLog(rkLog), m_cName(cName) {}
    void OnEvent(BrEventSource* pkSource) override {
        m_rkLog += m_cName;
        m_pkLastSource = pkSource;
        if (m_kAction) {
            auto kAction = m_kAction;
            if (m_bOnce) {
                m_kAction = nullptr;
            }
            kAction();
        }
    }
    std::string& m_rkLog;
    char m_cName;
    BrEventSource* m_pkLastSource = nullptr;
    std::function<void()> m_kAction;
    bool m_bOnce = true;
};

class EventSourcesTest : public ::testing::Test {
protected:
    EventSourcesTest() { EXPECT_TRUE(BrCreateEventSources()); }
    ~EventSourcesTest() override { BrDestroyEventSources(); }
    std::string m_kLog;
    Recorder m_kA{m_kLog, 'a'}, m_kB{m_kLog, 'b'}, m_kC{m_kLog, 'c'}, m_kD{m_kLog, 'd'};
};

TEST_F(EventSourcesTest, RegistersEverySourceAndReleasesThemInReverse) {
    ASSERT_NE(g_pkEventSourceRegistry, nullptr);
    EXPECT_EQ(g_pkEventSourceRegistry->GetCount(), 4u);
    EXPECT_EQ(g_pkEventSourceRegistry->GetFirst()->m_pkValue, g_pkClock);
    {
        BrOverlaySource kChannel;
        EXPECT_EQ(g_pkEventSourceRegistry->GetCount(), 5u);
    }
    EXPECT_EQ(g_pkEventSourceRegistry->GetCount(), 4u);
    EXPECT_EQ(g_pkClock->GetTimeScale(), 1.0f);
}

TEST_F(EventSourcesTest, DestroyingTheSourcesClearsEveryPointerSoTheNextStartMakesThemAfresh) {
    g_pkClock->SetTimeScale(2.0f);
    g_pkClock->SetPaused(true);
    BrDestroyEventSources();
    EXPECT_EQ(g_pkReloadSettingsSource, nullptr);
    EXPECT_EQ(g_pkWorldDrawnSource, nullptr);
    EXPECT_EQ(g_pkOverlaySource, nullptr);
    EXPECT_EQ(g_pkClock, nullptr);
    EXPECT_EQ(g_pkEventSourceRegistry, nullptr);
    ASSERT_TRUE(BrCreateEventSources());
    EXPECT_EQ(g_pkClock->GetTimeScale(), 1.0f);
    EXPECT_FALSE(g_pkClock->IsPaused());
    EXPECT_EQ(g_pkEventSourceRegistry->GetCount(), 4u);
}

TEST_F(EventSourcesTest, ClockPausesGameTimeButKeepsTheRawDelta) {
    BrClock& kClock = *g_pkClock;
    kClock.SetTimeScale(2.0f);
    kClock.Advance(0.25f);
    EXPECT_EQ(kClock.GetDelta(), 0.5f);
    kClock.SetPaused(true);
    EXPECT_EQ(kClock.GetDelta(), 0.0f);
    EXPECT_EQ(kClock.GetRawDelta(), 0.25f);
    EXPECT_EQ(kClock.GetScaledDelta(), 0.5f);
    kClock.SetPaused(false);
    kClock.SetSuspended(true);
    EXPECT_EQ(kClock.GetDelta(), 0.0f);
    kClock.SetSuspended(false);
    kClock.SetTimeScale(0.0f);
    kClock.Advance(0.1f);
    EXPECT_EQ(kClock.GetDelta(), 0.0f);
    EXPECT_EQ(kClock.GetRawDelta(), 0.1f);
}

TEST_F(EventSourcesTest, ClockSurvivesListenersLeavingAndJoiningDuringAPass) {
    BrClock& kClock = *g_pkClock;
    for (Recorder* pk : {&m_kA, &m_kB, &m_kC}) {
        kClock.AddListener(pk);
    }
    // a removes b (the next one): b is skipped and c still runs.
    m_kA.m_kAction = [&] { kClock.RemoveListener(&m_kB); };
    kClock.Advance(0.1f);
    EXPECT_EQ(m_kLog, "ac");
    EXPECT_EQ(m_kC.m_pkLastSource, &kClock);

    // c removes itself: the pass goes on; a removes an absent listener: nothing happens.
    m_kLog.clear();
    kClock.AddListener(&m_kB);  // a c b
    m_kC.m_kAction = [&] { kClock.RemoveListener(&m_kC); };
    m_kA.m_kAction = [&] { kClock.RemoveListener(&m_kD); };
    kClock.Advance(0.1f);
    EXPECT_EQ(m_kLog, "acb");
    m_kLog.clear();
    kClock.Advance(0.1f);
    EXPECT_EQ(m_kLog, "ab");

    // A listener added by an earlier one runs in the same pass, after the others; one added
    // by the last listener waits for the next frame.
    m_kLog.clear();
    m_kA.m_kAction = [&] { kClock.AddListener(&m_kC); };
    m_kB.m_kAction = [&] { kClock.AddListener(&m_kD); };
    kClock.Advance(0.1f);
    EXPECT_EQ(m_kLog, "abcd");  // c was there when b ran, so b was not last
    m_kLog.clear();
    kClock.Advance(0.1f);
    EXPECT_EQ(m_kLog, "abcd");
    for (Recorder* pk : {&m_kA, &m_kB, &m_kC, &m_kD}) {
        kClock.RemoveListener(pk);
    }
    EXPECT_FALSE(kClock.HasListeners());
}

TEST_F(EventSourcesTest, LastListenerSubscribingWaitsForTheNextFrame) {
    BrClock& kClock = *g_pkClock;
    kClock.AddListener(&m_kA);
    kClock.AddListener(&m_kB);
    m_kB.m_kAction = [&] { kClock.AddListener(&m_kC); };
    kClock.Advance(0.1f);
    EXPECT_EQ(m_kLog, "ab");
    m_kLog.clear();
    kClock.Advance(0.1f);
    EXPECT_EQ(m_kLog, "abc");
    kClock.RemoveListener(&m_kA);
    kClock.RemoveListener(&m_kB);
    kClock.RemoveListener(&m_kC);
}

TEST_F(EventSourcesTest, ListenerSubscribedTwiceIsCalledTwiceAndLeavesOnceAtATime) {
    BrEventSource& kOverlay = *g_pkOverlaySource;
    kOverlay.AddListener(&m_kA);
    kOverlay.AddListener(&m_kA);
    kOverlay.Notify();
    EXPECT_EQ(m_kLog, "aa");
    kOverlay.RemoveListener(&m_kA);
    EXPECT_TRUE(kOverlay.HasListener(&m_kA));
    kOverlay.RemoveListener(&m_kA);
    EXPECT_FALSE(kOverlay.HasListener(&m_kA));
    kOverlay.RemoveListener(&m_kA);
    g_pkClock->Advance(0.2f);  // no listeners: only stores
    EXPECT_EQ(g_pkClock->GetRawDelta(), 0.2f);
}

TEST_F(EventSourcesTest, NotifyLetsAListenerRemoveOthersAndKeyCharactersLetItRemoveItself) {
    BrEventSource& kWorld = *g_pkWorldDrawnSource;
    kWorld.AddListener(&m_kA);
    kWorld.AddListener(&m_kB);
    kWorld.AddListener(&m_kC);
    m_kA.m_kAction = [&] { kWorld.RemoveListener(&m_kB); };
    kWorld.Notify();
    EXPECT_EQ(m_kLog, "ac");
    kWorld.RemoveListener(&m_kA);
    kWorld.RemoveListener(&m_kC);

    m_kLog.clear();
    ASSERT_NE(CreateKeyCharSource(), nullptr);
    BrKeyCharSource& kKeys = *g_pkKeyCharSource;
    kKeys.AddListener(&m_kA);
    kKeys.AddListener(&m_kB);
    char16_t cSeen = 0;
    m_kA.m_kAction = [&] {
        cSeen = kKeys.GetCharacter();
        kKeys.RemoveListener(&m_kA);
    };
    kKeys.Raise(u'Z');
    EXPECT_EQ(m_kLog, "ab");
    EXPECT_EQ(cSeen, u'Z');
    EXPECT_FALSE(kKeys.HasListener(&m_kA));
    kKeys.RemoveListener(&m_kB);
    DestroyKeyCharSource();
    EXPECT_EQ(g_pkKeyCharSource, nullptr);
}

// Every way a source is raised, so each removal case runs on all of them.
struct RaiseCase {
    const char* pcName;
    BrEventSource* (*pfnSource)();
    void (*pfnRaise)(BrEventSource&);
};

const RaiseCase kRaiseCases[] = {
    {"Notify", [] { return static_cast<BrEventSource*>(g_pkWorldDrawnSource); },
     [](BrEventSource& kSource) { kSource.Notify(); }},
    {"ClockAdvance", [] { return static_cast<BrEventSource*>(g_pkClock); },
     [](BrEventSource&) { g_pkClock->Advance(0.1f); }},
    {"KeyCharRaise", [] { return static_cast<BrEventSource*>(CreateKeyCharSource()); },
     [](BrEventSource&) { g_pkKeyCharSource->Raise(u'k'); }},
};

TEST_F(EventSourcesTest, EverySourceSurvivesAListenerRemovingItselfOrTheNextDuringItsCall) {
    for (const RaiseCase& kCase : kRaiseCases) {
        SCOPED_TRACE(kCase.pcName);
        BrEventSource& kSource = *kCase.pfnSource();
        for (Recorder* pk : {&m_kA, &m_kB, &m_kC}) {
            kSource.AddListener(pk);
        }
        // b leaves during its own call: the pass goes on with c.
        m_kLog.clear();
        m_kB.m_kAction = [&] { kSource.RemoveListener(&m_kB); };
        kCase.pfnRaise(kSource);
        EXPECT_EQ(m_kLog, "abc");
        EXPECT_FALSE(kSource.HasListener(&m_kB));

        // a removes c, the listener it would hand over to: c is not called, its node is gone.
        m_kLog.clear();
        kSource.AddListener(&m_kD);  // a c d
        m_kA.m_kAction = [&] { kSource.RemoveListener(&m_kC); };
        kCase.pfnRaise(kSource);
        EXPECT_EQ(m_kLog, "ad");

        // The last listener leaves during its call, and a removes everyone including itself.
        m_kLog.clear();
        m_kD.m_kAction = [&] { kSource.RemoveListener(&m_kD); };
        kCase.pfnRaise(kSource);
        EXPECT_EQ(m_kLog, "ad");
        m_kLog.clear();
        kSource.AddListener(&m_kB);
        kSource.AddListener(&m_kC);  // a b c
        m_kA.m_kAction = [&] {
            for (Recorder* pk : {&m_kA, &m_kB, &m_kC}) {
                kSource.RemoveListener(pk);
            }
        };
        kCase.pfnRaise(kSource);
        EXPECT_EQ(m_kLog, "a");
        EXPECT_FALSE(kSource.HasListeners());
    }
    DestroyKeyCharSource();
}

TEST_F(EventSourcesTest, NotifyReadsTheNextListenerAfterEachCallSoOneSubscribedByTheLastIsCalledAtOnce) {
    // Notify looks for the next listener once a call has returned; the clock and the key
    // characters take it before the call, so there the last listener's subscription waits.
    struct Case {
        const RaiseCase* pkRaise;
        bool bRemoveLast;  // a unsubscribes b, the last, and subscribes c; else b subscribes c
        const char* pcLog;
    };
    const Case kCases[] = {
        {&kRaiseCases[0], false, "abc"}, {&kRaiseCases[0], true, "ac"},
        {&kRaiseCases[1], false, "ab"},  {&kRaiseCases[1], true, "a"},
        {&kRaiseCases[2], false, "ab"},  {&kRaiseCases[2], true, "a"},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(std::string(kCase.pkRaise->pcName) + (kCase.bRemoveLast ? ", a swaps b for c" : ", b adds c"));
        BrEventSource& kSource = *kCase.pkRaise->pfnSource();
        kSource.AddListener(&m_kA);
        kSource.AddListener(&m_kB);
        if (kCase.bRemoveLast) {
            m_kA.m_kAction = [&] {
                kSource.RemoveListener(&m_kB);
                kSource.AddListener(&m_kC);
            };
        } else {
            m_kB.m_kAction = [&] { kSource.AddListener(&m_kC); };
        }
        m_kLog.clear();
        kCase.pkRaise->pfnRaise(kSource);
        EXPECT_EQ(m_kLog, kCase.pcLog);
        for (Recorder* pk : {&m_kA, &m_kB, &m_kC}) {
            kSource.RemoveListener(pk);
            pk->m_kAction = nullptr;
        }
        EXPECT_FALSE(kSource.HasListeners());
    }
    DestroyKeyCharSource();
}

TEST_F(EventSourcesTest, NotifyCallsTheListenerThatALeavingListenerSubscribedWhateverTheOrderOfTheTwo) {
    // A listener hands over to c during its call: it subscribes c and leaves, in either
    // order. Notify goes on after the place the leaver held, so c is called in the same
    // pass; the clock and the key characters had nothing left to call once the last began.
    struct Case {
        const RaiseCase* pkRaise;
        bool bBOnFirst;    // b is the only listener at first; else a then b
        bool bLeaveFirst;  // b leaves and then subscribes c; else the other way round
        const char* pcLog;
    };
    const Case kCases[] = {
        {&kRaiseCases[0], false, false, "abc"}, {&kRaiseCases[0], false, true, "abc"},
        {&kRaiseCases[0], true, false, "bc"},   {&kRaiseCases[0], true, true, "bc"},
        {&kRaiseCases[1], false, false, "ab"},  {&kRaiseCases[1], true, true, "b"},
        {&kRaiseCases[2], false, true, "ab"},   {&kRaiseCases[2], true, false, "b"},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(std::string(kCase.pkRaise->pcName) + (kCase.bBOnFirst ? ", b alone" : ", a then b") +
                     (kCase.bLeaveFirst ? ", leaves then subscribes" : ", subscribes then leaves"));
        BrEventSource& kSource = *kCase.pkRaise->pfnSource();
        if (!kCase.bBOnFirst) {
            kSource.AddListener(&m_kA);
        }
        kSource.AddListener(&m_kB);
        m_kB.m_kAction = [&, bLeaveFirst = kCase.bLeaveFirst] {
            if (bLeaveFirst) {
                kSource.RemoveListener(&m_kB);
                kSource.AddListener(&m_kC);
            } else {
                kSource.AddListener(&m_kC);
                kSource.RemoveListener(&m_kB);
            }
        };
        m_kLog.clear();
        kCase.pkRaise->pfnRaise(kSource);
        EXPECT_EQ(m_kLog, kCase.pcLog);
        EXPECT_FALSE(kSource.HasListener(&m_kB));
        EXPECT_TRUE(kSource.HasListener(&m_kC));
        for (Recorder* pk : {&m_kA, &m_kC}) {
            kSource.RemoveListener(pk);
        }
        EXPECT_FALSE(kSource.HasListeners());
    }
    DestroyKeyCharSource();
}

TEST_F(EventSourcesTest, ARaiseFromInsideAListenerKeepsBothPassesSafe) {
    BrEventSource& kOverlay = *g_pkOverlaySource;
    for (Recorder* pk : {&m_kA, &m_kB, &m_kC}) {
        kOverlay.AddListener(pk);
    }
    // a raises the source again, and b leaves during that inner pass: b is the node the
    // outer pass calls next, so the outer pass must go on with c instead.
    m_kA.m_kAction = [&] { kOverlay.Notify(); };
    m_kB.m_kAction = [&] { kOverlay.RemoveListener(&m_kB); };
    kOverlay.Notify();
    EXPECT_EQ(m_kLog, "aabcc");
    kOverlay.RemoveListener(&m_kA);
    kOverlay.RemoveListener(&m_kC);
    EXPECT_FALSE(kOverlay.HasListeners());
}

TEST_F(EventSourcesTest, MemoryManagerListensToTheOverlayAndTheClock) {
    BrMemoryManager::Get()->StartListening();
    EXPECT_TRUE(g_pkOverlaySource->HasListener(BrMemoryManager::Get()));
    EXPECT_TRUE(g_pkClock->HasListener(BrMemoryManager::Get()));
    g_pkClock->Advance(0.1f);
    BrMemoryManager::Get()->StopListening();
    EXPECT_FALSE(g_pkOverlaySource->HasListeners());
    EXPECT_FALSE(g_pkClock->HasListeners());
}

}  // namespace

#include "shell/assets/CmTextKeyChannel.h"

#include "core/memory/BrAlloc.h"

#include <cstdio>
#include <cstring>

CmTextKeyChannel* g_pkTextKeyChannel = nullptr;

namespace {

constexpr std::uint32_t kListenerCategory = 8;
constexpr std::uint32_t kListenerSub = 56;
constexpr std::uint32_t kObjectCategory = 1;
constexpr std::uint32_t kObjectSub = 3;

}  // namespace

CmTextKeyChannel::CmTextKeyChannel() : BrEventSource(kListenerCategory, kListenerSub) {}

void CmTextKeyChannel::RaiseNamed(const char* pcText, BrModelInstance* pkInstance) {
    // A listener may raise the channel again, with the text it was given: the text is cut
    // aside before the channel's own is written, and the raise that was running gets its
    // text and instance back for the listeners after it (none at the outermost raise).
    char acText[kTextSize];
    std::snprintf(acText, sizeof(acText), "%s", pcText ? pcText : "");
    char acOuterText[kTextSize];
    std::memcpy(acOuterText, m_acText, sizeof(acOuterText));
    BrModelInstance* pkOuterInstance = m_pkInstance;
    const bool bNested = m_uiRaiseDepth != 0;
    std::memcpy(m_acText, acText, sizeof(acText));
    m_pkInstance = pkInstance;
    ++m_uiRaiseDepth;
    Notify();
    --m_uiRaiseDepth;
    if (bNested) {
        std::memcpy(m_acText, acOuterText, sizeof(acOuterText));
    }
    m_pkInstance = pkOuterInstance;
}

CmTextKeyChannel* CreateTextKeyChannel() {
    if (!g_pkTextKeyChannel) g_pkTextKeyChannel = BrNew<CmTextKeyChannel>(kObjectCategory, kObjectSub);
    return g_pkTextKeyChannel;
}

void DestroyTextKeyChannel() {
    BrDeleteTyped(kObjectCategory, kObjectSub, g_pkTextKeyChannel);
}

#include "shell/assets/CmTextKeyChannel.h"

#include "core/memory/BrAlloc.h"

#include <cstdio>

CmTextKeyChannel* g_pkTextKeyChannel = nullptr;

namespace {

constexpr std::uint32_t kListenerCategory = 8;
constexpr std::uint32_t kListenerSub = 56;
constexpr std::uint32_t kObjectCategory = 1;
constexpr std::uint32_t kObjectSub = 3;

}  // namespace

CmTextKeyChannel::CmTextKeyChannel() : BrEventSource(kListenerCategory, kListenerSub) {}

void CmTextKeyChannel::RaiseNamed(const char* pcText, BrModelInstance* pkInstance) {
    std::snprintf(m_acText, kTextSize, "%s", pcText ? pcText : "");
    m_pkInstance = pkInstance;
    Notify();
    m_pkInstance = nullptr;
}

CmTextKeyChannel* CreateTextKeyChannel() {
    if (!g_pkTextKeyChannel) g_pkTextKeyChannel = BrNew<CmTextKeyChannel>(kObjectCategory, kObjectSub);
    return g_pkTextKeyChannel;
}

void DestroyTextKeyChannel() {
    BrDeleteTyped(kObjectCategory, kObjectSub, g_pkTextKeyChannel);
}

/*
 * Keeps a lazily created global manager whose constructor registers three channels, all bound to
 * file record 0. Channels are found by name, and a bit mask tracks which slots are free.
 */
#include "core/logging/BrLogManager.h"

#include "core/memory/BrAlloc.h"
#include "core/text/BrString.h"
#include "core/text/BrTextBuffers.h"

BrLogManager* g_pkLogManager = nullptr;

BrLogManager* BrCreateLogManager() {
    if (g_pkLogManager == nullptr) {
        g_pkLogManager = BrNew<BrLogManager>(1, 3);
    }
    return g_pkLogManager;
}

void BrDestroyLogManager() {
    // Also nulls the global, so a later BrCreateLogManager builds a new manager.
    BrDeleteTyped(1, 3, g_pkLogManager);
}

BrLogManager::FileRecord::~FileRecord() {
    if (m_pkFile != nullptr) {
        std::fclose(m_pkFile);
        m_pkFile = nullptr;
    }
}

BrLogManager::BrLogManager() {
    AddChannel("defaultLog", 0);
    const std::uint32_t uiDebugPrint = AddChannel("debugPrint", 0);
    AddChannel("debugPrintAndLog", 0);
    // The one channel registered with the flags the other way round.
    m_akChannels[uiDebugPrint].m_bFirstFlag = 0;
    m_akChannels[uiDebugPrint].m_bSecondFlag = 1;
}

std::uint32_t BrLogManager::AddChannel(const char* pcName, std::uint32_t uiFileRecord) {
    if (pcName == nullptr || uiFileRecord >= kRecordCount) {
        return 0;
    }
    // The name as a record keeps it: one too long to keep whole still finds its channel.
    char acName[kNameCapacity];
    BrCopyText256(acName, pcName);
    // All used slots are searched before a free one is taken, so a repeated name gets its existing
    // slot back, with its flags and file binding unchanged.
    for (std::uint32_t i = 0; i < kRecordCount; ++i) {
        if (!IsSlotFree(i) && BrString::EqualsIgnoreCase(m_akChannels[i].m_acName, acName)) {
            return i;
        }
    }
    for (std::uint32_t i = 0; i < kRecordCount; ++i) {
        if (IsSlotFree(i)) {
            ChannelRecord& kChannel = m_akChannels[i];
            BrCopyText256(kChannel.m_acName, acName);
            kChannel.m_bFirstFlag = 1;
            kChannel.m_bSecondFlag = 0;
            // Points into this object's own array, so the binding is valid only while the manager
            // stays where it is.
            kChannel.m_pkFile = &m_akFiles[uiFileRecord];
            // A set bit means free: taking slot 1 first clears bit 1, turning 0xFFFFFFFE into
            // 0xFFFFFFFC.
            m_uiFreeSlots &= ~(1u << i);
            return i;
        }
    }
    return 0;
}

std::FILE* BrLogManager::OpenLogFile(const char*) {
    return nullptr;
}

void BrLogManager::FormatLogFileName(char* pcBuffer, int iYear, int iMonth, int iDay, int iHour, int iMinute,
                                     int iSecond) {
    // Zero padding keeps the fields at fixed widths: 5 March 2024, 07:08:09 gives
    // "BrEngine_20240305_070809".
    FormatTextN(pcBuffer, kNameCapacity, "BrEngine_%04d%02d%02d_%02d%02d%02d", iYear, iMonth, iDay, iHour, iMinute,
                iSecond);
}

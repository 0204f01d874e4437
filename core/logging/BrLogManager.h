#pragma once
// The maker's log singleton: 32 named channels bound to 32 log-file records. Nothing in the
// program writes to a channel and opening the log file does nothing, so no file is made.

#include <cstdint>
#include <cstdio>

class BrLogManager {
public:
    static constexpr std::uint32_t kRecordCount = 32;
    static constexpr std::uint32_t kNameCapacity = 256;

    struct FileRecord {
        char m_acName[kNameCapacity] = {};
        std::uint8_t m_bOpen = 0;
        std::uint8_t m_bSecondFlag = 0;
        std::FILE* m_pkFile = nullptr;
        ~FileRecord();
    };

    struct ChannelRecord {
        char m_acName[kNameCapacity] = {};
        std::uint8_t m_bFirstFlag = 0;
        std::uint8_t m_bSecondFlag = 0;
        FileRecord* m_pkFile = nullptr;
    };

    // Registers "defaultLog", "debugPrint" and "debugPrintAndLog" in slots 0, 1 and 2.
    BrLogManager();
    ~BrLogManager() = default;

    BrLogManager(const BrLogManager&) = delete;
    BrLogManager& operator=(const BrLogManager&) = delete;

    // The slot of the channel of that name (any letter case), registering it in the lowest
    // free slot when new. With all 32 slots taken, or a file record index outside the
    // table, nothing is registered and 0 comes back.
    std::uint32_t AddChannel(const char* pcName, std::uint32_t uiFileRecord);
    // Does nothing: the program keeps no log file.
    std::FILE* OpenLogFile(const char* pcFileName);

    const ChannelRecord& GetChannel(std::uint32_t uiSlot) const { return m_akChannels[uiSlot % kRecordCount]; }
    bool IsSlotFree(std::uint32_t uiSlot) const { return (m_uiFreeSlots >> (uiSlot % kRecordCount)) & 1u; }

    // "BrEngine_YYYYMMDD_hhmmss" of the given local time, into a 256-character buffer.
    static void FormatLogFileName(char* pcBuffer, int iYear, int iMonth, int iDay, int iHour, int iMinute,
                                  int iSecond);

private:
    std::int32_t m_iUnusedA = -1;
    std::int32_t m_iUnusedB = -1;
    FileRecord m_akFiles[kRecordCount];
    std::uint32_t m_uiFreeSlots = 0xFFFFFFFFu;
    ChannelRecord m_akChannels[kRecordCount];
};

extern BrLogManager* g_pkLogManager;

// The maker's start-up makes the manager from slot (1, 3) before anything else; the
// application's end destroys it.
BrLogManager* BrCreateLogManager();
void BrDestroyLogManager();

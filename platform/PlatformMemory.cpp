/*
 * Maps and unmaps anonymous memory, and answers whether a byte range lies in the program's
 * unwritable segments. The first such question builds one static table from the loaded program
 * headers; later ones only scan it. Reserving and releasing share no state, so the caller has to
 * keep the size that the release needs.
 */
#include "platform/PlatformMemory.h"

#include <link.h>
#include <sys/mman.h>

#include <cstdint>

namespace {

// The program's read-only loaded segments, found once.
class ProgramConstants {
public:
    ProgramConstants() { dl_iterate_phdr(&ProgramConstants::AddSegments, this); }

    bool Hold(std::uintptr_t uiAt, std::size_t uiBytes) const {
        for (int i = 0; i < m_iSegments; ++i) {
            // Comparing with the room left, rather than adding uiBytes to uiAt, cannot wrap
            // around. In a segment from 0x1000 to 0x2000, 0x10 bytes at 0x1FF0 fit and 0x11 do
            // not.
            if (uiAt >= m_auiStart[i] && uiAt < m_auiEnd[i] && uiBytes <= m_auiEnd[i] - uiAt) {
                return true;
            }
        }
        return false;
    }

private:
    static constexpr int kMostSegments = 8;

    static int AddSegments(dl_phdr_info* pkInfo, std::size_t, void* pvConstants) {
        auto& kConstants = *static_cast<ProgramConstants*>(pvConstants);
        for (ElfW(Half) i = 0; i < pkInfo->dlpi_phnum; ++i) {
            const ElfW(Phdr)& kHeader = pkInfo->dlpi_phdr[i];
            // Read-only segments beyond the table's size are left out, so ranges in them get the
            // answer false.
            if (kHeader.p_type == PT_LOAD && (kHeader.p_flags & PF_W) == 0 &&
                kConstants.m_iSegments < kMostSegments) {
                const std::uintptr_t uiStart = pkInfo->dlpi_addr + kHeader.p_vaddr;
                kConstants.m_auiStart[kConstants.m_iSegments] = uiStart;
                kConstants.m_auiEnd[kConstants.m_iSegments] = uiStart + kHeader.p_memsz;
                ++kConstants.m_iSegments;
            }
        }
        // The program itself is listed first; the shared libraries after it are not wanted.
        return 1;
    }

    std::uintptr_t m_auiStart[kMostSegments] = {};
    std::uintptr_t m_auiEnd[kMostSegments] = {};
    int m_iSegments = 0;
};

}  // namespace

namespace platform {

void* ReserveZeroedRegion(std::size_t uiBytes) {
    void* pvBase = mmap(nullptr, uiBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return pvBase == MAP_FAILED ? nullptr : pvBase;
}

void ReleaseRegion(void* pvBase, std::size_t uiBytes) {
    if (pvBase != nullptr) {
        munmap(pvBase, uiBytes);
    }
}

bool IsInProgramConstants(const void* pvBytes, std::size_t uiBytes) {
    static const ProgramConstants s_kConstants;
    return s_kConstants.Hold(reinterpret_cast<std::uintptr_t>(pvBytes), uiBytes);
}

}  // namespace platform

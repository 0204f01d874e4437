#pragma once
// Shadows the six shader constant register files (vertex and pixel; float, integer, boolean).
// Programs write here; each file remembers the one register interval written since the last
// commit, and a commit sends each interval in one device call, so many small writes per draw
// become at most six calls.

#include "engine/core/object/NiRefObject.h"
#include "platform/gfx/GfxDevice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace gfx {
struct GfxCaps;
}

class NiD3DConstantCache : public NiRefObject {
public:
    enum File : std::uint32_t { VERTEX_FLOAT, VERTEX_INT, VERTEX_BOOL, PIXEL_FLOAT, PIXEL_INT, PIXEL_BOOL, FILE_COUNT };

    // Sizes the files from the caps; `bSoftwareVertexProcessing` is the renderer's mode.
    static NiD3DConstantCache* Create(gfx::GfxDevice* pkDevice, const gfx::GfxCaps& kCaps,
                                      bool bSoftwareVertexProcessing);
    ~NiD3DConstantCache() override;
    NiD3DConstantCache(const NiD3DConstantCache&) = delete;
    NiD3DConstantCache& operator=(const NiD3DConstantCache&) = delete;

    // Each refuses (false, nothing changed) a write past the end of its file. Float and
    // integer registers are four values, boolean registers one.
    bool SetVertexFloat(std::uint32_t uiFirst, const float* pfData, std::uint32_t uiCount, bool bSave = false);
    bool SetVertexInt(std::uint32_t uiFirst, const std::int32_t* piData, std::uint32_t uiCount, bool bSave = false);
    bool SetVertexBool(std::uint32_t uiFirst, const std::int32_t* piData, std::uint32_t uiCount, bool bSave = false);
    bool SetPixelFloat(std::uint32_t uiFirst, const float* pfData, std::uint32_t uiCount, bool bSave = false);
    bool SetPixelInt(std::uint32_t uiFirst, const std::int32_t* piData, std::uint32_t uiCount, bool bSave = false);
    bool SetPixelBool(std::uint32_t uiFirst, const std::int32_t* piData, std::uint32_t uiCount, bool bSave = false);

    // Sends the written intervals. Vertex floats sized for software processing are dropped
    // unsent while the device processes vertices in hardware.
    // Inline: most draws write no constant, and every draw commits.
    void Commit(bool bSoftwareVertexProcessingInUse) {
        if (m_bWritten) CommitWritten(bSoftwareVertexProcessingInUse);
    }

    std::uint32_t GetCapacity(File eFile) const { return m_akFiles[eFile].m_uiCapacity; }
    bool GetSoftwareProcessingFlag() const { return m_bSoftwareProcessing; }

private:
    struct RegisterFile {
        std::uint32_t m_uiCapacity = 0;
        std::uint32_t m_uiValuesPerRegister = 4;
        // Float files keep floats, the others integers; the unused pair stays empty.
        std::vector<float> m_kCurrentFloats;
        std::vector<float> m_kSavedFloats;
        std::vector<std::int32_t> m_kCurrentInts;
        std::vector<std::int32_t> m_kSavedInts;
        std::uint32_t m_uiFirst = 0;  // empty: first = capacity, end = 0
        std::uint32_t m_uiEnd = 0;
        void Size(std::uint32_t uiCapacity, std::uint32_t uiValuesPerRegister, bool bFloats);
        bool Write(std::uint32_t uiFirst, const float* pfData, std::uint32_t uiCount, bool bSave);
        bool Write(std::uint32_t uiFirst, const std::int32_t* piData, std::uint32_t uiCount, bool bSave);
        bool Fits(std::uint32_t uiFirst, std::uint32_t uiCount) const {
            // Checked without overflow: a huge first register must not wrap past the test.
            return uiFirst <= m_uiCapacity && uiCount <= m_uiCapacity - uiFirst;
        }
        void Widen(std::uint32_t uiFirst, std::uint32_t uiCount);
        bool IsDirty() const { return m_uiFirst < m_uiEnd; }
        void Clean() {
            m_uiFirst = m_uiCapacity;
            m_uiEnd = 0;
        }
    };

    explicit NiD3DConstantCache(gfx::GfxDevice* pkDevice);
    void CommitWritten(bool bSoftwareVertexProcessingInUse);

    gfx::GfxDevice* m_pkDevice;
    std::array<RegisterFile, FILE_COUNT> m_akFiles;
    bool m_bSoftwareProcessing = false;
    // Whether any file may have been written since the last commit; every file is clean
    // (first = capacity, end = 0) while not.
    bool m_bWritten = false;
};

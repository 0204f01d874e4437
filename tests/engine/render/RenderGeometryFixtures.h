#pragma once
// Small geometry and the debug-channel capture shared by the buffer and group tests.

#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/geometry/NiTriStripsData.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/render/NiDX9DebugChannel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace render_test {

// What the renderer's debug channel said while the capture lived.
class DebugCapture {
public:
    DebugCapture() {
        Texts().clear();
        NiDX9DebugChannel::SetHook(&Record);
    }
    ~DebugCapture() { NiDX9DebugChannel::SetHook(nullptr); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    static std::vector<std::string>& Texts() {
        static std::vector<std::string> s_kTexts;
        return s_kTexts;
    }

private:
    static void Record(const char* pcText) { Texts().emplace_back(pcText); }
};

// Lines of a device log that start with the prefix.
inline std::uint32_t CountCalls(const std::vector<std::string>& kLog, const std::string& kPrefix) {
    std::uint32_t uiCount = 0;
    for (const std::string& kLine : kLog) uiCount += kLine.rfind(kPrefix, 0) == 0 ? 1u : 0u;
    return uiCount;
}

// Vertex i at (i, i + 0.5, i + 0.25); normal (0, 0, 1) when asked; colour (1, 0.5, 0, 1);
// set s coordinate (s + i / 100, s + 0.5); triangles (i, i+1, i+2) wrapped at the count.
inline NiPointer<NiTriShapeData> MakeShape(std::uint16_t usVertices, bool bNormals, bool bColors,
                                           std::uint16_t usSets, std::uint16_t usTriangles = 1) {
    auto* pkVertex = new NiVec3[usVertices];
    NiVec3* pkNormal = bNormals ? new NiVec3[usVertices] : nullptr;
    NiRgba* pkColor = bColors ? new NiRgba[usVertices] : nullptr;
    NiVec2* pkTexture = usSets ? new NiVec2[static_cast<std::size_t>(usSets) * usVertices] : nullptr;
    for (std::uint16_t i = 0; i < usVertices; ++i) {
        pkVertex[i] = NiVec3(i, i + 0.5f, i + 0.25f);
        if (pkNormal) pkNormal[i] = NiVec3(0.0f, 0.0f, 1.0f);
        if (pkColor) pkColor[i] = NiRgba(1.0f, 0.5f, 0.0f, 1.0f);
        for (std::uint16_t s = 0; s < usSets; ++s) {
            pkTexture[s * usVertices + i] = NiVec2(s + i / 100.0f, s + 0.5f);
        }
    }
    auto* pusList = new std::uint16_t[3u * usTriangles];
    for (std::uint32_t t = 0; t < usTriangles; ++t) {
        for (std::uint32_t c = 0; c < 3; ++c) pusList[3 * t + c] = static_cast<std::uint16_t>((t + c) % usVertices);
    }
    return new NiTriShapeData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usSets, 0, usTriangles, pusList);
}

// Fills a partition: vertex map, weights (bones per vertex each), and a list of triangles.
inline void FillPartition(NiSkinPartition::Partition& kPartition, std::vector<std::uint16_t> kMap,
                          std::uint16_t usBonesPerVertex, std::vector<float> kWeights,
                          std::vector<std::uint16_t> kTriangles) {
    kPartition.Clear();
    kPartition.m_usVertices = static_cast<std::uint16_t>(kMap.size());
    kPartition.m_pusVertexMap = new std::uint16_t[kMap.size()];
    std::copy(kMap.begin(), kMap.end(), kPartition.m_pusVertexMap);
    kPartition.m_usBonesPerVertex = usBonesPerVertex;
    kPartition.m_usBones = usBonesPerVertex;
    if (!kWeights.empty()) {
        kPartition.m_pfWeights = new float[kWeights.size()];
        std::copy(kWeights.begin(), kWeights.end(), kPartition.m_pfWeights);
    }
    kPartition.m_usTriangles = static_cast<std::uint16_t>(kTriangles.size() / 3);
    if (!kTriangles.empty()) {
        kPartition.m_pusTriList = new std::uint16_t[kTriangles.size()];
        std::copy(kTriangles.begin(), kTriangles.end(), kPartition.m_pusTriList);
    }
}

}  // namespace render_test

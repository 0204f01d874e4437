#include "core/debug/BrRenderStats.h"

#include "core/memory/BrAlloc.h"

#include <cstdint>

namespace {

// The page shows its counts through bound signed integers, which may read the unsigned
// counts in place: a frame never comes near 2^31 of anything.
const std::int32_t* AsShown(const std::uint32_t& ruiCount) {
    return reinterpret_cast<const std::int32_t*>(&ruiCount);
}

}  // namespace

BrRenderStats* BrRenderStats::ms_pkInstance = nullptr;

BrRenderStats* BrRenderStats::Create() {
    if (ms_pkInstance == nullptr) ms_pkInstance = BrNew<BrRenderStats>(1, 3);
    return ms_pkInstance;
}

void BrRenderStats::Destroy() {
    BrDeleteTyped(1, 3, ms_pkInstance);
}

BrRenderStats::BrRenderStats() : BrDebugPage("BrRenderStats") {
    g_kRenderCounters.Reset();
}

BrRenderStats::~BrRenderStats() = default;

void BrRenderStats::OnOpen() {
    AddBoundInt("DrawCalls", AsShown(m_kShown.m_uiDrawCalls), 0, 0, "Number of draw calls:");
    AddBoundInt("Triangles", AsShown(m_kShown.m_uiTriangles), 0, 1, "Number of triangles:");
    AddBoundInt("TextureBinds", AsShown(m_kShown.m_uiTextureBinds), 0, 2, "Number of texture binds:");
    AddBoundInt("TextureClears", AsShown(m_kShown.m_uiTextureClears), 0, 3, "Number of texture clears:");
}

void BrRenderStats::Draw() {
    m_kShown = g_kRenderCounters;
    BrDebugPage::Draw();
}

void BrRenderStats::OnFrame() {
    g_kRenderCounters.Reset();
}

#pragma once
// The "BrRenderStats" debug page: how many draw calls, triangles, texture binds and texture
// clears the renderer made in the frame just drawn. The overlay draws a page before its
// frame step, so each draw shows the counts gathered since the last one and then the frame
// step starts the next count from 0.

#include "core/debug/BrDebugPage.h"
#include "core/stats/BrRenderCounters.h"

class BrRenderStats final : public BrDebugPage {
public:
    // The global page, made from slot (1, 3) by the game's creator; Create answers the one
    // that exists when called again.
    static BrRenderStats* Create();
    static void Destroy();
    static BrRenderStats* Get() { return ms_pkInstance; }

    // Sets the renderer's counters to 0.
    BrRenderStats();
    ~BrRenderStats() override;

    // Four bound integers at column 0, rows 0 to 3, one per count.
    void OnOpen() override;
    // Takes the counts into the shown copies, then draws the page.
    void Draw() override;
    // Sets the renderer's counters to 0.
    void OnFrame() override;

    // The counts the page shows.
    const BrRenderCounters& GetShown() const { return m_kShown; }

private:
    static BrRenderStats* ms_pkInstance;

    BrRenderCounters m_kShown;
};

#pragma once
// A status bar without a native widget: the panes' right edges and texts. The desktop shows
// the texts after the title of the bar's top-level window; the graphics layer may draw the bar
// into its rectangle (see kStatusBarHeight in PlatformWindow.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StatusBarModel {
public:
    static constexpr std::size_t kMaxPanes = 256;
    // Right edge of a pane that reaches the right end of the bar.
    static constexpr std::int32_t kToRightEnd = -1;

    // A new bar has one pane across the whole width, with no text.
    StatusBarModel();

    // Refuses 0 panes, more than kMaxPanes and a missing edge array. Texts of the panes that
    // remain are kept.
    bool SetParts(std::size_t count, const std::int32_t* edges);
    // Refuses a pane at or beyond the pane count. Texts are narrow (Windows-1252).
    bool SetText(std::size_t pane, std::string_view text);

    std::size_t PaneCount() const { return m_kEdges.size(); }
    std::int32_t Edge(std::size_t pane) const { return pane < m_kEdges.size() ? m_kEdges[pane] : 0; }
    std::string_view Text(std::size_t pane) const;

    // The title the desktop shows: the window title, then each non-empty pane text after " | ".
    std::string ComposeTitle(std::string_view title) const;

private:
    std::vector<std::int32_t> m_kEdges;
    std::vector<std::string> m_kTexts;
};

}  // namespace platform

/*
 * Keeps one right edge and one text per pane in two parallel vectors. The constructor and SetParts
 * give both the same length, never zero, so an index that fits one fits the other.
 */
#include "platform/window/StatusBarModel.h"

namespace platform {

StatusBarModel::StatusBarModel() : m_kEdges{kToRightEnd}, m_kTexts(1) {}

bool StatusBarModel::SetParts(std::size_t count, const std::int32_t* edges) {
    if (count == 0 || count > kMaxPanes || edges == nullptr) return false;
    m_kEdges.assign(edges, edges + count);
    // Panes cut off lose their texts; added ones start empty.
    m_kTexts.resize(count);
    return true;
}

bool StatusBarModel::SetText(std::size_t pane, std::string_view text) {
    if (pane >= m_kTexts.size()) return false;
    m_kTexts[pane].assign(text);
    return true;
}

std::string_view StatusBarModel::Text(std::size_t pane) const {
    return pane < m_kTexts.size() ? std::string_view(m_kTexts[pane]) : std::string_view();
}

std::string StatusBarModel::ComposeTitle(std::string_view title) const {
    std::string shown(title);
    // Title "Map" with texts "", "Ready" gives "Map | Ready".
    for (const std::string& text : m_kTexts) {
        if (text.empty()) continue;
        shown += " | ";
        shown += text;
    }
    return shown;
}

}  // namespace platform

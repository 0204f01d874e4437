#pragma once
// A text the shader objects own a copy of, or none.

#include <cstring>
#include <memory>

class NiD3DOwnedText {
public:
    // Null when none.
    const char* Get() const { return m_pcText.get(); }
    // Copies the text; null leaves none.
    void Set(const char* pcText) {
        if (!pcText) {
            m_pcText.reset();
            return;
        }
        const std::size_t uiLength = std::strlen(pcText);
        auto pcCopy = std::make_unique<char[]>(uiLength + 1);
        std::memcpy(pcCopy.get(), pcText, uiLength + 1);
        m_pcText = std::move(pcCopy);
    }
    void Clear() { m_pcText.reset(); }

private:
    std::unique_ptr<char[]> m_pcText;
};

#pragma once
// A document-event sink that records what a format reader plays, one line per event:
// "<Name a=Text:x b=WideText:y>", "text ...", "</>". Texts are shown as UTF-8; pieces of
// text that follow each other make one line, since parsers may split text anywhere.

#include "core/documents/BrDocumentEvents.h"
#include "core/values/BrAttribute.h"
#include "platform/PlatformText.h"

#include <string>
#include <vector>

namespace test_support {

class DocumentEventLog final : public BrDocumentEvents {
public:
    void StartElement(const char* pcName, BrAttributeList& kAttributes) override {
        std::string kLine = std::string("<") + pcName;
        for (auto* pkNode = kAttributes.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            kLine += std::string(" ") + pkNode->m_pkValue->GetName() + "=" + Describe(pkNode->m_pkValue->GetValue());
        }
        m_kLines.push_back(kLine + ">");
        ++m_uiEvents;
    }
    void Characters(const char16_t* pcText) override {
        if (!m_kLines.empty() && m_kLines.back().rfind("text ", 0) == 0) {
            m_kLines.back() += platform::WideToUtf8(pcText);
        } else {
            m_kLines.push_back("text " + platform::WideToUtf8(pcText));
        }
        ++m_uiEvents;
    }
    void EndElement() override {
        m_kLines.push_back("</>");
        ++m_uiEvents;
    }
    bool IsStopped() const override { return m_uiStopAfter != 0 && m_uiEvents >= m_uiStopAfter; }

    // "Text:abc", "WideText:abc" or "Empty".
    static std::string Describe(const BrVariant& kValue) {
        switch (kValue.GetType()) {
            case BrVariant::VariantEmpty:
                return "Empty";
            case BrVariant::VariantText:
                return "Text:" + platform::NarrowToUtf8(kValue.GetText());
            case BrVariant::VariantWideText:
                return "WideText:" + platform::WideToUtf8(kValue.GetWideText());
            default: {
                char acText[256];
                kValue.ToText(acText, sizeof(acText));
                return "Other:" + std::string(acText);
            }
        }
    }

    std::vector<std::string> m_kLines;
    std::size_t m_uiEvents = 0;
    std::size_t m_uiStopAfter = 0;
};

}  // namespace test_support

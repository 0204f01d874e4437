/*
 * Turns the rows of a CSV scan into document events. Read opens the root element and starts the
 * scan, which calls back BeginTable and then AddRow; the first row supplies the attribute names,
 * and each later one becomes an element closed at once.
 */
#include "core/documents/BrCsvReader.h"

#include "core/documents/BrDocumentEvents.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrTextBuffers.h"
#include "core/values/BrAttribute.h"
#include "core/values/BrVariant.h"

BrCsvReader::BrCsvReader(BrDocumentEvents& kEvents) : m_kEvents(kEvents) {
    BrCopyString(m_acRowName, sizeof(m_acRowName), "CSVEntry");
}

void BrCsvReader::Read(const char* pcPath, int) {
    {
        BrAttributeList kNoAttributes(1, 2);
        m_kEvents.StartElement("CSVTable", kNoAttributes);
    }
    ParseFile(pcPath);
    m_kEvents.EndElement();
    m_kHeader.Clear();
}

// Set again for each table, so a reader used twice takes a fresh header.
void BrCsvReader::BeginTable() { m_ucHeaderPending = 1; }

void BrCsvReader::AddRow(BrCsvFields& kFields) {
    if (m_ucHeaderPending != 0) {
        m_kHeader.Assign(kFields);
        for (std::uint32_t i = 0; i < BrCsvFields::kMaxFields; ++i) {
            const BrVariant* pkName = m_kHeader.Get(i);
            if (pkName != nullptr) {
                pkName->ToText(m_aacColumnNames[i], kColumnNameCapacity);
            } else {
                // The name buffers outlast a table, so an earlier table's name would otherwise
                // stay here.
                m_aacColumnNames[i][0] = '\0';
            }
        }
        m_ucHeaderPending = 0;
        return;
    }
    const BrVariant kEmpty;
    BrAttributeList kAttributes(1, 2);
    bool bComplete = true;
    for (std::uint32_t i = 0; i < m_kHeader.GetCount() && bComplete; ++i) {
        // With the header "id,name", the row "7," gives id the text 7 and name the empty value.
        BrAttribute* pkAttribute = BrNew<BrAttribute>(1, 2, m_aacColumnNames[i], *kFields.Get(i, &kEmpty), 1u, 2u);
        if (pkAttribute == nullptr || kAttributes.PushBack(pkAttribute) == nullptr) {
            BrDeleteTyped(1, 2, pkAttribute);
            bComplete = false;
        }
    }
    // A row whose memory ran out is dropped whole rather than delivered with columns missing.
    if (bComplete) {
        m_kEvents.StartElement(m_acRowName, kAttributes);
        m_kEvents.EndElement();
    }
    // The attributes are deleted once the events have returned, so a receiver must copy what it
    // keeps.
    for (auto* pkNode = kAttributes.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrDeleteTyped(1, 2, pkNode->m_pkValue);
    }
}

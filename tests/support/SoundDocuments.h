#pragma once
// Sound definition documents written with the project's own document writers: the
// definitions file ("SoundDefinition" elements naming set documents) and set documents
// ("State" elements holding "Persistent" and "Event" definitions). Attribute values are
// written as texts, the way XML carries them.

#include "core/documents/BrArchiveWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace test_support {

using SoundAttributes = std::vector<std::pair<std::string, std::string>>;

struct SoundEntry {
    std::string m_kTag;  // "Persistent" or "Event"
    SoundAttributes m_kAttributes;
};

struct SoundStateEntries {
    std::string m_kName;
    std::vector<SoundEntry> m_kEntries;
};

// One element with its attributes, around whatever `body` writes.
template <class Body>
void WriteSoundElement(BrArchiveWriter& kWriter, const std::string& kTag, const SoundAttributes& kAttributes,
                       Body&& body) {
    kWriter.BeginElement(kTag.c_str());
    for (const auto& [kName, kValue] : kAttributes) {
        kWriter.WriteString(kName.c_str(), kValue.c_str());
    }
    body();
    kWriter.EndElement(kTag.c_str());
}

// False when the writer could not be made or the file not written.
inline bool WriteSoundSet(BrArchiveWriterFactory pfnCreate, const std::string& kPath,
                          const std::vector<SoundStateEntries>& kStates) {
    BrArchiveWriter* pkWriter = pfnCreate(kPath.c_str());
    if (pkWriter == nullptr) return false;
    pkWriter->BeginDocument();
    WriteSoundElement(*pkWriter, "SoundSet", {}, [&] {
        for (const SoundStateEntries& kState : kStates) {
            WriteSoundElement(*pkWriter, "State", {{"Name", kState.m_kName}}, [&] {
                for (const SoundEntry& kEntry : kState.m_kEntries) {
                    WriteSoundElement(*pkWriter, kEntry.m_kTag, kEntry.m_kAttributes, [] {});
                }
            });
        }
    });
    return pkWriter->Close();
}

// Each pair is a set's name and the path of its document.
inline bool WriteSoundDefinitions(BrArchiveWriterFactory pfnCreate, const std::string& kPath,
                                  const std::vector<std::pair<std::string, std::string>>& kSets) {
    BrArchiveWriter* pkWriter = pfnCreate(kPath.c_str());
    if (pkWriter == nullptr) return false;
    pkWriter->BeginDocument();
    WriteSoundElement(*pkWriter, "SoundDefinitions", {}, [&] {
        for (const auto& [kName, kFile] : kSets) {
            WriteSoundElement(*pkWriter, "SoundDefinition", {{"Name", kName}, {"File", kFile}}, [] {});
        }
    });
    return pkWriter->Close();
}

}  // namespace test_support

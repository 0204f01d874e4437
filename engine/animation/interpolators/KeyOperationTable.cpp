/*
 * Fills the process-wide operation and stride tables, one slot per content and kind. Static
 * initialisation walks all 36 combinations, skips those that are no key pair and registers the
 * rest through the definer of their content. The tables need no constructor run, so a registration
 * from another file's initialiser finds them usable, and the filled flag makes the later attempt a
 * no-op.
 */
#include "engine/animation/interpolators/KeyOperationTable.h"

#include "engine/animation/interpolators/NiBoolKey.h"
#include "engine/animation/interpolators/NiColorKey.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiRotationKey.h"

// Both tables are zero until static initialisation below fills them; being plain arrays
// they are zero before any initialiser runs, in whatever order the files start.
KeyOperationTable g_kKeyOperationTable;
KeySizeTable g_kKeySizeTable;

std::uint32_t NiRegisterKeyType(KeyContent eContent, KeyKind eKind, KeyOperationTable& kOperations,
                                KeySizeTable& kSizes) {
    // The pair test comes first because the filled flag is looked up without a range check.
    if (!NiIsKeyPair(eContent, eKind) || kOperations.IsFilled(eContent, eKind)) return 0;
    KeyOperations kPair;
    std::uint8_t ucStride = 0;
    bool bDefined = false;
    switch (eContent) {
        case ContentFloat: bDefined = NiDefineFloatKeys(eKind, kPair, ucStride); break;
        case ContentPosition: bDefined = NiDefinePositionKeys(eKind, kPair, ucStride); break;
        case ContentRotation: bDefined = NiDefineRotationKeys(eKind, kPair, ucStride); break;
        case ContentColor: bDefined = NiDefineColorKeys(eKind, kPair, ucStride); break;
        case ContentBool: bDefined = NiDefineBoolKeys(eKind, kPair, ucStride); break;
        default: break;
    }
    // A pair its definer refuses is not marked filled, so it keeps null operations and stride 0
    // and may be registered again later.
    if (!bDefined) return 0;
    kOperations.Fill(eContent, eKind, kPair);
    kSizes.SetKeySize(eContent, eKind, ucStride);
    return 1;
}

namespace {

std::uint32_t RegisterEveryKeyType() {
    std::uint32_t uiRegistered = 0;
    for (std::uint32_t uiContent = 0; uiContent < KEY_CONTENT_COUNT; ++uiContent) {
        for (std::uint32_t uiKind = 0; uiKind < KEY_KIND_COUNT; ++uiKind) {
            // Content 4 has no pairs, so its whole row is skipped. The last slot used is bool
            // step, 5 x 6 + 5 = 35.
            if (!NiIsKeyPair(uiContent, uiKind)) continue;
            uiRegistered += NiRegisterKeyType(static_cast<KeyContent>(uiContent), static_cast<KeyKind>(uiKind));
        }
    }
    return uiRegistered;
}

// Fills the process-wide tables before the program entry.
[[maybe_unused]] const std::uint32_t g_uiKeyTypesAtStart = RegisterEveryKeyType();

}  // namespace

/*
 * Maps the serial numbers of saved objects to the objects loaded for them. Registering and
 * resolving both go by IdentityOf, where 0 stands for no object, so a value that cannot be read is
 * refused on the way in and resolves to null on the way out. The map is made at the first
 * registration and deleted with the links; the objects in it are not owned.
 */
#include "core/documents/BrObjectLinks.h"

#include "core/containers/BrStringMap.h"
#include "core/values/BrVariant.h"

namespace {

constexpr std::uint32_t kBuckets = 61;
constexpr std::int32_t kLoad = 2;

// Reads "0x" and hexadecimal digits in either letter case: "0x0000001F" gives 1 * 16 + 15 = 31. A
// missing prefix, a foreign character or a value beyond 32 bits gives 0.
template <typename CharT>
std::uint32_t ParseHex(const CharT* pcText) {
    // The second character is read only after a '0', so an empty text is not read past its
    // terminator.
    if (pcText[0] != CharT('0') || (pcText[1] != CharT('x') && pcText[1] != CharT('X'))) {
        return 0;
    }
    std::uint64_t ullValue = 0;
    const CharT* pc = pcText + 2;
    for (; *pc != CharT('\0'); ++pc) {
        std::uint32_t uiDigit;
        if (*pc >= CharT('0') && *pc <= CharT('9')) {
            uiDigit = static_cast<std::uint32_t>(*pc - CharT('0'));
        } else if (*pc >= CharT('a') && *pc <= CharT('f')) {
            uiDigit = static_cast<std::uint32_t>(*pc - CharT('a')) + 10;
        } else if (*pc >= CharT('A') && *pc <= CharT('F')) {
            uiDigit = static_cast<std::uint32_t>(*pc - CharT('A')) + 10;
        } else {
            return 0;
        }
        ullValue = ullValue * 16 + uiDigit;
        // Tested at each digit, so the 64-bit value cannot overflow however long the text is;
        // leading zeros do no harm.
        if (ullValue > 0xFFFFFFFFull) {
            return 0;
        }
    }
    // A bare "0x" has no digits and names no object.
    return pc == pcText + 2 ? 0 : static_cast<std::uint32_t>(ullValue);
}

}  // namespace

BrObjectLinks::~BrObjectLinks() {
    if (m_pkObjects != nullptr) {
        BrDeleteTyped(1, 2, m_pkObjects);
    }
}

std::uint32_t BrObjectLinks::IdentityOf(const BrVariant& kValue) {
    switch (kValue.GetType()) {
        case BrVariant::VariantText: return ParseHex(kValue.GetText());
        case BrVariant::VariantWideText: return ParseHex(kValue.GetWideText());
        case BrVariant::VariantPointer:
        case BrVariant::VariantUInt64:
        case BrVariant::VariantInt64: {
            std::uint64_t ullValue = 0;
            kValue.ToUInt64(ullValue);
            // A larger value becomes 0 instead of being cut to 32 bits, where it could match
            // another object's number.
            return ullValue <= 0xFFFFFFFFull ? static_cast<std::uint32_t>(ullValue) : 0;
        }
        default: return 0;
    }
}

bool BrObjectLinks::Register(std::uint32_t uiIdentity, void* pvObject) {
    if (uiIdentity == 0) {
        return false;
    }
    if (m_pkObjects == nullptr) {
        m_pkObjects = BrNew<BrStringMap<void*>>(1, 2, 1u, 2u, 2u, kBuckets, kLoad);
        if (m_pkObjects == nullptr) {
            return false;
        }
    }
    return m_pkObjects->Insert(BrStringKey::Integer(uiIdentity), pvObject);
}

void* BrObjectLinks::Resolve(std::uint32_t uiIdentity) const {
    if (m_pkObjects == nullptr || uiIdentity == 0) {
        return nullptr;
    }
    void** ppvObject = m_pkObjects->Find(BrStringKey::Integer(uiIdentity));
    return ppvObject != nullptr ? *ppvObject : nullptr;
}

std::uint32_t BrObjectLinks::GetCount() const { return m_pkObjects != nullptr ? m_pkObjects->GetCount() : 0; }

#pragma once
// One attribute of an element as the document readers deliver it: a name of up to 127
// characters and a value. An element's attributes travel as a BrList of them in document
// order.

#include "core/containers/BrList.h"
#include "core/text/BrFieldCompare.h"
#include "core/values/BrVariant.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

class BrAttribute {
public:
    static constexpr std::uint32_t kNameCapacity = 128;

    // Names longer than 127 characters are cut to fit.
    BrAttribute(const char* pcName, const char16_t* pcWideText);
    BrAttribute(const char* pcName, const BrVariant& kValue);
    BrAttribute(const char* pcName, const BrVariant& kValue, std::uint32_t uiCategory, std::uint32_t uiSub);

    // The attribute renamed (cut to fit as above) and given a new wide text of uiLength units,
    // owned as the constructor's; the value's block is reused where the text fits.
    void Reset(std::string_view kName, const char16_t* pcWideText, std::uint32_t uiLength);
    // The same with the text given as uiBytes of UTF-8, widened straight into the value's block.
    void ResetUtf8(std::string_view kName, const char* pcUtf8, std::uint32_t uiBytes);
    // The attribute renamed and given a copy of the value (BrVariant::Assign).
    void Reset(std::string_view kName, const BrVariant& kValue);

    // The name cut to fit as above; a name the attribute already has is not written again
    // (a refilled attribute mostly keeps its name from element to element; names are short,
    // so they are compared in place rather than through a library call).
    void Rename(std::string_view kName) {
        const std::size_t uiLength = kName.size() < kNameCapacity ? kName.size() : kNameCapacity - 1;
        std::size_t uiSame = 0;
        while (uiSame < uiLength && m_acName[uiSame] == kName[uiSame]) {
            ++uiSame;
        }
        if (uiSame == uiLength && m_acName[uiLength] == '\0') {
            return;
        }
        // The new name may be a run of the old one.
        std::memmove(m_acName, kName.data(), uiLength);
        m_acName[uiLength] = '\0';
    }

    // Rename for a name of uiLength characters (below kNameCapacity) followed by zeros up to
    // a multiple of eight bytes: compared a word at a time, the field's bytes past the name's
    // terminator left out.
    void RenameFromPadded(const char* pcPadded, std::uint32_t uiLength) {
        const std::uint32_t uiBytes = uiLength + 1;
        std::uint64_t ullOwn;
        std::uint64_t ullNew;
        std::memcpy(&ullOwn, m_acName, 8);
        std::memcpy(&ullNew, pcPadded, 8);
        if (uiBytes <= 8) {
            // Most names: one word, masked to the name and its terminator.
            const std::uint32_t uiBits = 8 * uiBytes;
            const std::uint64_t ullMask =
                std::endian::native == std::endian::little ? ~0ull >> (64 - uiBits) : ~0ull << (64 - uiBits);
            if (((ullOwn ^ ullNew) & ullMask) == 0) {
                return;
            }
        } else if (ullOwn == ullNew && BrSameBytesInFields(m_acName, pcPadded, 8, uiBytes)) {
            return;
        }
        std::memcpy(m_acName, pcPadded, uiBytes);
    }

    const char* GetName() const { return m_acName; }
    const BrVariant& GetValue() const { return m_kValue; }
    BrVariant& GetValue() { return m_kValue; }

private:
    // Zeros past the name at first: readers may read the whole field.
    char m_acName[kNameCapacity] = {};
    BrVariant m_kValue;
};

class BrAttributeList : public BrList<BrAttribute> {
public:
    using BrList<BrAttribute>::BrList;

    // The value of the first attribute named pcName (any letter case), or pkDefault.
    static BrVariant* Find(const BrList<BrAttribute>& kList, const char* pcName, BrVariant* pkDefault = nullptr);
};

#include "core/documents/BrSchemaNode.h"

#include "core/containers/BrStringMap.h"
#include "core/documents/BrDocumentEvents.h"
#include "core/documents/BrSerialisable.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrString.h"
#include "core/text/BrFieldCompare.h"
#include "core/text/BrTextBuffers.h"
#include "core/text/BrWString.h"
#include "core/values/BrAttribute.h"
#include "core/values/BrNumberText.h"
#include "platform/PlatformMemory.h"
#include "platform/PlatformMessage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

namespace {

template <typename T>
T& Member(void* pvMember) {
    return *static_cast<T*>(pvMember);
}

// The value's text form in a temporary block of the slot, then the member's own copy of it.
template <typename CharT, typename Fill>
CharT* CopyThroughSlot(BrAllocator* pkAllocator, std::uint32_t uiLength, Fill fnFill) {
    auto* pcBuffer = static_cast<CharT*>(pkAllocator->Allocate(sizeof(CharT) * (std::size_t(uiLength) + 1)));
    if (pcBuffer == nullptr) {
        return nullptr;
    }
    fnFill(pcBuffer, uiLength + 1);
    auto* pcCopy =
        static_cast<CharT*>(pkAllocator->AllocateCopy(sizeof(CharT) * (std::size_t(uiLength) + 1), pcBuffer));
    pkAllocator->Free(pcBuffer);
    return pcCopy;
}

// The new copy is made before the old one is given back, so a failed copy keeps the old text.
template <typename CharT>
void ReplaceOwned(BrAllocator* pkAllocator, CharT*& rpcMember, CharT* pcCopy) {
    if (pcCopy == nullptr) {
        return;
    }
    if (rpcMember != nullptr) {
        pkAllocator->FreeCopy(rpcMember);
    }
    rpcMember = pcCopy;
}

// Whether the uiBytes at pcText are all ASCII, a word at a time.
bool IsAscii(const char* pcText, std::size_t uiBytes) {
    std::uint64_t ullAny = 0;
    std::size_t i = 0;
    for (; i + 8 <= uiBytes; i += 8) {
        std::uint64_t ullWord;
        std::memcpy(&ullWord, pcText + i, 8);
        ullAny |= ullWord;
    }
    for (; i < uiBytes; ++i) ullAny |= static_cast<unsigned char>(pcText[i]);
    return (ullAny & 0x8080808080808080ull) == 0;
}

// The allocated kinds out of line: every other kind is one call, made without saving
// registers first.
[[gnu::noinline]] void ApplyAllocatedText(const BrMemberBinding& kBinding, BrVariant& kValue) {
    BrAllocator* pkAllocator = BrGetAllocator(kBinding.m_uiCategory, kBinding.m_uiSub);
    char* pcCopy = CopyThroughSlot<char>(pkAllocator, kValue.TextLength(),
                                         [&](char* pcBuffer, std::uint32_t uiSize) { kValue.ToText(pcBuffer, uiSize); });
    ReplaceOwned(pkAllocator, Member<char*>(kBinding.m_kTarget.pvMember), pcCopy);
}

[[gnu::noinline]] void ApplyAllocatedWText(const BrMemberBinding& kBinding, BrVariant& kValue) {
    BrAllocator* pkAllocator = BrGetAllocator(kBinding.m_uiCategory, kBinding.m_uiSub);
    char16_t* pcCopy = CopyThroughSlot<char16_t>(
        pkAllocator, kValue.TextLength(),
        [&](char16_t* pcBuffer, std::uint32_t uiSize) { kValue.ToWideText(pcBuffer, uiSize); });
    ReplaceOwned(pkAllocator, Member<char16_t*>(kBinding.m_kTarget.pvMember), pcCopy);
}

// Names match ignoring ASCII case only.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void BrMemberBinding::Apply(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue) const {
    void* pvMember = m_kTarget.pvMember;
    switch (m_uiKind) {
        case AllocatedText: ApplyAllocatedText(*this, kValue); return;
        case AllocatedWText: ApplyAllocatedWText(*this, kValue); return;
        case TextBuffer: kValue.ToText(static_cast<char*>(pvMember), m_uiBufferSize); return;
        case WTextBuffer: kValue.ToWideText(static_cast<char16_t*>(pvMember), m_uiBufferSize); return;
        case Float: kValue.ToFloat(Member<float>(pvMember)); return;
        case Double: kValue.ToDouble(Member<double>(pvMember)); return;
        case UInt8: kValue.ToUInt8(Member<std::uint8_t>(pvMember)); return;
        case UInt16: kValue.ToUInt16(Member<std::uint16_t>(pvMember)); return;
        case Int32: kValue.ToInt32(Member<std::int32_t>(pvMember)); return;
        case Int64: kValue.ToInt64(Member<std::int64_t>(pvMember)); return;
        case Int8: kValue.ToInt8(Member<std::int8_t>(pvMember)); return;
        case Int16: kValue.ToInt16(Member<std::int16_t>(pvMember)); return;
        case UInt32: kValue.ToUInt32(Member<std::uint32_t>(pvMember)); return;
        case UInt64: kValue.ToUInt64(Member<std::uint64_t>(pvMember)); return;
        case Bool: kValue.ToBool(Member<bool>(pvMember)); return;
        case String: kValue.ToString(Member<BrString>(pvMember)); return;
        case WString: kValue.ToWString(Member<BrWString>(pvMember)); return;
        case Callback:
            if (m_kTarget.pfnCallback != nullptr) {
                m_kTarget.pfnCallback(pkObject, pcName, kValue);
            }
            return;
        default: return;
    }
}

namespace {

// BrVariant::ReadInteger and ReadFloatingPoint for the element loop: an integer through one
// copy for each limit (no call through the variant, no limit chosen per value), a plain
// decimal in line, any other number form by the variant.
[[gnu::noinline]] std::int64_t ReadNarrowInteger(const char* pcText) { return BrParseDecimal(pcText, false); }
[[gnu::noinline]] std::int64_t ReadWideInteger(const char* pcText) { return BrParseDecimal(pcText, true); }
inline double ReadFloatingPoint(const char* pcText) {
    const char* pcStart = pcText;
    while (BrIsNumberSpace(*pcStart)) ++pcStart;
    double dValue;
    return BrParsePlainDecimal(pcStart, dValue) ? dValue : BrVariant::ReadFloatingPoint(pcText);
}

// BrMemberBinding::Apply of a binary document's number to a number or bool binding, stored as
// the variant's conversion would store it (integers through their 64 bits, floats only into a
// float); false, nothing stored, for any other pair.
[[gnu::always_inline]] inline bool StoreNumber(const BrMemberBinding& kBinding, const BrBinaryAttributes::Entry& kEntry) {
    void* pvMember = kBinding.m_kTarget.pvMember;
    using enum BrMemberBinding::Kind;
    if (kEntry.m_eType == BrVariant::VariantFloat) {
        if (kBinding.m_uiKind != Float) return false;
        Member<float>(pvMember) = kEntry.m_fValue;
        return true;
    }
    if (kEntry.m_eType != BrVariant::VariantUInt64 && kEntry.m_eType != BrVariant::VariantInt64) return false;
    const std::uint64_t ullValue = kEntry.m_ullValue;
    switch (kBinding.m_uiKind) {
        case UInt8: Member<std::uint8_t>(pvMember) = static_cast<std::uint8_t>(ullValue); return true;
        case UInt16: Member<std::uint16_t>(pvMember) = static_cast<std::uint16_t>(ullValue); return true;
        case Int32: Member<std::int32_t>(pvMember) = static_cast<std::int32_t>(ullValue); return true;
        case Int64: Member<std::int64_t>(pvMember) = static_cast<std::int64_t>(ullValue); return true;
        case Int8: Member<std::int8_t>(pvMember) = static_cast<std::int8_t>(ullValue); return true;
        case Int16: Member<std::int16_t>(pvMember) = static_cast<std::int16_t>(ullValue); return true;
        case UInt32: Member<std::uint32_t>(pvMember) = static_cast<std::uint32_t>(ullValue); return true;
        case UInt64: Member<std::uint64_t>(pvMember) = ullValue; return true;
        case Bool: Member<bool>(pvMember) = ullValue != 0; return true;
        default: return false;
    }
}

// BrMemberBinding::ApplyReading, in line in the element loop, where most attributes end.
[[gnu::always_inline]] inline bool ApplyReadingTo(const BrMemberBinding& kBinding, const char* pcText) {
    void* pvMember = kBinding.m_kTarget.pvMember;
    const std::uint32_t uiBufferSize = kBinding.m_uiBufferSize;
    using enum BrMemberBinding::Kind;
    switch (kBinding.m_uiKind) {
        case Float: Member<float>(pvMember) = static_cast<float>(ReadFloatingPoint(pcText)); return true;
        case Double: Member<double>(pvMember) = ReadFloatingPoint(pcText); return true;
        case UInt8: Member<std::uint8_t>(pvMember) = static_cast<std::uint8_t>(ReadNarrowInteger(pcText)); return true;
        case UInt16: Member<std::uint16_t>(pvMember) = static_cast<std::uint16_t>(ReadNarrowInteger(pcText)); return true;
        case Int32: Member<std::int32_t>(pvMember) = static_cast<std::int32_t>(ReadNarrowInteger(pcText)); return true;
        case Int64: Member<std::int64_t>(pvMember) = ReadWideInteger(pcText); return true;
        case Int8: Member<std::int8_t>(pvMember) = static_cast<std::int8_t>(ReadNarrowInteger(pcText)); return true;
        case Int16: Member<std::int16_t>(pvMember) = static_cast<std::int16_t>(ReadNarrowInteger(pcText)); return true;
        case UInt32: Member<std::uint32_t>(pvMember) = static_cast<std::uint32_t>(ReadNarrowInteger(pcText)); return true;
        case UInt64: Member<std::uint64_t>(pvMember) = static_cast<std::uint64_t>(ReadWideInteger(pcText)); return true;
        case Bool: Member<bool>(pvMember) = BrVariant::ReadsAsTrue(pcText); return true;
        case TextBuffer: {
            // The part that fits, when it is ASCII: what the wide text narrows to there.
            if (uiBufferSize == 0) return true;
            const void* pvEnd = std::memchr(pcText, '\0', uiBufferSize);
            const std::size_t uiLength =
                pvEnd != nullptr ? static_cast<std::size_t>(static_cast<const char*>(pvEnd) - pcText) : uiBufferSize - 1;
            if (!IsAscii(pcText, uiLength)) return false;
            std::memcpy(pvMember, pcText, uiLength);
            static_cast<char*>(pvMember)[uiLength] = '\0';
            return true;
        }
        case String: {
            // A short ASCII text, which the wide text's narrowing would give unit for unit.
            const void* pvEnd = std::memchr(pcText, '\0', BrMemberBinding::kShortAscii + 1);
            if (pvEnd == nullptr) {
                return false;
            }
            const auto uiLength = static_cast<std::uint32_t>(static_cast<const char*>(pvEnd) - pcText);
            if (!IsAscii(pcText, uiLength)) {
                return false;
            }
            Member<BrString>(pvMember).Assign(pcText, uiLength);
            return true;
        }
        default: return false;
    }
}

}  // namespace

bool BrMemberBinding::ApplyReading(const char* pcText) const {
    return ApplyReadingTo(*this, pcText);
}

void BrSchemaNode::LowerName(const char* pcName, std::size_t uiLength, char* pcLower) {
    for (std::size_t i = 0; i < uiLength; ++i) {
        pcLower[i] = LowerAscii(pcName[i]);
    }
    pcLower[uiLength] = '\0';
}

template <typename T>
bool BrSchemaNode::EnterKey(Map<T>*& rpkMap, const BrStringKey& kKey, T kValue) {
    if (rpkMap == nullptr) {
        void* pvMap = m_pkArena->Allocate(sizeof(Map<T>));
        if (pvMap == nullptr) {
            return false;
        }
        rpkMap = ::new (pvMap) Map<T>(m_pkArena, m_pkArena, kBucketCount, -1);
        if (rpkMap->GetBucketCount() != kBucketCount) {
            rpkMap->~Map<T>();
            rpkMap = nullptr;
            return false;
        }
    }
    return rpkMap->Insert(kKey, kValue);
}

// Keys are copies in the node's arena, which the map borrows. Returns where the entered
// value lives in the map, or null when the key was there already or the memory was not.
template <typename T>
T* BrSchemaNode::Enter(Map<T>*& rpkMap, MapKind eMap, const char* pcKey, std::size_t uiLength, T kValue) {
    const std::size_t uiBytes = uiLength + 1;
    const auto* pcCopy = static_cast<const char*>(m_pkArena->AllocateCopy(uiBytes, pcKey));
    if (pcCopy == nullptr) {
        return nullptr;
    }
    const BrStringKey kKey = BrStringKey::Borrowed(pcCopy, static_cast<std::uint32_t>(uiBytes));
    T* pkSlot = EnterKey(rpkMap, kKey, kValue) ? rpkMap->Find(kKey) : nullptr;
    ForgetTags();
    // A child schema is recorded as the node itself, a creator as where the map keeps it.
    if constexpr (std::is_same_v<T, BrSchemaNode*>) {
        Record(eMap, pcCopy, pcCopy, uiBytes, pkSlot != nullptr, pkSlot != nullptr ? *pkSlot : nullptr);
    } else {
        Record(eMap, pcCopy, pcCopy, uiBytes, pkSlot != nullptr, pkSlot);
    }
    return pkSlot;
}

void BrSchemaNode::Record(MapKind eMap, const char* pcKey, const char* pcSpelling, std::size_t uiKeyBytes,
                          bool bEntered, void* pvValue) {
    if (m_uiDeclaredCount == m_uiDeclaredCapacity) {
        const std::uint32_t uiCapacity = m_uiDeclaredCapacity == 0 ? 16 : 2 * m_uiDeclaredCapacity;
        auto* pkDeclared = static_cast<Declared*>(m_pkArena->Allocate(sizeof(Declared) * uiCapacity));
        if (pkDeclared == nullptr) {
            // Without its record the node cannot be checked again: the next element starts
            // from a cleared one.
            m_bDiverged = true;
            return;
        }
        if (m_uiDeclaredCount != 0) {
            std::memcpy(pkDeclared, m_pkDeclared, sizeof(Declared) * m_uiDeclaredCount);
        }
        m_pkDeclared = pkDeclared;
        m_uiDeclaredCapacity = uiCapacity;
    }
    Declared& kDeclared = m_pkDeclared[m_uiDeclaredCount++];
    kDeclared.m_pcKey = pcKey;
    kDeclared.m_pcSpelling = pcSpelling;
    kDeclared.m_pcConstantName = nullptr;
    kDeclared.m_uiKeyBytes = static_cast<std::uint32_t>(uiKeyBytes);
    kDeclared.m_eMap = eMap;
    kDeclared.m_bEntered = bEntered;
    switch (eMap) {
        case MapKind::Bindings: kDeclared.m_kValue.pkBinding = static_cast<BrMemberBinding*>(pvValue); break;
        case MapKind::Creators: kDeclared.m_kValue.ppfnCreator = static_cast<BrChildCreator*>(pvValue); break;
        case MapKind::CreatorsWithAttributes:
            kDeclared.m_kValue.ppfnCreatorWithAttributes = static_cast<BrChildCreatorWithAttributes*>(pvValue);
            break;
        case MapKind::ChildSchemas:
            kDeclared.m_kValue.pkChild = static_cast<BrSchemaNode*>(pvValue);
            if (bEntered && m_uiChildCount++ == 0) {
                m_uiFirstChild = m_uiDeclaredCount - 1;
            }
            break;
    }
    m_uiReplayed = m_uiDeclaredCount;
}

bool BrSchemaNode::NamedAsDeclaredSpelled(Declared& kDeclared, const char* pcName) {
    if (!SpelledAs(pcName, kDeclared.m_pcSpelling, kDeclared.m_uiKeyBytes)) {
        return false;
    }
    if (platform::IsInProgramConstants(pcName, kDeclared.m_uiKeyBytes)) {
        kDeclared.m_pcConstantName = pcName;
    }
    return true;
}

BrSchemaNode::Declared* BrSchemaNode::RepeatedAsSpelled(MapKind eMap, const char* pcName) {
    if (!Replaying()) {
        return nullptr;
    }
    Declared& kNext = m_pkDeclared[m_uiReplayed];
    if (kNext.m_eMap != eMap || !NamedAsDeclared(kNext, pcName)) {
        return nullptr;
    }
    ++m_uiReplayed;
    return &kNext;
}

BrSchemaNode::Declared* BrSchemaNode::NextDeclared(MapKind eMap, const char* pcKey, std::size_t uiLength,
                                                   bool bLowered) {
    if (!Replaying()) {
        return nullptr;
    }
    Declared& kNext = m_pkDeclared[m_uiReplayed];
    bool bSame = kNext.m_eMap == eMap && kNext.m_uiKeyBytes == uiLength + 1;
    if (bSame && std::memcmp(pcKey, kNext.m_pcSpelling, uiLength) != 0) {
        // Spelled otherwise: for a binding, the same key in other letter case is the same entry.
        bSame = bLowered;
        for (std::size_t i = 0; i < uiLength && bSame; ++i) {
            bSame = LowerAscii(pcKey[i]) == kNext.m_pcKey[i];
        }
    }
    if (!bSame) {
        Diverge();
        return nullptr;
    }
    ++m_uiReplayed;
    return &kNext;
}

void BrSchemaNode::Diverge() const {
    for (std::uint32_t i = m_uiDeclaredCount; i-- > m_uiReplayed;) {
        const Declared& kDeclared = m_pkDeclared[i];
        if (!kDeclared.m_bEntered) {
            continue;
        }
        const BrStringKey kKey = BrStringKey::Borrowed(kDeclared.m_pcKey, kDeclared.m_uiKeyBytes);
        switch (kDeclared.m_eMap) {
            case MapKind::Bindings: m_pkBindings->Remove(kKey); break;
            case MapKind::Creators: m_pkCreators->Remove(kKey); break;
            case MapKind::CreatorsWithAttributes: m_pkCreatorsWithAttributes->Remove(kKey); break;
            case MapKind::ChildSchemas:
                m_pkChildSchemas->Remove(kKey);
                --m_uiChildCount;
                break;
        }
    }
    m_uiDeclaredCount = m_uiReplayed;
    m_bDiverged = true;
    ForgetLookUps();
    ForgetTags();
}

template <typename Fn>
bool BrSchemaNode::EachChild(Fn fnVisit) const {
    for (std::uint32_t i = m_uiFirstChild, uiLeft = m_uiChildCount; uiLeft > 0; ++i) {
        const Declared& kDeclared = m_pkDeclared[i];
        if (kDeclared.m_eMap == MapKind::ChildSchemas && kDeclared.m_bEntered) {
            --uiLeft;
            if (!fnVisit(kDeclared.m_kValue.pkChild)) {
                return false;
            }
        }
    }
    return true;
}

void BrSchemaNode::Settle() const {
    if (Replaying()) {
        Diverge();
    }
    EachChild([](BrSchemaNode* pkChild) {
        pkChild->Settle();
        return true;
    });
}

bool BrSchemaNode::RecycleSettled() {
    if (m_bDiverged || !EachChild([](BrSchemaNode* pkChild) { return pkChild->RecycleSettled(); })) {
        return false;
    }
    m_uiReplayed = 0;
    m_uiLookUp = 0;
    m_pfnTextHook = nullptr;
    return true;
}

void BrSchemaNode::Recycle() {
    // Dropped entries leave their blocks in the arena: such a node starts again cleared, so
    // the arena does not grow from element to element. Children recycled before a diverged
    // one was met go with the rest.
    if (!RecycleSettled()) {
        Clear();
    }
}

void BrSchemaNode::AddSpelledBinding(const char* pcName, const BrMemberBinding& kBinding) {
    if (Replaying()) {
        Declared& kNext = m_pkDeclared[m_uiReplayed];
        if (kNext.m_eMap == MapKind::Bindings && NamedAsDeclaredSpelled(kNext, pcName)) {
            ++m_uiReplayed;
            *kNext.m_kValue.pkBinding = kBinding;
            return;
        }
    }
    AddNewBinding(pcName, kBinding);
}

void BrSchemaNode::AddNewBinding(const char* pcName, const BrMemberBinding& kBinding) {
    const std::size_t uiLength = std::strlen(pcName);
    if (uiLength >= kNameCapacity) {
        // The message shows the name's start only.
        constexpr std::size_t uiShown = 64;
        platform::DebugOutput(std::string("BrSchemaNode: attribute name longer than 255 characters not bound: ") +
                              std::string(pcName, uiShown) + "...\n");
        return;
    }
    if (Declared* pkRepeated = NextDeclared(MapKind::Bindings, pcName, uiLength, true)) {
        *pkRepeated->m_kValue.pkBinding = kBinding;
        return;
    }
    // The binding, its lower-cased key and its spelling share one block. A binding that
    // loses to an earlier one stays in the arena until the node is cleared.
    void* pvBlock = m_pkArena->Allocate(sizeof(BrMemberBinding) + 2 * (uiLength + 1));
    if (pvBlock == nullptr) {
        return;
    }
    auto* pkBinding = ::new (pvBlock) BrMemberBinding(kBinding);
    char* pcKey = reinterpret_cast<char*>(pkBinding + 1);
    LowerName(pcName, uiLength, pcKey);
    char* pcSpelling = pcKey + uiLength + 1;
    std::memcpy(pcSpelling, pcName, uiLength + 1);
    const bool bEntered =
        EnterKey(m_pkBindings, BrStringKey::Borrowed(pcKey, static_cast<std::uint32_t>(uiLength + 1)), pkBinding);
    ForgetLookUps();
    Record(MapKind::Bindings, pcKey, pcSpelling, uiLength + 1, bEntered, pkBinding);
}

void BrSchemaNode::BindFloat(const char* pcName, float& rfMember, float fDefault) {
    rfMember = fDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::Float, &rfMember); });
}

void BrSchemaNode::BindDouble(const char* pcName, double& rdMember, double dDefault) {
    rdMember = dDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::Double, &rdMember); });
}

void BrSchemaNode::BindUInt8(const char* pcName, std::uint8_t& rucMember, std::uint8_t ucDefault) {
    rucMember = ucDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::UInt8, &rucMember); });
}

void BrSchemaNode::BindUInt16(const char* pcName, std::uint16_t& rusMember, std::uint16_t usDefault) {
    rusMember = usDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::UInt16, &rusMember); });
}

void BrSchemaNode::BindInt(const char* pcName, std::int32_t& riMember, std::int32_t iDefault) {
    riMember = iDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::Int32, &riMember); });
}

void BrSchemaNode::BindInt64(const char* pcName, std::int64_t& rllMember, std::int64_t llDefault) {
    rllMember = llDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::Int64, &rllMember); });
}

void BrSchemaNode::BindInt8(const char* pcName, std::int8_t& rcMember, std::int8_t cDefault) {
    rcMember = cDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::Int8, &rcMember); });
}

void BrSchemaNode::BindShort(const char* pcName, std::int16_t& rsMember, std::int16_t sDefault) {
    rsMember = sDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::Int16, &rsMember); });
}

void BrSchemaNode::BindUInt(const char* pcName, std::uint32_t& ruiMember, std::uint32_t uiDefault) {
    ruiMember = uiDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::UInt32, &ruiMember); });
}

void BrSchemaNode::BindUInt64(const char* pcName, std::uint64_t& rullMember, std::uint64_t ullDefault) {
    rullMember = ullDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::UInt64, &rullMember); });
}

void BrSchemaNode::BindBool(const char* pcName, bool& rbMember, bool bDefault) {
    rbMember = bDefault;
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::Bool, &rbMember); });
}

void BrSchemaNode::BindString(const char* pcName, BrString& rkMember, const char* pcDefault) {
    // A member that already holds the default's text (a new object's empty one, mostly) keeps
    // its block: assigning would copy the same text into a new one. Both are mostly empty,
    // which their first characters settle.
    const char* pcHeld = rkMember.GetText();
    const char* pcText = pcDefault != nullptr ? pcDefault : "";
    if (pcHeld == nullptr || pcHeld[0] != pcText[0] || (pcText[0] != '\0' && std::strcmp(pcHeld + 1, pcText + 1) != 0)) {
        rkMember.Assign(pcDefault);
    }
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::String, &rkMember); });
}

void BrSchemaNode::BindWString(const char* pcName, BrWString& rkMember, const char16_t* pcDefault) {
    rkMember.Assign(pcDefault);
    AddBinding(pcName, [&] { return BrMemberBinding(BrMemberBinding::WString, &rkMember); });
}

void BrSchemaNode::BindAllocatedText(const char* pcName, char*& rpcMember, const char* pcDefault,
                                     std::uint32_t uiCategory, std::uint32_t uiSub) {
    BrAllocator* pkAllocator = BrGetAllocator(uiCategory, uiSub);
    const char* pcText = pcDefault != nullptr ? pcDefault : "";
    ReplaceOwned(pkAllocator, rpcMember,
                 static_cast<char*>(pkAllocator->AllocateCopy(std::strlen(pcText) + 1, pcText)));
    BrMemberBinding kBinding(BrMemberBinding::AllocatedText, &rpcMember);
    kBinding.m_uiCategory = uiCategory;
    kBinding.m_uiSub = uiSub;
    AddBinding(pcName, [&] { return kBinding; });
}

void BrSchemaNode::BindAllocatedWText(const char* pcName, char16_t*& rpcMember, const char16_t* pcDefault,
                                      std::uint32_t uiCategory, std::uint32_t uiSub) {
    BrAllocator* pkAllocator = BrGetAllocator(uiCategory, uiSub);
    const char16_t* pcText = pcDefault != nullptr ? pcDefault : u"";
    const std::size_t uiBytes = 2 * (std::size_t(BrWString::Length(pcText)) + 1);
    ReplaceOwned(pkAllocator, rpcMember, static_cast<char16_t*>(pkAllocator->AllocateCopy(uiBytes, pcText)));
    BrMemberBinding kBinding(BrMemberBinding::AllocatedWText, &rpcMember);
    kBinding.m_uiCategory = uiCategory;
    kBinding.m_uiSub = uiSub;
    AddBinding(pcName, [&] { return kBinding; });
}

void BrSchemaNode::BindText64(const char* pcName, char (&acMember)[64], const char* pcDefault) {
    BindTextBuffer(pcName, acMember, sizeof(acMember), pcDefault);
}

void BrSchemaNode::BindText128(const char* pcName, char (&acMember)[128], const char* pcDefault) {
    BindTextBuffer(pcName, acMember, sizeof(acMember), pcDefault);
}

void BrSchemaNode::BindText256(const char* pcName, char (&acMember)[256], const char* pcDefault) {
    BindTextBuffer(pcName, acMember, sizeof(acMember), pcDefault);
}

void BrSchemaNode::BindTextBuffer(const char* pcName, char* pcMember, std::uint32_t uiSize, const char* pcDefault) {
    if (uiSize == 0) {
        return;
    }
    // An empty default, the usual one, is the terminator alone.
    if (pcDefault == nullptr || pcDefault[0] == '\0') {
        pcMember[0] = '\0';
    } else {
        BrCopyString(pcMember, uiSize, pcDefault);
    }
    BrMemberBinding kBinding(BrMemberBinding::TextBuffer, pcMember);
    kBinding.m_uiBufferSize = uiSize;
    AddBinding(pcName, [&] { return kBinding; });
}

void BrSchemaNode::BindWText256(const char* pcName, char16_t (&acMember)[256], const char16_t* pcDefault) {
    const auto uiUnits = static_cast<std::uint32_t>(std::size(acMember));
    BrCopyWString(acMember, uiUnits, pcDefault != nullptr ? pcDefault : u"");
    BrMemberBinding kBinding(BrMemberBinding::WTextBuffer, acMember);
    kBinding.m_uiBufferSize = uiUnits;
    AddBinding(pcName, [&] { return kBinding; });
}

void BrSchemaNode::BindCallback(const char* pcName, BrAttributeCallback pfnCallback) {
    AddBinding(pcName, [&] { return BrMemberBinding(pfnCallback); });
}

template <typename T>
void BrSchemaNode::RegisterCreator(Map<T>*& rpkMap, MapKind eMap, const char* pcTag, T pfnCreator) {
    Declared* pkRepeated = RepeatedAsSpelled(eMap, pcTag);
    const std::size_t uiLength = pkRepeated != nullptr ? 0 : std::strlen(pcTag);
    if (pkRepeated != nullptr || (pkRepeated = NextDeclared(eMap, pcTag, uiLength, false)) != nullptr) {
        if (pkRepeated->m_bEntered) {
            if constexpr (std::is_same_v<T, BrChildCreator>) {
                *pkRepeated->m_kValue.ppfnCreator = pfnCreator;
            } else {
                *pkRepeated->m_kValue.ppfnCreatorWithAttributes = pfnCreator;
            }
        }
        return;
    }
    Enter(rpkMap, eMap, pcTag, uiLength, pfnCreator);
}

void BrSchemaNode::RegisterChild(const char* pcTag, BrChildCreator pfnCreator) {
    RegisterCreator(m_pkCreators, MapKind::Creators, pcTag, pfnCreator);
}

void BrSchemaNode::RegisterChildWithAttributes(const char* pcTag, BrChildCreatorWithAttributes pfnCreator) {
    RegisterCreator(m_pkCreatorsWithAttributes, MapKind::CreatorsWithAttributes, pcTag, pfnCreator);
}

BrSchemaNode* BrSchemaNode::GetChildSchema(const char* pcTag) {
    if (Declared* pkRepeated = RepeatedAsSpelled(MapKind::ChildSchemas, pcTag)) {
        return pkRepeated->m_kValue.pkChild;
    }
    const std::size_t uiLength = std::strlen(pcTag);
    if (Declared* pkRepeated = NextDeclared(MapKind::ChildSchemas, pcTag, uiLength, false)) {
        return pkRepeated->m_kValue.pkChild;
    }
    if (BrSchemaNode* pkFound = FindChildSchema(pcTag, uiLength)) {
        // Recorded too, so that a declaration asking twice for one tag repeats as it was.
        const auto* pcCopy = static_cast<const char*>(m_pkArena->AllocateCopy(uiLength + 1, pcTag));
        if (pcCopy != nullptr) {
            Record(MapKind::ChildSchemas, pcCopy, pcCopy, uiLength + 1, false, pkFound);
        } else {
            m_bDiverged = true;
        }
        return pkFound;
    }
    void* pvChild = m_pkArena->Allocate(sizeof(BrSchemaNode));
    if (pvChild == nullptr) {
        return nullptr;
    }
    BrSchemaNode* pkChild = ::new (pvChild) BrSchemaNode(m_pkArena);
    BrSchemaNode** ppkSlot = Enter(m_pkChildSchemas, MapKind::ChildSchemas, pcTag, uiLength, pkChild);
    return ppkSlot != nullptr ? pkChild : nullptr;
}

inline bool BrSchemaNode::TagLookUp::Holds(const char* pcTag, std::size_t uiLength) const {
    return m_uiBytes == uiLength + 1 && BrSameName(pcTag, uiLength, m_acTag);
}

void BrSchemaNode::TagLookUp::Note(const char* pcTag, void* pvFound, void* pvFoundWithAttributes) {
    const std::size_t uiBytes = std::strlen(pcTag) + 1;
    if (uiBytes > kLookedUpName) {
        m_uiBytes = 0;
        return;
    }
    std::memcpy(m_acTag, pcTag, uiBytes);
    m_uiBytes = static_cast<std::uint32_t>(uiBytes);
    m_pvFound = pvFound;
    m_pvFoundWithAttributes = pvFoundWithAttributes;
}

BrSchemaNode* BrSchemaNode::FindChildSchema(const char* pcTag) const {
    return FindChildSchema(pcTag, std::strlen(pcTag));
}

BrSchemaNode* BrSchemaNode::FindChildSchema(const char* pcTag, std::size_t uiLength) const {
    SettleMaps();
    if (m_pkChildSchemas == nullptr) {
        return nullptr;
    }
    if (!m_kChildLookUp.Holds(pcTag, uiLength)) {
        return FindChildSchemaAfresh(pcTag);
    }
    return static_cast<BrSchemaNode*>(m_kChildLookUp.m_pvFound);
}

BrSchemaNode* BrSchemaNode::FindChildSchemaAfresh(const char* pcTag) const {
    BrSchemaNode** ppkChild = m_pkChildSchemas->Find(pcTag);
    m_kChildLookUp.Note(pcTag, ppkChild != nullptr ? *ppkChild : nullptr, nullptr);
    return ppkChild != nullptr ? *ppkChild : nullptr;
}

inline void BrSchemaNode::FindCreators(const char* pcTag, std::size_t uiLength, BrChildCreator*& rppfnCreator,
                                       BrChildCreatorWithAttributes*& rppfnCreatorWithAttributes) const {
    SettleMaps();
    if (m_kCreatorLookUp.Holds(pcTag, uiLength)) {
        rppfnCreator = static_cast<BrChildCreator*>(m_kCreatorLookUp.m_pvFound);
        rppfnCreatorWithAttributes = static_cast<BrChildCreatorWithAttributes*>(m_kCreatorLookUp.m_pvFoundWithAttributes);
        return;
    }
    FindCreatorsAfresh(pcTag, rppfnCreator, rppfnCreatorWithAttributes);
}

void BrSchemaNode::FindCreatorsAfresh(const char* pcTag, BrChildCreator*& rppfnCreator,
                                      BrChildCreatorWithAttributes*& rppfnCreatorWithAttributes) const {
    rppfnCreator = m_pkCreators != nullptr ? m_pkCreators->Find(pcTag) : nullptr;
    rppfnCreatorWithAttributes = nullptr;
    if (rppfnCreator == nullptr && m_pkCreatorsWithAttributes != nullptr) {
        rppfnCreatorWithAttributes = m_pkCreatorsWithAttributes->Find(pcTag);
    }
    m_kCreatorLookUp.Note(pcTag, rppfnCreator, rppfnCreatorWithAttributes);
}

template <typename ListFn>
BrSerialisable* BrSchemaNode::MakeChild(BrSerialisable* pkParent, const char* pcTag, std::size_t uiLength,
                                        ListFn&& AttributeList) const {
    BrChildCreator* ppfnCreator = nullptr;
    BrChildCreatorWithAttributes* ppfnCreatorWithAttributes = nullptr;
    FindCreators(pcTag, uiLength, ppfnCreator, ppfnCreatorWithAttributes);
    if (ppfnCreator != nullptr) {
        return (*ppfnCreator)(pkParent, pcTag);
    }
    if (ppfnCreatorWithAttributes != nullptr) {
        return (*ppfnCreatorWithAttributes)(pkParent, pcTag, AttributeList());
    }
    return pkParent != nullptr ? pkParent->CreateChild(pcTag, AttributeList()) : nullptr;
}

BrSerialisable* BrSchemaNode::CreateChild(BrSerialisable* pkParent, const char* pcTag,
                                          BrAttributeList& kAttributes) const {
    return CreateChild(pkParent, pcTag, std::strlen(pcTag), kAttributes);
}

BrSerialisable* BrSchemaNode::CreateChild(BrSerialisable* pkParent, const char* pcTag, std::size_t uiTagLength,
                                          BrAttributeList& kAttributes) const {
    return MakeChild(pkParent, pcTag, uiTagLength, [&]() -> BrAttributeList& { return kAttributes; });
}

BrSerialisable* BrSchemaNode::CreateChild(BrSerialisable* pkParent, const char* pcTag, std::size_t uiTagLength,
                                          BrUtf8Attributes& kAttributes) const {
    return MakeChild(pkParent, pcTag, uiTagLength, [&]() -> BrAttributeList& { return kAttributes.Widened(); });
}

BrSerialisable* BrSchemaNode::CreateChild(BrSerialisable* pkParent, const char* pcTag, std::size_t uiTagLength,
                                          BrBinaryAttributes& kAttributes) const {
    return MakeChild(pkParent, pcTag, uiTagLength, [&]() -> BrAttributeList& { return kAttributes.Filled(); });
}

void BrSchemaNode::ApplyAttribute(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue) const {
    SettleMaps();
    if (const BrMemberBinding* pkBinding = FindBinding(pcName)) {
        pkBinding->Apply(pkObject, pcName, kValue);
        return;
    }
    if (pkObject != nullptr) {
        pkObject->SetAttribute(pcName, kValue);
    }
}

inline const BrMemberBinding* BrSchemaNode::BindingInList(const char* pcName) const {
    SettleMaps();
    // The name looked up at this place for the last element, compared a word at a time:
    // an attribute's name field holds more than a noted spelling's.
    static_assert(BrAttribute::kNameCapacity % 8 == 0 && kLookedUpName % 8 == 0 &&
                  BrAttribute::kNameCapacity >= kLookedUpName);
    if (m_uiLookUp < m_uiLookedUpCount &&
        BrSameBytesInFields(pcName, m_pkLookedUp[m_uiLookUp].m_acName, 0, m_pkLookedUp[m_uiLookUp].m_uiBytes)) {
        return m_pkLookedUp[m_uiLookUp++].m_pkBinding;
    }
    return FindBindingAfresh(pcName);
}

void BrSchemaNode::ApplyAttributes(BrSerialisable* pkObject, BrAttributeList& kAttributes, std::uint32_t uiFirst) const {
    auto* pkFirst = kAttributes.GetFirst();
    for (std::uint32_t i = 0; i < uiFirst && pkFirst != nullptr; ++i) pkFirst = pkFirst->m_pkNext;
    for (auto* pkNode = pkFirst; pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrAttribute* pkAttribute = pkNode->m_pkValue;
        const char* pcName = pkAttribute->GetName();
        BrVariant& kValue = pkAttribute->GetValue();
        const BrMemberBinding* pkBinding = BindingInList(pcName);
        if (pkBinding == nullptr) {
            if (pkObject != nullptr) {
                pkObject->SetAttribute(pcName, kValue);
            }
        } else if (pkBinding->m_uiKind == BrMemberBinding::Bool && kValue.GetType() == BrVariant::VariantWideText) {
            // A bool read from a text turns the value it reads into a bool, giving its text
            // back. The list is refilled for the next element, so the text is read through a
            // view instead and keeps its block for the next value.
            BrVariant kView = BrVariant::Borrowed(kValue.GetWideText());
            pkBinding->Apply(pkObject, pcName, kView);
        } else {
            pkBinding->Apply(pkObject, pcName, kValue);
        }
    }
}

// Whether a name padded with zeros to whole words past its terminator, of the noted name's
// length, is the noted name: most names are one word, compared in one masked load each.
inline bool BrSchemaNode::SameNotedName(const char* pcPadded, const LookedUp& kNoted) {
    const std::uint32_t uiBytes = kNoted.m_uiBytes;
    if (uiBytes > 8) {
        return BrSameBytesInFields(pcPadded, kNoted.m_acName, 0, uiBytes);
    }
    std::uint64_t ullName;
    std::uint64_t ullNoted;
    std::memcpy(&ullName, pcPadded, 8);
    std::memcpy(&ullNoted, kNoted.m_acName, 8);
    const std::uint32_t uiBits = 8 * uiBytes;
    const std::uint64_t ullMask =
        std::endian::native == std::endian::little ? ~0ull >> (64 - uiBits) : ~0ull << (64 - uiBits);
    return ((ullName ^ ullNoted) & ullMask) == 0;
}

void BrSchemaNode::ApplyAttributes(BrSerialisable* pkObject, BrBinaryAttributes& kAttributes) const {
    if (kAttributes.IsFilled() || Replaying()) [[unlikely]] {
        ApplyAttributes(pkObject, kAttributes.Filled());
        return;
    }
    // The plan, as for attributes still UTF-8: while the names are those noted for the last
    // element of this kind, in that order, and each noted binding stores its value without a
    // call into the object, the values go straight to the bindings (which only read them);
    // the first other name, missing binding or callback leaves the rest to the filled list.
    const std::uint32_t uiCount = kAttributes.GetCount();
    const std::uint32_t uiFrom = m_uiLookUp;
    const std::uint32_t uiPlanned = std::min(uiCount, m_uiLookedUpCount - uiFrom);
    std::uint32_t uiDone = 0;
    for (; uiDone < uiPlanned; ++uiDone) {
        const LookedUp& kNoted = m_pkLookedUp[uiFrom + uiDone];
        BrBinaryAttributes::Entry& kEntry = kAttributes.GetEntry(uiDone);
        const BrMemberBinding* pkBinding = kNoted.m_pkBinding;
        if (kNoted.m_uiBytes != kEntry.m_uiNameBytes || !SameNotedName(kEntry.m_pcName, kNoted) ||
            pkBinding == nullptr || pkBinding->m_uiKind == BrMemberBinding::Callback) {
            break;
        }
        if (StoreNumber(*pkBinding, kEntry) ||
            (kEntry.m_eType == BrVariant::VariantWideText && kEntry.m_pcAscii != nullptr &&
             ApplyReadingTo(*pkBinding, kEntry.m_pcAscii))) {
            continue;
        }
        BrVariant kValue = kEntry.Value();
        pkBinding->Apply(pkObject, kEntry.m_pcName, kValue);
    }
    m_uiLookUp = uiFrom + uiDone;
    if (uiDone != uiCount) {
        ApplyAttributes(pkObject, kAttributes.Filled(), uiDone);
    }
}

// The name as the document spells it is compared with the one looked up at its place for the
// last element; only another name is narrowed (the list named) and looked up as the list has it.
// The maps are settled by the caller.
inline const BrMemberBinding* BrSchemaNode::BindingInUtf8(std::string_view kName, BrUtf8Attributes& kAttributes,
                                                           std::uint32_t uiIndex) const {
    const std::uint32_t uiLookUp = m_uiLookUp;
    if (uiLookUp < m_uiLookedUpCount) {
        const LookedUp& kNoted = m_pkLookedUp[uiLookUp];
        // An ASCII name is its own narrowed name, and a noted name is shorter than any cut; a
        // name the same as an ASCII one is ASCII.
        if (kNoted.m_uiAsciiBytes == kName.size() + 1 && BrSameName(kName.data(), kName.size(), kNoted.m_acName)) {
            m_uiLookUp = uiLookUp + 1;
            return kNoted.m_pkBinding;
        }
    }
    return BindingInNamedList(kAttributes, uiIndex);
}

const BrMemberBinding* BrSchemaNode::BindingInNamedList(BrUtf8Attributes& kAttributes, std::uint32_t uiIndex) const {
    return BindingInList(kAttributes.GetAttribute(uiIndex).GetName());
}

void BrSchemaNode::ApplyWidened(BrSerialisable* pkObject, const BrMemberBinding* pkBinding,
                                BrUtf8Attributes& kAttributes, std::uint32_t uiIndex) {
    if (pkBinding != nullptr) {
        pkBinding->Apply(pkObject, kAttributes.GetAttribute(uiIndex).GetName(), kAttributes.Widen(uiIndex));
    } else if (pkObject != nullptr) {
        pkObject->SetAttribute(kAttributes.GetAttribute(uiIndex).GetName(), kAttributes.Widen(uiIndex));
    }
}

void BrSchemaNode::ApplyAttributes(BrSerialisable* pkObject, BrUtf8Attributes& kAttributes) const {
    if (kAttributes.IsWidened() || Replaying()) [[unlikely]] {
        ApplyAttributesFrom(pkObject, kAttributes, 0);
        return;
    }
    // The plan: the names noted for the last element of this kind, from the look-up's place
    // on. While the element's names are those, in that order, and each value is read where it
    // stands, the attributes go straight to the noted bindings; the first other name, missing
    // binding or value to widen leaves the rest to the general loop, from that attribute on.
    const std::uint32_t uiCount = kAttributes.GetCount();
    const std::uint32_t uiFrom = m_uiLookUp;
    const std::uint32_t uiPlanned = std::min(uiCount, m_uiLookedUpCount - uiFrom);
    std::uint32_t uiDone = 0;
    if (uiPlanned != 0) {
        const LookedUp* pkNoted = m_pkLookedUp + uiFrom;
        const BrUtf8Attributes::Utf8* const pkFirst = kAttributes.GetUtf8();
        const BrUtf8Attributes::Utf8* pkAttribute = pkFirst;
        const BrUtf8Attributes::Utf8* const pkEnd = pkFirst + uiPlanned;
        do {
            // An ASCII name is its own narrowed name, and a noted name is shorter than any
            // cut; a name spelled as an ASCII one is ASCII. A prefixed name goes the general
            // way.
            if (pkNoted->m_uiAsciiBytes == 0 || !pkAttribute->localName.SpelledAs(pkNoted->m_acName, pkNoted->m_uiAsciiBytes)) {
                break;
            }
            const BrMemberBinding* pkBinding = pkNoted->m_pkBinding;
            if (pkBinding == nullptr || !ApplyReadingTo(*pkBinding, pkAttribute->value.data())) {
                break;
            }
            ++pkNoted;
        } while (++pkAttribute != pkEnd);
        uiDone = static_cast<std::uint32_t>(pkAttribute - pkFirst);
        m_uiLookUp = uiFrom + uiDone;
    }
    if (uiDone != uiCount) {
        ApplyAttributesFrom(pkObject, kAttributes, uiDone);
    }
}

void BrSchemaNode::ApplyAttributesFrom(BrSerialisable* pkObject, BrUtf8Attributes& kAttributes,
                                       std::uint32_t uiFirst) const {
    if (kAttributes.IsWidened()) {
        ApplyAttributes(pkObject, kAttributes.GetNamed());
        return;
    }
    const std::uint32_t uiCount = kAttributes.GetCount();
    SettleMaps();
    for (std::uint32_t i = uiFirst; i < uiCount; ++i) {
        // Both views are taken before anything is stored: nothing here moves them.
        const std::string_view kName = kAttributes.GetUtf8Name(i);
        const char* pcValue = kAttributes.GetUtf8Value(i);
        const BrMemberBinding* pkBinding = BindingInUtf8(kName, kAttributes, i);
        if (pkBinding == nullptr || !pkBinding->ApplyReading(pcValue)) {
            ApplyWidened(pkObject, pkBinding, kAttributes, i);
            // The object had the value: whatever it did, the maps are looked up settled.
            SettleMaps();
        }
    }
}

BrMemberBinding* BrSchemaNode::FindBindingAfresh(const char* pcName) const {
    if (m_pkBindings == nullptr) {
        return nullptr;
    }
    if (m_uiLookUp < m_uiLookedUpCount) {
        // Another name at this place: what was noted after it no longer lines up.
        m_uiLookedUpCount = m_uiLookUp;
    }
    const std::size_t uiBytes = std::strlen(pcName) + 1;
    // Keys are stored lower-cased and the map ignores case, so the name is looked up as it
    // stands; one too long to be bound finds nothing.
    BrMemberBinding** ppkBinding =
        m_pkBindings->Find(BrStringKey::Borrowed(pcName, static_cast<std::uint32_t>(uiBytes)));
    BrMemberBinding* pkBinding = ppkBinding != nullptr ? *ppkBinding : nullptr;
    if (uiBytes > kLookedUpName || m_uiLookedUpCount == kLookedUpMost) {
        return pkBinding;
    }
    if (m_uiLookedUpCount == m_uiLookedUpCapacity) {
        // Grown in the arena; the old array stays there until the node is cleared.
        const std::uint32_t uiCapacity = m_uiLookedUpCapacity == 0 ? 16 : 2 * m_uiLookedUpCapacity;
        auto* pkLookedUp = static_cast<LookedUp*>(m_pkArena->Allocate(sizeof(LookedUp) * uiCapacity));
        if (pkLookedUp == nullptr) {
            return pkBinding;
        }
        if (m_uiLookedUpCount != 0) {
            std::memcpy(pkLookedUp, m_pkLookedUp, sizeof(LookedUp) * m_uiLookedUpCount);
        }
        m_pkLookedUp = pkLookedUp;
        m_uiLookedUpCapacity = uiCapacity;
    }
    LookedUp& kNoted = m_pkLookedUp[m_uiLookedUpCount++];
    std::memcpy(kNoted.m_acName, pcName, uiBytes);
    kNoted.m_uiBytes = static_cast<std::uint32_t>(uiBytes);
    kNoted.m_uiAsciiBytes = IsAscii(pcName, uiBytes) ? kNoted.m_uiBytes : 0;
    kNoted.m_pkBinding = pkBinding;
    m_uiLookUp = m_uiLookedUpCount;
    return pkBinding;
}

void BrSchemaNode::ApplyText(BrSerialisable* pkObject, const char* pcTag, BrVariant& kValue) const {
    if (m_pfnTextHook != nullptr) {
        m_pfnTextHook(pkObject, kValue);
    } else if (pkObject != nullptr) {
        pkObject->SetText(pcTag, kValue);
    }
}

std::uint32_t BrSchemaNode::GetBindingCount() const {
    SettleMaps();
    return m_pkBindings != nullptr ? m_pkBindings->GetCount() : 0;
}

void BrSchemaNode::Clear() {
    m_pkBindings = nullptr;
    m_pkCreators = nullptr;
    m_pkCreatorsWithAttributes = nullptr;
    m_pkChildSchemas = nullptr;
    m_pfnTextHook = nullptr;
    m_pkDeclared = nullptr;
    m_uiDeclaredCount = 0;
    m_uiDeclaredCapacity = 0;
    m_uiReplayed = 0;
    m_uiFirstChild = 0;
    m_uiChildCount = 0;
    m_bDiverged = false;
    ForgetTags();
    m_pkLookedUp = nullptr;
    m_uiLookedUpCount = 0;
    m_uiLookedUpCapacity = 0;
    m_uiLookUp = 0;
    if (m_pkArena == &m_kOwnArena) {
        m_kOwnArena.Reset();
    }
}

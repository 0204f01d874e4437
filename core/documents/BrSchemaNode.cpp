#include "core/documents/BrSchemaNode.h"

#include "core/containers/BrStringMap.h"
#include "core/documents/BrSerialisable.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrString.h"
#include "core/text/BrTextBuffers.h"
#include "core/text/BrWString.h"
#include "core/values/BrAttribute.h"
#include "platform/PlatformMessage.h"

#include <cstring>
#include <string>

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

}  // namespace

void BrMemberBinding::Apply(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue) const {
    void* pvMember = m_kTarget.pvMember;
    switch (m_uiKind) {
        case AllocatedText: {
            BrAllocator* pkAllocator = BrGetAllocator(m_uiCategory, m_uiSub);
            char* pcCopy =
                CopyThroughSlot<char>(pkAllocator, kValue.TextLength(),
                                      [&](char* pcBuffer, std::uint32_t uiSize) { kValue.ToText(pcBuffer, uiSize); });
            ReplaceOwned(pkAllocator, Member<char*>(pvMember), pcCopy);
            return;
        }
        case AllocatedWText: {
            BrAllocator* pkAllocator = BrGetAllocator(m_uiCategory, m_uiSub);
            char16_t* pcCopy = CopyThroughSlot<char16_t>(
                pkAllocator, kValue.TextLength(),
                [&](char16_t* pcBuffer, std::uint32_t uiSize) { kValue.ToWideText(pcBuffer, uiSize); });
            ReplaceOwned(pkAllocator, Member<char16_t*>(pvMember), pcCopy);
            return;
        }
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

void BrSchemaNode::LowerName(const char* pcName, std::size_t uiLength, char* pcLower) {
    for (std::size_t i = 0; i < uiLength; ++i) {
        const char c = pcName[i];
        pcLower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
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

// Keys are copies in the node's arena, which the map borrows.
template <typename T>
bool BrSchemaNode::Enter(Map<T>*& rpkMap, const char* pcKey, T kValue) {
    const std::size_t uiBytes = std::strlen(pcKey) + 1;
    const auto* pcCopy = static_cast<const char*>(m_pkArena->AllocateCopy(uiBytes, pcKey));
    return pcCopy != nullptr &&
           EnterKey(rpkMap, BrStringKey::Borrowed(pcCopy, static_cast<std::uint32_t>(uiBytes)), kValue);
}

void BrSchemaNode::AddBinding(const char* pcName, const BrMemberBinding& kBinding) {
    const std::size_t uiLength = std::strlen(pcName);
    if (uiLength >= kNameCapacity) {
        platform::DebugOutput(std::string("BrSchemaNode: attribute name longer than 255 characters not bound: ") +
                              std::string(pcName, 64) + "...\n");
        return;
    }
    // The binding and its lower-cased key share one block. A binding that loses to an
    // earlier one stays in the arena until the node is cleared.
    void* pvBlock = m_pkArena->Allocate(sizeof(BrMemberBinding) + uiLength + 1);
    if (pvBlock == nullptr) {
        return;
    }
    auto* pkBinding = ::new (pvBlock) BrMemberBinding(kBinding);
    char* pcKey = reinterpret_cast<char*>(pkBinding + 1);
    LowerName(pcName, uiLength, pcKey);
    EnterKey(m_pkBindings, BrStringKey::Borrowed(pcKey, static_cast<std::uint32_t>(uiLength + 1)), pkBinding);
}

void BrSchemaNode::BindFloat(const char* pcName, float& rfMember, float fDefault) {
    rfMember = fDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::Float, &rfMember));
}

void BrSchemaNode::BindDouble(const char* pcName, double& rdMember, double dDefault) {
    rdMember = dDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::Double, &rdMember));
}

void BrSchemaNode::BindUInt8(const char* pcName, std::uint8_t& rucMember, std::uint8_t ucDefault) {
    rucMember = ucDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::UInt8, &rucMember));
}

void BrSchemaNode::BindUInt16(const char* pcName, std::uint16_t& rusMember, std::uint16_t usDefault) {
    rusMember = usDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::UInt16, &rusMember));
}

void BrSchemaNode::BindInt(const char* pcName, std::int32_t& riMember, std::int32_t iDefault) {
    riMember = iDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::Int32, &riMember));
}

void BrSchemaNode::BindInt64(const char* pcName, std::int64_t& rllMember, std::int64_t llDefault) {
    rllMember = llDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::Int64, &rllMember));
}

void BrSchemaNode::BindInt8(const char* pcName, std::int8_t& rcMember, std::int8_t cDefault) {
    rcMember = cDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::Int8, &rcMember));
}

void BrSchemaNode::BindShort(const char* pcName, std::int16_t& rsMember, std::int16_t sDefault) {
    rsMember = sDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::Int16, &rsMember));
}

void BrSchemaNode::BindUInt(const char* pcName, std::uint32_t& ruiMember, std::uint32_t uiDefault) {
    ruiMember = uiDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::UInt32, &ruiMember));
}

void BrSchemaNode::BindUInt64(const char* pcName, std::uint64_t& rullMember, std::uint64_t ullDefault) {
    rullMember = ullDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::UInt64, &rullMember));
}

void BrSchemaNode::BindBool(const char* pcName, bool& rbMember, bool bDefault) {
    rbMember = bDefault;
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::Bool, &rbMember));
}

void BrSchemaNode::BindString(const char* pcName, BrString& rkMember, const char* pcDefault) {
    rkMember.Assign(pcDefault);
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::String, &rkMember));
}

void BrSchemaNode::BindWString(const char* pcName, BrWString& rkMember, const char16_t* pcDefault) {
    rkMember.Assign(pcDefault);
    AddBinding(pcName, BrMemberBinding(BrMemberBinding::WString, &rkMember));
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
    AddBinding(pcName, kBinding);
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
    AddBinding(pcName, kBinding);
}

void BrSchemaNode::BindText64(const char* pcName, char (&acMember)[64], const char* pcDefault) {
    BindTextBuffer(pcName, acMember, 64, pcDefault);
}

void BrSchemaNode::BindText128(const char* pcName, char (&acMember)[128], const char* pcDefault) {
    BindTextBuffer(pcName, acMember, 128, pcDefault);
}

void BrSchemaNode::BindText256(const char* pcName, char (&acMember)[256], const char* pcDefault) {
    BindTextBuffer(pcName, acMember, 256, pcDefault);
}

void BrSchemaNode::BindTextBuffer(const char* pcName, char* pcMember, std::uint32_t uiSize, const char* pcDefault) {
    if (uiSize == 0) {
        return;
    }
    BrCopyString(pcMember, uiSize, pcDefault != nullptr ? pcDefault : "");
    BrMemberBinding kBinding(BrMemberBinding::TextBuffer, pcMember);
    kBinding.m_uiBufferSize = uiSize;
    AddBinding(pcName, kBinding);
}

void BrSchemaNode::BindWText256(const char* pcName, char16_t (&acMember)[256], const char16_t* pcDefault) {
    BrCopyWString(acMember, 256, pcDefault != nullptr ? pcDefault : u"");
    BrMemberBinding kBinding(BrMemberBinding::WTextBuffer, acMember);
    kBinding.m_uiBufferSize = 256;
    AddBinding(pcName, kBinding);
}

void BrSchemaNode::BindCallback(const char* pcName, BrAttributeCallback pfnCallback) {
    AddBinding(pcName, BrMemberBinding(pfnCallback));
}

void BrSchemaNode::RegisterChild(const char* pcTag, BrChildCreator pfnCreator) {
    Enter(m_pkCreators, pcTag, pfnCreator);
}

void BrSchemaNode::RegisterChildWithAttributes(const char* pcTag, BrChildCreatorWithAttributes pfnCreator) {
    Enter(m_pkCreatorsWithAttributes, pcTag, pfnCreator);
}

BrSchemaNode* BrSchemaNode::GetChildSchema(const char* pcTag) {
    if (BrSchemaNode* pkFound = FindChildSchema(pcTag)) {
        return pkFound;
    }
    void* pvChild = m_pkArena->Allocate(sizeof(BrSchemaNode));
    if (pvChild == nullptr) {
        return nullptr;
    }
    BrSchemaNode* pkChild = ::new (pvChild) BrSchemaNode(m_pkArena);
    return Enter(m_pkChildSchemas, pcTag, pkChild) ? pkChild : nullptr;
}

BrSchemaNode* BrSchemaNode::FindChildSchema(const char* pcTag) const {
    if (m_pkChildSchemas == nullptr) {
        return nullptr;
    }
    BrSchemaNode** ppkChild = m_pkChildSchemas->Find(pcTag);
    return ppkChild != nullptr ? *ppkChild : nullptr;
}

BrSerialisable* BrSchemaNode::CreateChild(BrSerialisable* pkParent, const char* pcTag,
                                          BrAttributeList& kAttributes) const {
    if (m_pkCreators != nullptr) {
        if (BrChildCreator* ppfnCreator = m_pkCreators->Find(pcTag)) {
            return (*ppfnCreator)(pkParent, pcTag);
        }
    }
    if (m_pkCreatorsWithAttributes != nullptr) {
        if (BrChildCreatorWithAttributes* ppfnCreator = m_pkCreatorsWithAttributes->Find(pcTag)) {
            return (*ppfnCreator)(pkParent, pcTag, kAttributes);
        }
    }
    return pkParent != nullptr ? pkParent->CreateChild(pcTag, kAttributes) : nullptr;
}

void BrSchemaNode::ApplyAttribute(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue) const {
    // Keys are stored lower-cased and the map ignores case, so the name is looked up as it
    // stands; one too long to be bound finds nothing.
    if (m_pkBindings != nullptr) {
        if (BrMemberBinding** ppkBinding = m_pkBindings->Find(pcName)) {
            (*ppkBinding)->Apply(pkObject, pcName, kValue);
            return;
        }
    }
    if (pkObject != nullptr) {
        pkObject->SetAttribute(pcName, kValue);
    }
}

void BrSchemaNode::ApplyText(BrSerialisable* pkObject, const char* pcTag, BrVariant& kValue) const {
    if (m_pfnTextHook != nullptr) {
        m_pfnTextHook(pkObject, kValue);
    } else if (pkObject != nullptr) {
        pkObject->SetText(pcTag, kValue);
    }
}

std::uint32_t BrSchemaNode::GetBindingCount() const { return m_pkBindings != nullptr ? m_pkBindings->GetCount() : 0; }

void BrSchemaNode::Clear() {
    m_pkBindings = nullptr;
    m_pkCreators = nullptr;
    m_pkCreatorsWithAttributes = nullptr;
    m_pkChildSchemas = nullptr;
    m_pfnTextHook = nullptr;
    if (m_pkArena == &m_kOwnArena) {
        m_kOwnArena.Reset();
    }
}

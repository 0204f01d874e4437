/*
 * Supplies small object classes that exercise different sides of NiObjectStream: plain values and
 * text, links between objects, replacement of an object during its load, and storage taken from a
 * shared group. Links load in two steps: ReadFromStream takes in the ids, and ResolveLinks later
 * fetches the references. Where a class has both a reader and a writer, the two must handle the
 * fields in the same order, after the base class part.
 */
#pragma once
// Small streamable classes for the stream tests, with their create functions.

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamGroup.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace stream_test {

// Contents: i32, f32, bool, u16, text.
class StreamLeaf : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new StreamLeaf(); }

    StreamLeaf() = default;
    StreamLeaf(std::int32_t iValue, float fValue, bool bFlag, std::uint16_t usShort, const char* pcName)
        : m_iValue(iValue), m_fValue(fValue), m_bFlag(bFlag), m_usShort(usShort) {
        // Relies on the null initializer of m_pcName, since SetName frees the old text first.
        SetName(pcName);
    }
    ~StreamLeaf() override { delete[] m_pcName; }

    // Keeps its own copy with one byte more for the terminator, so "leaf" takes 5 bytes; null
    // clears the name. The old text is freed before the copy, so pcName must not point into it.
    void SetName(const char* pcName) {
        delete[] m_pcName;
        m_pcName = nullptr;
        if (pcName) {
            m_pcName = new char[std::strlen(pcName) + 1];
            std::strcpy(m_pcName, pcName);
        }
    }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        kStream.ReadValue(m_iValue);
        kStream.ReadValue(m_fValue);
        kStream.ReadBool(m_bFlag);
        kStream.ReadValue(m_usShort);
        // The stream is handed the raw pointer to fill, so the old text goes first. What it stores
        // must suit delete[], which SetName and the destructor use.
        delete[] m_pcName;
        kStream.ReadCString(m_pcName);
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiObject::WriteToStream(kStream);
        kStream.WriteValue(m_iValue);
        kStream.WriteValue(m_fValue);
        kStream.WriteBool(m_bFlag);
        kStream.WriteValue(m_usShort);
        kStream.WriteCString(m_pcName);
    }
    bool EqualsObject(const NiObject* pkOther) const override {
        if (!NiObject::EqualsObject(pkOther)) return false;
        // The cast depends on the base comparison having turned away objects of other classes.
        const auto* pkLeaf = static_cast<const StreamLeaf*>(pkOther);
        // Two missing names are equal, but a missing name differs from an empty one; strcmp runs
        // only when both are present.
        const bool bSameName = (!m_pcName && !pkLeaf->m_pcName) ||
                               (m_pcName && pkLeaf->m_pcName && std::strcmp(m_pcName, pkLeaf->m_pcName) == 0);
        return bSameName && m_iValue == pkLeaf->m_iValue && m_fValue == pkLeaf->m_fValue &&
               m_bFlag == pkLeaf->m_bFlag && m_usShort == pkLeaf->m_usShort;
    }

    std::int32_t m_iValue = 0;
    float m_fValue = 0.0f;
    bool m_bFlag = false;
    std::uint16_t m_usShort = 0;
    char* m_pcName = nullptr;
};

// Contents: a link array (children) and one link (target).
class StreamNode : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new StreamNode(); }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        kStream.ReadLinkIdArray();
        kStream.ReadLinkId();
    }
    void ResolveLinks(NiObjectStream& kStream) override {
        NiObject::ResolveLinks(kStream);
        // The count was checked against the file when it was read: the children take their
        // room at once, as a scene node's do.
        const std::uint32_t uiCount = kStream.NextLinkCount();
        m_kChildren.reserve(m_kChildren.size() + uiCount);
        for (std::uint32_t i = 0; i < uiCount; ++i) m_kChildren.emplace_back(kStream.NextLinkedReference());
        // Links come back in the order they were read: with two children, the third reference is
        // the target.
        m_spTarget = kStream.NextLinkedReference();
    }
    bool TakesLinkedReferences() const override { return true; }
    bool RegisterForSave(NiObjectStream& kStream) override {
        // A false from the base ends the walk here, leaving the linked objects unvisited by this
        // call.
        if (!NiObject::RegisterForSave(kStream)) return false;
        for (const auto& spChild : m_kChildren) {
            if (spChild) spChild->RegisterForSave(kStream);
        }
        if (m_spTarget) m_spTarget->RegisterForSave(kStream);
        return true;
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiObject::WriteToStream(kStream);
        kStream.WriteValue(static_cast<std::uint32_t>(m_kChildren.size()));
        // Null children are written too, so that the number of links agrees with the count before
        // them.
        for (const auto& spChild : m_kChildren) kStream.WriteLink(spChild);
        kStream.WriteLink(m_spTarget);
    }
    bool EqualsObject(const NiObject* pkOther) const override {
        if (!NiObject::EqualsObject(pkOther)) return false;
        const auto* pkNode = static_cast<const StreamNode*>(pkOther);
        if (m_kChildren.size() != pkNode->m_kChildren.size()) return false;
        // Children are compared pairwise, so the same children in a different order make the nodes
        // unequal.
        for (std::size_t i = 0; i < m_kChildren.size(); ++i) {
            if (!Same(m_kChildren[i], pkNode->m_kChildren[i])) return false;
        }
        return Same(m_spTarget, pkNode->m_spTarget);
    }

    std::vector<NiPointer<NiObject>> m_kChildren;
    NiPointer<NiObject> m_spTarget;

private:
    // Compares by content and not by address; two nulls are equal.
    static bool Same(const NiObject* pkA, const NiObject* pkB) {
        return pkA ? pkA->EqualsObject(pkB) : pkB == nullptr;
    }
};

// An outdated class that stands in for a StreamLeaf made from its one i32.
class OldLeaf : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new OldLeaf(); }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        std::int32_t iValue = 0;
        kStream.ReadValue(iValue);
        // A stored 7 becomes a StreamLeaf with value 7 and the name "upgraded", by which a test
        // can recognise the replacement.
        kStream.PlaceLoadedObject(new StreamLeaf(iValue, 0.0f, false, 0, "upgraded"));
    }
};

// Takes its two floats from its block-allocation group when it has one.
class GroupedData : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new GroupedData(); }

    ~GroupedData() override { GiveBackArray(); }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        // The 8 bytes are the two floats and must match what GetGroupBlockSize adds. Without a
        // group, m_pfValues still points at m_afOwn from its initializer; the null check below
        // covers a group that gives no array.
        if (m_pkGroup) m_pfValues = static_cast<float*>(m_pkGroup->TakeArray(8));
        if (!m_pfValues) {
            m_pfValues = m_afOwn;
        }
        kStream.ReadArray(m_pfValues, 2);
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiObject::WriteToStream(kStream);
        kStream.WriteArray(m_pfValues, 2);
    }
    std::uint32_t GetGroupBlockSize() const override { return NiObject::GetGroupBlockSize() + 8; }
    NiStreamGroup* GetGroup() const override { return m_pkGroup; }
    void SetGroup(NiStreamGroup* pkGroup) override { m_pkGroup = pkGroup; }

    float* m_pfValues = m_afOwn;
    float m_afOwn[2] = {};
    NiStreamGroup* m_pkGroup = nullptr;

private:
    void GiveBackArray() {
        // An m_pfValues that still points at m_afOwn was never taken from the group, so nothing is
        // given back. When the group answers true, this object deletes it.
        if (m_pkGroup && m_pfValues != m_afOwn && m_pkGroup->GiveBackArray()) delete m_pkGroup;
    }
};

inline void RegisterCreators() {
    NiObjectStream::RegisterCreator("StreamLeaf", &StreamLeaf::Create);
    NiObjectStream::RegisterCreator("StreamNode", &StreamNode::Create);
    NiObjectStream::RegisterCreator("OldLeaf", &OldLeaf::Create);
    NiObjectStream::RegisterCreator("GroupedData", &GroupedData::Create);
}

}  // namespace stream_test

#pragma once
// An engine object that knows its class, reads and writes itself through the NIF object
// stream, copies itself deeply, compares itself member by member and describes itself
// as text lines.
//
// Classes implement the operations below in this order. Overrides of the stream, clone,
// compare and describe operations run the base class's operation first; a RegisterForSave
// override stops (false) when the base returns false, so an object reached twice is
// registered and visited once.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/core/object/NiTypeObject.h"

#include <cstdint>

class NiCloneContext;
class NiObjectStream;
class NiStreamGroup;

// The lines of a description: texts owned by whoever holds the array (NiFreeDescription).
using NiDescription = NiTArray<char*>;

class NiObject : public NiRefObject {
public:
    static const NiTypeObject ms_kTypeObject;

    NiObject() = default;
    ~NiObject() override = default;

    virtual const NiTypeObject* GetTypeObject() const { return &ms_kTypeObject; }
    // A copy of this object made for `kContext`; an object whose class cannot be copied
    // answers itself.
    virtual NiObject* MakeClone(NiCloneContext& kContext);
    virtual void ReadFromStream(NiObjectStream& kStream);
    virtual void ResolveLinks(NiObjectStream& kStream);
    // True when the object was not registered before.
    virtual bool RegisterForSave(NiObjectStream& kStream);
    virtual void WriteToStream(NiObjectStream& kStream);
    // Same class (by name) and, in overrides, equal members.
    virtual bool EqualsObject(const NiObject* pkOther) const;
    virtual void DescribeFields(NiDescription& kLines) const;
    virtual void DescribeMoreFields(NiDescription& kLines) const;
    // Second walk of a copy: fixes references between the copies.
    virtual void FinishClone(NiCloneContext& kContext);
    virtual void CompleteLoad(NiObjectStream& kStream);
    // A load sets a reference aside for the first holder of each object it makes once it
    // has made an object whose class answers true here: the holders that link most of a
    // file's objects (named objects, controllers, skin instances, sequences). Any class may
    // take its links through NiObjectStream::NextLinkedReference, which works either way;
    // the rest answer false, so that a file of them alone (geometry data, say) sets nothing
    // aside that no holder would take.
    virtual bool TakesLinkedReferences() const { return false; }
    // The block-allocation group this object's arrays live in, and the bytes it wants there.
    virtual std::uint32_t GetGroupBlockSize() const;
    virtual NiStreamGroup* GetGroup() const;
    virtual void SetGroup(NiStreamGroup* pkGroup);

    bool HasExactType(const NiTypeObject& kType) const { return GetTypeObject() == &kType; }
    bool DerivesFrom(const NiTypeObject& kType) const { return GetTypeObject()->IsKindOf(kType); }

    // A deep copy with a default context; the copy starts unreferenced.
    NiObject* Duplicate();
    // The copy already made in this context, else a new one: an object reached twice in
    // one copy is copied once.
    NiObject* CloneIfNew(NiCloneContext& kContext);

protected:
    // Start of every class's copy-members chain: records this object's copy.
    void FillClone(NiObject* pkClone, NiCloneContext& kContext);
};

// In the source file of a class the stream creates by name: its create function,
// `static NiObject* CreateObject();` in the class.
#define NI_IMPLEMENT_CREATE_OBJECT(classname)  \
    NiObject* classname::CreateObject() {      \
        return new classname();                \
    }                                          \
    static_assert(true)

// In the source file of a class whose copy is a default-made object filled by its own
// FillClone: `NiObject* MakeClone(NiCloneContext& kContext) override;` in the class.
#define NI_IMPLEMENT_CLONE(classname)                          \
    NiObject* classname::MakeClone(NiCloneContext& kContext) { \
        auto* pkClone = new classname();                       \
        FillClone(pkClone, kContext);                          \
        return pkClone;                                        \
    }                                                          \
    static_assert(true)

#define NI_IMPLEMENT_CREATE_AND_CLONE(classname) \
    NI_IMPLEMENT_CREATE_OBJECT(classname);       \
    NI_IMPLEMENT_CLONE(classname)

// A null object is of no kind.
inline bool NiIsKindOf(const NiTypeObject& kType, const NiObject* pkObject) {
    return pkObject && pkObject->DerivesFrom(kType);
}

// Two links compare equal when both are empty, or when both are set and their objects are
// equal.
inline bool NiEqualLinks(const NiObject* pkA, const NiObject* pkB) {
    return (!pkA || !pkB) ? pkA == pkB : pkA->EqualsObject(pkB);
}

// The object as a T when it is one, else null.
template <class T>
T* NiDynamicCast(NiObject* pkObject) {
    return NiIsKindOf(T::ms_kTypeObject, pkObject) ? static_cast<T*>(pkObject) : nullptr;
}

template <class T>
const T* NiDynamicCast(const NiObject* pkObject) {
    return NiIsKindOf(T::ms_kTypeObject, pkObject) ? static_cast<const T*>(pkObject) : nullptr;
}

// The same for a held object, whose reference moves over; an object of another class is
// let go with the argument.
template <class T>
NiPointer<T> NiDynamicCast(NiPointer<NiObject>&& spObject) {
    if (!NiIsKindOf(T::ms_kTypeObject, spObject.Get())) return nullptr;
    return NiPointer<T>::Adopt(static_cast<T*>(spObject.Detach()));
}

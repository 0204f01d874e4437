#pragma once
// The static type object of an engine class: its name and its base class's type object.
// There is one per class, compared by address; all of them are constant-initialised, so
// they exist before any static constructor runs and before the program entry.

class NiTypeObject {
public:
    constexpr NiTypeObject(const char* pcName, const NiTypeObject* pkBase)
        : m_pcName(pcName), m_pkBase(pkBase) {}
    NiTypeObject(const NiTypeObject&) = delete;
    NiTypeObject& operator=(const NiTypeObject&) = delete;

    const char* GetName() const { return m_pcName; }
    // Null for a root class.
    const NiTypeObject* GetBase() const { return m_pkBase; }

    // True when this is `kType` or one of its descendants.
    bool IsKindOf(const NiTypeObject& kType) const {
        for (const NiTypeObject* pkType = this; pkType; pkType = pkType->m_pkBase) {
            if (pkType == &kType) return true;
        }
        return false;
    }

private:
    const char* m_pcName;
    const NiTypeObject* m_pkBase;
};

// Inside the public part of a class: its type object and the override that returns it.
#define NI_DECLARE_TYPE                               \
    static const NiTypeObject ms_kTypeObject;         \
    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }

// In the class's source file.
#define NI_IMPLEMENT_TYPE(classname, basename) \
    constinit const NiTypeObject classname::ms_kTypeObject(#classname, &basename::ms_kTypeObject)

#define NI_IMPLEMENT_ROOT_TYPE(classname) \
    constinit const NiTypeObject classname::ms_kTypeObject(#classname, nullptr)

#pragma once
// The counted pointer: holding a non-null NiPointer means holding one reference.

#include <utility>

// T derives from NiRefObject.
template <class T>
class NiPointer {
public:
    NiPointer(T* pObject = nullptr) : m_pObject(pObject) {
        if (m_pObject) m_pObject->AddReference();
    }
    NiPointer(const NiPointer& kOther) : NiPointer(kOther.m_pObject) {}
    NiPointer(NiPointer&& kOther) noexcept : m_pObject(std::exchange(kOther.m_pObject, nullptr)) {}
    // Takes over a reference the caller already holds, without counting it again.
    static NiPointer Adopt(T* pObject) {
        NiPointer kPointer;
        kPointer.m_pObject = pObject;
        return kPointer;
    }
    ~NiPointer() {
        if (m_pObject) m_pObject->DropReference();
    }

    NiPointer& operator=(T* pObject) {
        Assign(pObject);
        return *this;
    }
    NiPointer& operator=(const NiPointer& kOther) {
        Assign(kOther.m_pObject);
        return *this;
    }
    NiPointer& operator=(NiPointer&& kOther) noexcept {
        if (this != &kOther) {
            T* pOld = std::exchange(m_pObject, std::exchange(kOther.m_pObject, nullptr));
            if (pOld) pOld->DropReference();
        }
        return *this;
    }

    // Hands the reference to the caller, who drops it, and becomes null.
    [[nodiscard]] T* Detach() { return std::exchange(m_pObject, nullptr); }

    // Drops the reference and becomes null.
    void Release() {
        if (T* pOld = std::exchange(m_pObject, nullptr)) pOld->DropReference();
    }

    T* Get() const { return m_pObject; }
    operator T*() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    T* operator->() const { return m_pObject; }

private:
    // The new object is referenced before the old one is let go: the old object may be
    // the only holder of the new one (p = p->GetChild()), and dropping it first would
    // destroy the object about to be stored.
    void Assign(T* pObject) {
        if (pObject == m_pObject) return;
        if (pObject) pObject->AddReference();
        T* pOld = std::exchange(m_pObject, pObject);
        if (pOld) pOld->DropReference();
    }

    T* m_pObject;
};

// The same rules for a plain pointer member that holds a reference.
template <class T>
void NiPointerAssign(T*& rpMember, T* pObject) {
    if (pObject == rpMember) return;
    if (pObject) pObject->AddReference();
    T* pOld = std::exchange(rpMember, pObject);
    if (pOld) pOld->DropReference();
}

template <class T>
void NiPointerRelease(T*& rpMember) {
    if (T* pOld = std::exchange(rpMember, nullptr)) pOld->DropReference();
}

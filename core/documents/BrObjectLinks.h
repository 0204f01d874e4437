#pragma once
// Re-binds the object identities a saved document carries. A save writes each object's
// identity as a serial number of that document (BrSerialiser::WritePointer); while the
// document is read back, every object that carried one registers under it, and the links
// that named it resolve to the new object once everything is loaded.

#include <cstdint>

class BrVariant;
template <typename T>
class BrStringMap;

class BrObjectLinks {
public:
    BrObjectLinks() = default;
    ~BrObjectLinks();
    BrObjectLinks(const BrObjectLinks&) = delete;
    BrObjectLinks& operator=(const BrObjectLinks&) = delete;

    // The serial number an identity value carries: a pointer value of the binary form, an
    // integer, or the "0x%08X" text of the XML form. 0 (no object) for anything else.
    static std::uint32_t IdentityOf(const BrVariant& kValue);

    // False for identity 0, for an identity already taken (the first object keeps it) and
    // when the memory for the entry is not there.
    bool Register(std::uint32_t uiIdentity, void* pvObject);
    bool Register(const BrVariant& kIdentity, void* pvObject) { return Register(IdentityOf(kIdentity), pvObject); }
    // The object registered under the identity, or null.
    void* Resolve(std::uint32_t uiIdentity) const;
    void* Resolve(const BrVariant& kIdentity) const { return Resolve(IdentityOf(kIdentity)); }

    std::uint32_t GetCount() const;

private:
    BrStringMap<void*>* m_pkObjects = nullptr;
};

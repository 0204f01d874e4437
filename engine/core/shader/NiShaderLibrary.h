#pragma once
// A library that can make shaders by name, filed in the shader registry under its own
// name. The registry keys its table by the library's name text itself, so the name is
// fixed at construction and lives as long as the library.

#include "engine/core/object/NiRefObject.h"
#include "engine/core/object/NiTypeObject.h"

class NiShaderLibrary : public NiRefObject {
public:
    static const NiTypeObject ms_kTypeObject;

    // A null name is kept as the empty one.
    explicit NiShaderLibrary(const char* pcName);
    ~NiShaderLibrary() override;
    NiShaderLibrary(const NiShaderLibrary&) = delete;
    NiShaderLibrary& operator=(const NiShaderLibrary&) = delete;

    virtual const NiTypeObject* GetTypeObject() const { return &ms_kTypeObject; }
    bool IsKindOf(const NiTypeObject& kType) const { return GetTypeObject()->IsKindOf(kType); }

    // Never null.
    const char* GetName() const { return m_pcName; }

private:
    char* m_pcName;
};

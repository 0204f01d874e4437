#pragma once
// An array an object owns and streams: a count and that many values, absent while empty.
// Copies are deep, equality compares the values, and a load checks its count against the
// bytes left in the file before allocating: a count the file cannot back leaves the array
// empty and the load damaged.
//
// T is a number type or one of the float math types of NiStreamMath.h.

#include "engine/core/object/NiObject.h"
#include "engine/core/stream/NiStreamMath.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

template <class T>
class NiTStreamArray {
public:
    static_assert(NiIsStreamArrayElement<T>);

    NiTStreamArray() = default;
    NiTStreamArray(const T* pkValues, std::uint32_t uiCount) { Assign(pkValues, uiCount); }
    NiTStreamArray(const NiTStreamArray& kOther) { Assign(kOther.GetData(), kOther.m_uiCount); }
    NiTStreamArray(NiTStreamArray&& kOther) noexcept
        : m_uiCount(std::exchange(kOther.m_uiCount, 0)), m_pkValues(std::move(kOther.m_pkValues)) {}
    NiTStreamArray& operator=(const NiTStreamArray& kOther) {
        if (this != &kOther) Assign(kOther.GetData(), kOther.m_uiCount);
        return *this;
    }
    NiTStreamArray& operator=(NiTStreamArray&& kOther) noexcept {
        m_uiCount = std::exchange(kOther.m_uiCount, 0);
        m_pkValues = std::move(kOther.m_pkValues);
        return *this;
    }

    std::uint32_t GetCount() const { return m_uiCount; }
    bool IsEmpty() const { return m_uiCount == 0; }
    // Null while empty.
    const T* GetData() const { return m_pkValues.get(); }
    T* GetData() { return m_pkValues.get(); }
    // Unchecked; the index must be below the count.
    const T& operator[](std::uint32_t uiIndex) const { return m_pkValues[uiIndex]; }
    T& operator[](std::uint32_t uiIndex) { return m_pkValues[uiIndex]; }
    // A default value for an index not below the count.
    T GetAt(std::uint32_t uiIndex) const { return uiIndex < m_uiCount ? m_pkValues[uiIndex] : T(); }
    // False (nothing stored) for an index not below the count.
    bool SetAt(std::uint32_t uiIndex, const T& value) {
        if (uiIndex >= m_uiCount) return false;
        m_pkValues[uiIndex] = value;
        return true;
    }

    // A copy of the values; a null source or a count of 0 empties the array.
    void Assign(const T* pkValues, std::uint32_t uiCount) {
        if (!pkValues || uiCount == 0) {
            RemoveAll();
            return;
        }
        std::unique_ptr<T[]> pkCopy(new T[uiCount]);
        std::copy_n(pkValues, uiCount, pkCopy.get());
        m_pkValues = std::move(pkCopy);
        m_uiCount = uiCount;
    }
    // uiCount default values in place of the old ones.
    void Allocate(std::uint32_t uiCount) {
        m_pkValues.reset(uiCount ? new T[uiCount]() : nullptr);
        m_uiCount = uiCount;
    }
    // uiCount values: the old ones first, then default values.
    void Resize(std::uint32_t uiCount) {
        if (uiCount == m_uiCount) return;
        std::unique_ptr<T[]> pkValues(uiCount ? new T[uiCount]() : nullptr);
        if (pkValues) std::copy_n(GetData(), std::min(uiCount, m_uiCount), pkValues.get());
        m_pkValues = std::move(pkValues);
        m_uiCount = uiCount;
    }
    void RemoveAll() {
        m_pkValues.reset();
        m_uiCount = 0;
    }

    // A u32 count and the values.
    bool Load(NiObjectStream& kStream) {
        RemoveAll();
        std::uint32_t uiCount = 0;
        return kStream.ReadValue(uiCount) && LoadValues(kStream, uiCount);
    }
    void Save(NiObjectStream& kStream) const {
        kStream.WriteValue(m_uiCount);
        SaveValues(kStream);
    }
    // uiCount values whose count the file keeps elsewhere. False, and empty, when the file
    // cannot hold them.
    bool LoadValues(NiObjectStream& kStream, std::uint32_t uiCount) {
        RemoveAll();
        if (uiCount == 0) return !kStream.IsDamaged();
        if (!kStream.CheckCount(uiCount, sizeof(T))) return false;
        std::unique_ptr<T[]> pkValues(new T[uiCount]);
        if (!NiStreamLoadArray(kStream, pkValues.get(), uiCount)) return false;
        m_pkValues = std::move(pkValues);
        m_uiCount = uiCount;
        return true;
    }
    void SaveValues(NiObjectStream& kStream) const { NiStreamSaveArray(kStream, GetData(), m_uiCount); }
    // Exactly uiCount values for a record whose count the file keeps elsewhere: the
    // array's first ones, then default values past its end.
    void SaveValues(NiObjectStream& kStream, std::uint32_t uiCount) const {
        const std::uint32_t uiKept = std::min(uiCount, m_uiCount);
        NiStreamSaveArray(kStream, GetData(), uiKept);
        const T kDefault{};
        for (std::uint32_t i = uiKept; i < uiCount; ++i) NiStreamSaveArray(kStream, &kDefault, 1);
    }

    bool operator==(const NiTStreamArray& kOther) const {
        return m_uiCount == kOther.m_uiCount &&
               (m_uiCount == 0 || std::equal(GetData(), GetData() + m_uiCount, kOther.GetData()));
    }

    // One line per value named "pcName[i]", made by pfnDescribe(name, value).
    template <class DescribeFunction>
    void Describe(NiDescription& kLines, const char* pcName, DescribeFunction pfnDescribe) const {
        char acName[64];
        for (std::uint32_t i = 0; i < m_uiCount; ++i) {
            std::snprintf(acName, sizeof(acName), "%s[%u]", pcName, i);
            kLines.Add(pfnDescribe(acName, m_pkValues[i]));
        }
    }

private:
    std::uint32_t m_uiCount = 0;
    std::unique_ptr<T[]> m_pkValues;
};

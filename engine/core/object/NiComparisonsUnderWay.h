#pragma once

#include <algorithm>
#include <vector>

// The counterparts an object is being compared with, innermost last. An object whose links
// can lead a comparison back to itself (a look-at target that is its own parent, gravity
// towards the node holding the system) keeps one: coming back to the same pair lets the
// comparison already under way decide, while any other counterpart is still compared in full.
template <typename T>
class NiComparisonsUnderWay {
public:
    bool Includes(const T* pkOther) const {
        return std::find(m_kOthers.begin(), m_kOthers.end(), pkOther) != m_kOthers.end();
    }

    // kCompare() with pkOther listed while it runs; true at once when pkOther is listed already.
    template <typename Comparison>
    bool Compare(const T* pkOther, Comparison&& kCompare) const {
        if (Includes(pkOther)) return true;
        const Scope kScope(*this, pkOther);
        return kCompare();
    }

    // Lists pkOther for as long as it lives.
    class Scope {
    public:
        Scope(const NiComparisonsUnderWay& kList, const T* pkOther) : m_kList(kList) {
            m_kList.m_kOthers.push_back(pkOther);
        }
        ~Scope() { m_kList.m_kOthers.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const NiComparisonsUnderWay& m_kList;
    };

private:
    mutable std::vector<const T*> m_kOthers;
};

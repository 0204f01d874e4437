#pragma once
// The running walks over one BrList of listeners. A callee may remove any node while the
// list is walked, itself or another, also from inside a nested walk of the same list: every
// walk keeps the node it calls next, and a removal through Remove moves that node on before
// the node is freed.
//
// ForEach takes each node's successor before the call, so a node added during a walk is
// reached by it unless the walk had already run out of nodes. ForEachNextAfterCall reads the
// successor once the call has returned, so a node the last callee adds is reached as well;
// when the callee's own node went during the call, the walk goes on after the place it held,
// so a node added at the tail is reached whether it came before or after the removal.

#include "core/containers/BrList.h"

template <typename T>
class BrListWalks {
public:
    // Calls fnCall(value) for each node of the list, in list order.
    template <typename Call>
    void ForEach(const BrList<T>& kList, Call&& fnCall) {
        Run<false>(kList, fnCall);
    }
    template <typename Call>
    void ForEachNextAfterCall(const BrList<T>& kList, Call&& fnCall) {
        Run<true>(kList, fnCall);
    }

    // Removes the first node holding the value; false when none does.
    bool Remove(BrList<T>& kList, const T* pkValue) {
        typename BrList<T>::Node* pkNode = kList.Find(pkValue);
        if (pkNode == nullptr) {
            return false;
        }
        for (Walk* pkWalk = m_pkInnermost; pkWalk != nullptr; pkWalk = pkWalk->m_pkOuter) {
            if (pkWalk->m_pkNext == pkNode) {
                pkWalk->m_pkNext = pkNode->m_pkNext;
            }
            if (pkWalk->m_pkCalled == pkNode) {
                pkWalk->m_pkCalled = pkNode->m_pkPrevious;
            }
        }
        kList.Remove(pkNode);
        return true;
    }

private:
    // Walks nest when a callee starts another; the innermost one heads the chain.
    struct Walk {
        typename BrList<T>::Node* m_pkNext;
        // The node being called; once it has been removed, the nearest node before its
        // place (null: the head of the list), moved back again if that one goes too.
        typename BrList<T>::Node* m_pkCalled;
        Walk* m_pkOuter;
    };

    template <bool bNextAfterCall, typename Call>
    void Run(const BrList<T>& kList, Call& fnCall) {
        Walk kWalk{kList.GetFirst(), nullptr, m_pkInnermost};
        m_pkInnermost = &kWalk;
        while (kWalk.m_pkNext != nullptr) {
            typename BrList<T>::Node* pkNode = kWalk.m_pkNext;
            kWalk.m_pkNext = pkNode->m_pkNext;
            kWalk.m_pkCalled = pkNode;
            fnCall(pkNode->m_pkValue);
            if constexpr (bNextAfterCall) {
                kWalk.m_pkNext = kWalk.m_pkCalled != nullptr ? kWalk.m_pkCalled->m_pkNext : kList.GetFirst();
            }
        }
        m_pkInnermost = kWalk.m_pkOuter;
    }

    Walk* m_pkInnermost = nullptr;
};

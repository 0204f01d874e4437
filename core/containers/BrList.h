#pragma once
// The doubly linked list of pointers with nodes from an allocator slot. Iteration runs from
// the first node along the next links: PushBack keeps the order values were added in,
// PushFront reverses it.

#include "core/memory/BrAlloc.h"

#include <cstdint>

template <typename T>
class BrList {
public:
    struct Node {
        T* m_pkValue;
        Node* m_pkNext;
        Node* m_pkPrevious;
    };

    BrList(std::uint32_t uiCategory, std::uint32_t uiSub) : m_pkNodeAllocator(BrGetAllocator(uiCategory, uiSub)) {}
    // For lists whose nodes come from an allocator the owner holds itself.
    explicit BrList(BrAllocator* pkNodeAllocator) : m_pkNodeAllocator(pkNodeAllocator) {}
    virtual ~BrList() { Clear(); }

    BrList(const BrList&) = delete;
    BrList& operator=(const BrList&) = delete;

    // Null when no node could be had; the list is then unchanged.
    Node* PushBack(T* pkValue) { return Link(pkValue, m_pkLast, nullptr); }
    // The same at the head of the list.
    Node* PushFront(T* pkValue) { return Link(pkValue, nullptr, m_pkFirst); }

    void Remove(Node* pkNode) {
        if (pkNode->m_pkPrevious != nullptr) {
            pkNode->m_pkPrevious->m_pkNext = pkNode->m_pkNext;
        } else {
            m_pkFirst = pkNode->m_pkNext;
        }
        if (pkNode->m_pkNext != nullptr) {
            pkNode->m_pkNext->m_pkPrevious = pkNode->m_pkPrevious;
        } else {
            m_pkLast = pkNode->m_pkPrevious;
        }
        --m_uiCount;
        m_pkNodeAllocator->Free(pkNode);
    }

    Node* Find(const T* pkValue) const {
        for (Node* pkNode = m_pkFirst; pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            if (pkNode->m_pkValue == pkValue) {
                return pkNode;
            }
        }
        return nullptr;
    }

    bool Contains(const T* pkValue) const { return Find(pkValue) != nullptr; }

    // Removes the first node that holds the value; false when none does.
    bool RemoveValue(const T* pkValue) {
        Node* pkNode = Find(pkValue);
        if (pkNode == nullptr) {
            return false;
        }
        Remove(pkNode);
        return true;
    }

    void Clear() {
        for (Node* pkNode = m_pkFirst; pkNode != nullptr;) {
            Node* pkNext = pkNode->m_pkNext;
            m_pkNodeAllocator->Free(pkNode);
            pkNode = pkNext;
        }
        m_pkFirst = nullptr;
        m_pkLast = nullptr;
        m_uiCount = 0;
    }

    Node* GetFirst() const { return m_pkFirst; }
    Node* GetLast() const { return m_pkLast; }
    std::uint32_t GetCount() const { return m_uiCount; }
    bool IsEmpty() const { return m_uiCount == 0; }

private:
    // A new node between two neighbours (null at either end of the list).
    Node* Link(T* pkValue, Node* pkPrevious, Node* pkNext) {
        auto* pkNode = static_cast<Node*>(m_pkNodeAllocator->Allocate(sizeof(Node)));
        if (pkNode == nullptr) {
            return nullptr;
        }
        pkNode->m_pkValue = pkValue;
        pkNode->m_pkPrevious = pkPrevious;
        pkNode->m_pkNext = pkNext;
        (pkPrevious != nullptr ? pkPrevious->m_pkNext : m_pkFirst) = pkNode;
        (pkNext != nullptr ? pkNext->m_pkPrevious : m_pkLast) = pkNode;
        ++m_uiCount;
        return pkNode;
    }

    BrAllocator* m_pkNodeAllocator;
    Node* m_pkFirst = nullptr;
    Node* m_pkLast = nullptr;
    std::uint32_t m_uiCount = 0;
};

#pragma once
// The engine's doubly linked list of pointers (property lists, effect lists and the
// other scene lists), with nodes from the shared node pool. A list of NiPointers holds a
// reference to each of its objects.
//
// NiTListBase keeps the links and the walk; NiTPointerListBase adds the pooled nodes
// and the pointer operations; NiTPointerList is what users declare.

#include "engine/core/containers/NiTNodePool.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>
#include <new>
#include <utility>

template <class T>
class NiTListBase {
public:
    struct Node {
        Node* m_pNext = nullptr;
        Node* m_pPrev = nullptr;
        T m_element{};
    };
    // A walking position: a node, or null past either end.
    using Position = Node*;

    NiTListBase() = default;
    // Derived lists empty themselves in their own destructors, where their node
    // operations still apply.
    virtual ~NiTListBase() = default;
    NiTListBase(const NiTListBase&) = delete;
    NiTListBase& operator=(const NiTListBase&) = delete;

    std::uint32_t GetSize() const { return m_uiCount; }
    bool IsEmpty() const { return m_uiCount == 0; }

    Position GetHeadPos() const { return m_pHead; }
    Position GetTailPos() const { return m_pTail; }
    const T& GetHead() const { return m_pHead->m_element; }
    const T& GetTail() const { return m_pTail->m_element; }
    // The element at the position; the position moves to the next (or previous) node.
    const T& GetNext(Position& rPos) const {
        const T& element = rPos->m_element;
        rPos = rPos->m_pNext;
        return element;
    }
    const T& GetPrev(Position& rPos) const {
        const T& element = rPos->m_element;
        rPos = rPos->m_pPrev;
        return element;
    }

    // Every node goes back from the head to the tail.
    void RemoveAll() {
        Node* pNode = m_pHead;
        m_pHead = m_pTail = nullptr;
        m_uiCount = 0;
        while (pNode) {
            Node* pNext = pNode->m_pNext;
            ReturnNode(pNode);
            pNode = pNext;
        }
    }

protected:
    virtual Node* TakeNode() = 0;
    // Clears the node's element (dropping a counted element's reference) and frees it.
    virtual void ReturnNode(Node* pNode) = 0;

    void LinkAtTail(Node* pNode) {
        pNode->m_pPrev = m_pTail;
        pNode->m_pNext = nullptr;
        if (m_pTail) {
            m_pTail->m_pNext = pNode;
        } else {
            m_pHead = pNode;
        }
        m_pTail = pNode;
        ++m_uiCount;
    }
    void LinkAtHead(Node* pNode) {
        pNode->m_pNext = m_pHead;
        pNode->m_pPrev = nullptr;
        if (m_pHead) {
            m_pHead->m_pPrev = pNode;
        } else {
            m_pTail = pNode;
        }
        m_pHead = pNode;
        ++m_uiCount;
    }
    // Null position: at the tail.
    void LinkBefore(Node* pPosition, Node* pNode) {
        if (!pPosition) {
            LinkAtTail(pNode);
            return;
        }
        pNode->m_pNext = pPosition;
        pNode->m_pPrev = pPosition->m_pPrev;
        (pPosition->m_pPrev ? pPosition->m_pPrev->m_pNext : m_pHead) = pNode;
        pPosition->m_pPrev = pNode;
        ++m_uiCount;
    }
    void Unlink(Node* pNode) {
        (pNode->m_pPrev ? pNode->m_pPrev->m_pNext : m_pHead) = pNode->m_pNext;
        (pNode->m_pNext ? pNode->m_pNext->m_pPrev : m_pTail) = pNode->m_pPrev;
        --m_uiCount;
    }

private:
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    std::uint32_t m_uiCount = 0;
};

template <class T>
class NiTPointerListBase : public NiTListBase<T> {
public:
    using Node = typename NiTListBase<T>::Node;

    static_assert(sizeof(Node) <= NiTNodePool::NODE_SIZE &&
                      alignof(Node) <= NiTNodePool::NODE_ALIGNMENT,
                  "list elements must fit a pool node");

    ~NiTPointerListBase() override { this->RemoveAll(); }

    void AddTail(const T& element) {
        Node* pNode = TakeNode();
        pNode->m_element = element;
        this->LinkAtTail(pNode);
    }
    void AddHead(const T& element) {
        Node* pNode = TakeNode();
        pNode->m_element = element;
        this->LinkAtHead(pNode);
    }
    // Moved in: a counted list takes over the reference instead of adding its own.
    void AddTail(T&& element) {
        Node* pNode = TakeNode();
        pNode->m_element = std::move(element);
        this->LinkAtTail(pNode);
    }
    void AddHead(T&& element) {
        Node* pNode = TakeNode();
        pNode->m_element = std::move(element);
        this->LinkAtHead(pNode);
    }

    // Before the node at the position; a null position appends at the tail.
    void InsertBefore(typename NiTListBase<T>::Position pos, const T& element) {
        Node* pNode = TakeNode();
        pNode->m_element = element;
        this->LinkBefore(pos, pNode);
    }

    // Unlinks the first node from the head that holds the element and returns the
    // element (null when no node holds it). For a counted list the returned NiPointer is
    // what still holds the object.
    T Remove(const T& element) {
        for (Node* pNode = this->GetHeadPos(); pNode; pNode = pNode->m_pNext) {
            if (pNode->m_element == element) {
                this->Unlink(pNode);
                T removed = std::move(pNode->m_element);
                ReturnNode(pNode);
                return removed;
            }
        }
        return T();
    }

protected:
    Node* TakeNode() override { return new (NiTNodePool::Shared().TakeNode()) Node(); }
    void ReturnNode(Node* pNode) override {
        pNode->~Node();
        NiTNodePool::Shared().ReturnNode(pNode);
    }
};

// T is a plain pointer or a NiPointer.
template <class T>
class NiTPointerList : public NiTPointerListBase<T> {};

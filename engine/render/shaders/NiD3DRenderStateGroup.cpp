/*
 * Keeps render states in two doubly linked lists, one of states to set and one of states to set
 * with saving, and plays them into the renderer's state cache. SetRenderState fills the lists,
 * Apply writes both of them, and Restore walks only the saved one. Groups and nodes come from two
 * pools shared by all groups, and the cache is reached through one shared binding; while that
 * binding has no cache, Apply and Restore do nothing.
 */
#include "engine/render/shaders/NiD3DRenderStateGroup.h"

#include "engine/render/NiD3DStateCache.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"

namespace {

NiD3DObjectPool<NiD3DRenderStateGroup>* s_pkGroupPool = nullptr;
NiD3DObjectPool<NiD3DRenderStateGroup::Node>* s_pkNodePool = nullptr;

}  // namespace

void NiD3DRenderStateGroup::CreatePools() {
    NiD3DCreatePool(s_pkGroupPool, kGroupBlockSize);
    NiD3DCreatePool(s_pkNodePool, kNodeBlockSize);
}

void NiD3DRenderStateGroup::DestroyPools() {
    // Groups first: a group's destructor gives its nodes back.
    NiD3DDestroyPool(s_pkGroupPool);
    NiD3DDestroyPool(s_pkNodePool);
}

NiD3DObjectPool<NiD3DRenderStateGroup>* NiD3DRenderStateGroup::GetGroupPool() { return s_pkGroupPool; }
NiD3DObjectPool<NiD3DRenderStateGroup::Node>* NiD3DRenderStateGroup::GetNodePool() { return s_pkNodePool; }

NiD3DModuleBinding& NiD3DRenderStateGroup::GetBinding() {
    static NiD3DModuleBinding s_kBinding;
    return s_kBinding;
}

void NiD3DRenderStateGroup::SetRenderer(NiDX9Renderer* pkRenderer) { GetBinding().Bind(pkRenderer); }

NiD3DRenderStateGroup* NiD3DRenderStateGroup::Create() {
    CreatePools();
    NiD3DRenderStateGroup* pkGroup = s_pkGroupPool->Take();
    // Release reads this mark to choose between the pool and delete, so it must be set on each
    // group taken here.
    pkGroup->m_bPooled = true;
    return pkGroup;
}

NiD3DRenderStateGroup::~NiD3DRenderStateGroup() { ReleaseNodes(); }

NiD3DRenderStateGroup::Node* NiD3DRenderStateGroup::Find(Node* pkHead, std::uint32_t uiState) {
    for (Node* pkNode = pkHead; pkNode; pkNode = pkNode->m_pkNext) {
        if (pkNode->m_uiState == uiState) return pkNode;
    }
    return nullptr;
}

// A node without a predecessor is the head, so the caller's head pointer is taken by reference and
// moved on. The node's own links are cleared, ready for PushFront.
void NiD3DRenderStateGroup::Unlink(Node*& rpkHead, Node* pkNode) {
    if (pkNode->m_pkPrev) {
        pkNode->m_pkPrev->m_pkNext = pkNode->m_pkNext;
    } else {
        rpkHead = pkNode->m_pkNext;
    }
    if (pkNode->m_pkNext) pkNode->m_pkNext->m_pkPrev = pkNode->m_pkPrev;
    pkNode->m_pkPrev = nullptr;
    pkNode->m_pkNext = nullptr;
}

void NiD3DRenderStateGroup::PushFront(Node*& rpkHead, Node* pkNode) {
    pkNode->m_pkPrev = nullptr;
    pkNode->m_pkNext = rpkHead;
    if (rpkHead) rpkHead->m_pkPrev = pkNode;
    rpkHead = pkNode;
}

// Keeps a state in one list at most: a known state gets the new value in place and changes lists
// only when bSave differs. For example, state 7 held unsaved and set again with bSave true leaves
// the unsaved list (count 1 to 0) and heads the saved one (0 to 1). The stamp moves even when the
// value stays the same.
void NiD3DRenderStateGroup::SetRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
    ++s_uiChangeStamp;
    Node* pkNode = Find(m_pkUnsaved, uiState);
    bool bInSaved = false;
    if (!pkNode) {
        pkNode = Find(m_pkSaved, uiState);
        bInSaved = pkNode != nullptr;
    }
    if (pkNode) {
        pkNode->m_uiValue = uiValue;
        if (bInSaved != bSave) {
            Unlink(List(bInSaved), pkNode);
            --Count(bInSaved);
            PushFront(List(bSave), pkNode);
            ++Count(bSave);
        }
        return;
    }
    CreatePools();
    pkNode = s_pkNodePool->Take();
    pkNode->m_uiState = uiState;
    pkNode->m_uiValue = uiValue;
    PushFront(List(bSave), pkNode);
    ++Count(bSave);
}

// Both outputs are left untouched when the answer is false.
bool NiD3DRenderStateGroup::GetRenderState(std::uint32_t uiState, std::uint32_t& ruiValue, bool& rbSaved) const {
    if (const Node* pkNode = Find(m_pkUnsaved, uiState)) {
        ruiValue = pkNode->m_uiValue;
        rbSaved = false;
        return true;
    }
    if (const Node* pkNode = Find(m_pkSaved, uiState)) {
        ruiValue = pkNode->m_uiValue;
        rbSaved = true;
        return true;
    }
    return false;
}

void NiD3DRenderStateGroup::Apply() const {
    NiD3DStateCache* pkCache = GetBinding().m_pkStateCache;
    if (!pkCache) return;
    for (const Node* pkNode = m_pkUnsaved; pkNode; pkNode = pkNode->m_pkNext) {
        pkCache->SetRenderState(pkNode->m_uiState, pkNode->m_uiValue, false);
    }
    for (const Node* pkNode = m_pkSaved; pkNode; pkNode = pkNode->m_pkNext) {
        pkCache->SetRenderState(pkNode->m_uiState, pkNode->m_uiValue, true);
    }
}

void NiD3DRenderStateGroup::Restore() const {
    NiD3DStateCache* pkCache = GetBinding().m_pkStateCache;
    if (!pkCache) return;
    for (const Node* pkNode = m_pkSaved; pkNode; pkNode = pkNode->m_pkNext) {
        pkCache->RestoreRenderState(pkNode->m_uiState);
    }
}

void NiD3DRenderStateGroup::ReleaseNodes() {
    ++s_uiChangeStamp;
    for (Node* pkHead : {m_pkUnsaved, m_pkSaved}) {
        while (pkHead) {
            // Read before the node is reset, since the reset clears the link the walk needs.
            Node* pkNext = pkHead->m_pkNext;
            *pkHead = Node();
            if (s_pkNodePool) s_pkNodePool->Give(pkHead);
            pkHead = pkNext;
        }
    }
    m_pkUnsaved = nullptr;
    m_pkSaved = nullptr;
    m_uiUnsavedCount = 0;
    m_uiSavedCount = 0;
}

void NiD3DRenderStateGroup::Release() {
    ReleaseNodes();
    if (!m_bPooled) {
        delete this;
        return;
    }
    // The nodes are already gone here, so the group enters the pool empty.
    if (s_pkGroupPool) s_pkGroupPool->Give(this);
}

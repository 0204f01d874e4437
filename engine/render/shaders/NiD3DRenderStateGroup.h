#pragma once
// The render states one shader pass changes. Unsaved states are simply set; saved states
// are set keeping the value before them in the state cache, so the pass can put them back
// after its draw. Each state is in one of the two lists at a time; new states go to the
// head of their list. Groups and list nodes come from pools made with the renderer library.

#include "engine/render/shaders/NiD3DObjectPool.h"

#include <cstdint>

class NiDX9Renderer;
struct NiD3DModuleBinding;

class NiD3DRenderStateGroup {
public:
    struct Node {
        std::uint32_t m_uiState = 0;
        std::uint32_t m_uiValue = 0;
        Node* m_pkPrev = nullptr;
        Node* m_pkNext = nullptr;
    };
    static constexpr std::uint32_t kGroupBlockSize = 8;
    static constexpr std::uint32_t kNodeBlockSize = 16;

    // The group and node pools; making them when they exist keeps them.
    static void CreatePools();
    // Frees each pool unless some of its objects are still taken (they would dangle).
    static void DestroyPools();
    static NiD3DObjectPool<NiD3DRenderStateGroup>* GetGroupPool();
    static NiD3DObjectPool<Node>* GetNodePool();

    static void SetRenderer(NiDX9Renderer* pkRenderer);
    static NiD3DModuleBinding& GetBinding();

    // A pooled group (the pools are made when missing).
    static NiD3DRenderStateGroup* Create();

    NiD3DRenderStateGroup() = default;
    NiD3DRenderStateGroup(const NiD3DRenderStateGroup&) = delete;
    NiD3DRenderStateGroup& operator=(const NiD3DRenderStateGroup&) = delete;
    // Its nodes go back to the node pool.
    ~NiD3DRenderStateGroup();

    void SetRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave);
    // False when the group does not hold the state.
    bool GetRenderState(std::uint32_t uiState, std::uint32_t& ruiValue, bool& rbSaved) const;
    // Unsaved states, then saved ones with saving.
    void Apply() const;
    // Every saved state back to its value from before Apply.
    void Restore() const;
    // Nodes back to their pool; the group back to its pool when it came from there, else
    // deleted.
    void Release();

    std::uint32_t GetUnsavedCount() const { return m_uiUnsavedCount; }
    std::uint32_t GetSavedCount() const { return m_uiSavedCount; }
    bool IsPooled() const { return m_bPooled; }
    // Moves with every change of any group's states (a set, a release): while it stands,
    // every group holds the states it held.
    static std::uint64_t GetChangeStamp() { return s_uiChangeStamp; }

private:
    static Node* Find(Node* pkHead, std::uint32_t uiState);
    static void Unlink(Node*& rpkHead, Node* pkNode);
    static void PushFront(Node*& rpkHead, Node* pkNode);
    // The list of saved or of unsaved states, and its length.
    Node*& List(bool bSaved) { return bSaved ? m_pkSaved : m_pkUnsaved; }
    std::uint32_t& Count(bool bSaved) { return bSaved ? m_uiSavedCount : m_uiUnsavedCount; }
    void ReleaseNodes();

    static inline std::uint64_t s_uiChangeStamp = 0;
    bool m_bPooled = false;
    Node* m_pkUnsaved = nullptr;
    std::uint32_t m_uiUnsavedCount = 0;
    Node* m_pkSaved = nullptr;
    std::uint32_t m_uiSavedCount = 0;
};

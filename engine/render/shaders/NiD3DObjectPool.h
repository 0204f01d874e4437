#pragma once
// The pools the shader system takes its per-draw objects from: passes, texture stages,
// stage-state sets and render-state groups (first blocks of 8) and render-state nodes
// (first block of 16), each block twice the size of the one before.

#include "engine/core/containers/NiTBlockPool.h"

#include <cstdint>

template <class T>
using NiD3DObjectPool = NiTBlockPool<T>;

// Each pooled class keeps its pool in one pointer: made when first wanted, freed only once
// none of its objects is taken any more.
template <class T>
void NiD3DCreatePool(NiD3DObjectPool<T>*& rpkPool, std::uint32_t uiBlockSize) {
    if (!rpkPool) rpkPool = new NiD3DObjectPool<T>(uiBlockSize);
}

template <class T>
void NiD3DDestroyPool(NiD3DObjectPool<T>*& rpkPool) {
    if (!rpkPool || rpkPool->GetTakenCount() != 0) return;
    delete rpkPool;
    rpkPool = nullptr;
}

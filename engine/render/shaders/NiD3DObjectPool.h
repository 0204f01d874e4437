#pragma once
// The pools the shader system takes its per-draw objects from: passes, texture stages,
// stage-state sets and render-state groups (first blocks of 8) and render-state nodes
// (first block of 16), each block twice the size of the one before.

#include "engine/core/containers/NiTBlockPool.h"

template <class T>
using NiD3DObjectPool = NiTBlockPool<T>;

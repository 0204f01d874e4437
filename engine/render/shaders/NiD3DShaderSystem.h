#pragma once
// Starting and stopping the shader system against a renderer, and the pools its per-draw
// objects come from (made with the renderer library, freed when it shuts down).

#include <cstdint>

class NiDX9Renderer;

class NiD3DShaderSystem {
public:
    // Binds the pass, texture-stage, stage-state, program, program-creator and
    // render-state-group modules to the renderer, sets every render state to its initial
    // value, binds the shader registry to it and makes the program loader once. 0.
    static std::uint32_t Start(NiDX9Renderer* pkRenderer);
    // Clears the shader registry's cache, unbinds the registry and every module bound to
    // this renderer, deleting the program loader when the creators worked for it. 0.
    static std::uint32_t Stop(NiDX9Renderer* pkRenderer);

    // The five pools: passes, stages, stage-state sets, render-state groups and their nodes.
    static void CreatePools();
    // Pools whose objects are all back are freed; the others stay (their objects would dangle).
    static void DestroyPools();

    NiD3DShaderSystem() = delete;
};

#pragma once
// The maker's linear congruential generator: state = 214013 * state + 2531011 (mod 2^32),
// each draw (state >> 16) & 0x7FFF. Draws are a pure function of the seed.

#include <cstdint>

class BrRandom {
public:
    static constexpr std::uint32_t kMultiplier = 214013;
    static constexpr std::uint32_t kIncrement = 2531011;
    static constexpr std::int32_t kMaxValue = 0x7FFF;

    explicit constexpr BrRandom(std::uint32_t uiSeed) : m_uiState(uiSeed) {}

    // One step; a value from 0 to 32,767.
    std::int32_t Next() {
        m_uiState = m_uiMultiplier * m_uiState + m_uiIncrement;
        return static_cast<std::int32_t>((m_uiState >> 16) & 0x7FFF);
    }
    // The next uiCount values, as that many Next calls give them, several steps at a time.
    void NextBatch(std::int32_t* piValues, std::uint32_t uiCount);
    // In [a, b], both ends reachable.
    float RandomFloat(float fA, float fB) { return fA + (static_cast<float>(Next()) / 32767.0f) * (fB - fA); }
    // In [0, n]. A negative n has no range: the step is still taken and 0 comes back.
    std::int32_t RandomInt(std::int32_t iN) {
        const std::int32_t iValue = Next();
        return iN >= 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(iValue) % (std::int64_t(iN) + 1)) : 0;
    }

    std::uint32_t GetState() const { return m_uiState; }

private:
    std::uint32_t m_uiState;
    std::uint32_t m_uiMultiplier = kMultiplier;
    std::uint32_t m_uiIncrement = kIncrement;
};

#pragma once
// A slow, independent reference for the distance routines: the minimum of a function over
// [0, 1]^N (optionally cut by a domain test) from a grid, refined by a pattern search that
// also moves diagonally so it can slide along slanted boundaries. The distances are convex
// in their parameters, so the refined grid minimum is the true one.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

template <int N>
struct BruteForceMinimum {
    double m_dValue = 0.0;
    std::array<double, N> m_adAt{};
};

template <int N>
BruteForceMinimum<N> FindBruteForceMinimum(const std::function<double(const std::array<double, N>&)>& kFunction,
                                           const std::function<bool(const std::array<double, N>&)>& kInDomain,
                                           int iGridSteps) {
    BruteForceMinimum<N> kBest;
    kBest.m_dValue = INFINITY;
    std::array<int, N> aiIndex{};
    for (;;) {
        std::array<double, N> adAt{};
        for (int i = 0; i < N; ++i) adAt[i] = static_cast<double>(aiIndex[i]) / iGridSteps;
        if (kInDomain(adAt)) {
            const double dValue = kFunction(adAt);
            if (dValue < kBest.m_dValue) kBest = {dValue, adAt};
        }
        int iDigit = 0;
        while (iDigit < N && ++aiIndex[iDigit] > iGridSteps) aiIndex[iDigit++] = 0;
        if (iDigit == N) break;
    }

    int iDirections = 1;
    for (int i = 0; i < N; ++i) iDirections *= 3;
    double dStep = 1.0 / iGridSteps;
    for (int iRound = 0; iRound < 800 && dStep > 1e-10; ++iRound) {
        bool bMoved = false;
        for (int iDirection = 0; iDirection < iDirections; ++iDirection) {
            std::array<double, N> adAt = kBest.m_adAt;
            int iCode = iDirection;
            for (int i = 0; i < N; ++i, iCode /= 3) {
                adAt[i] = std::clamp(adAt[i] + (iCode % 3 - 1) * dStep, 0.0, 1.0);
            }
            if (!kInDomain(adAt)) continue;
            const double dValue = kFunction(adAt);
            if (dValue < kBest.m_dValue) {
                kBest = {dValue, adAt};
                bMoved = true;
            }
        }
        if (!bMoved) dStep *= 0.5;
    }
    return kBest;
}

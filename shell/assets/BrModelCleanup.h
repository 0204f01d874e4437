#pragma once
// The passes a freshly loaded model goes through before the game sees it: stray lights
// out, on weak hardware less detail, and level-of-detail distances scaled by the player's
// display detail. Each pass walks the scene from the object given.

class NiAVObject;

class BrModelCleanup {
public:
    // Lights (ambient, directional, point, spot) go unless their name begins with
    // "EFFECTLIGHT" in any letter case; texture effects stay. Answers whether the object
    // itself is to go; a node never is.
    static bool StripLights(NiAVObject* pkObject);

    // Every effect but the "EFFECTLIGHT" ones goes, bump maps go (and with bStrong detail
    // maps too), texture transform controllers of maps on coordinate set 5 (with bStrong
    // also set 2) go, and each range LOD with more than one level drops its finest: level 0 is
    // never chosen and each level takes the distances of the one before it, the last
    // keeping its own far distance. Answers whether the object itself is to go.
    static bool ReduceDetail(NiAVObject* pkObject, bool bStrong);

    // Range LOD distances become distance / fReference * fScale, the last far distance
    // excepted. Without full detail every geometry keeps all its arrays and has the
    // renderer prepare it at once.
    static void ScaleDetail(NiAVObject* pkObject, float fReference, float fScale, bool bFullDetail);

    // Whether a name marks an effect that every pass keeps.
    static bool IsEffectLightName(const char* pcName);
};

#pragma once
// A shape particles hit: one link of the singly linked chain that a collider manager owns
// and runs once per step. For each particle the chain finds the earliest collision inside
// the step's time window; only the collider that found it resolves it: the shape changes
// the velocity (bounce is the factor kept), the particle moves to the collision point,
// may spawn children through a spawn modifier and may die.
//
// Shapes work in the particle system's space. Each collider brings its object's world
// transform into that space and keeps the result until either transform changes.
//
// The chain holds its next links counted; the manager and the spawn modifier are back
// pointers into the system. A chain never loops: a link that would close a loop is
// refused (and fails a load).
//
// File form after the object's fields: bounce f32, spawn on collide u8, die on collide u8,
// links to the spawn modifier, the manager and the next collider.

#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiPSysColliderManager;
class NiPSysData;
class NiPSysSpawnModifier;
class NiXform;

class NiPSysCollider : public NiObject {
public:
    NI_DECLARE_TYPE

    ~NiPSysCollider() override;

    // --- Virtual operations, in slot order ------------------------------------------------

    // Searches this collider and the rest of the chain for a collision of the particle at
    // `usIndex` after fStartTime and before rfEndTime. A collider that finds one earlier
    // than rfEndTime lowers rfEndTime to it and records its point and time. Answers the
    // collider whose collision is earliest (on equal times the one first in the chain),
    // or null.
    virtual NiPSysCollider* FindCollision(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                                          std::uint16_t usIndex) = 0;
    // Applies the collision this collider recorded to the particle at `usIndex`, at step
    // time fTime: moves it to the collision point, spawns and removes it as set. Shapes
    // change the velocity first.
    virtual void ResolveCollision(float fTime, NiPSysData* pkData, std::uint16_t usIndex);
    // Brings the cached shape up to date with the transforms, then the rest of the chain.
    virtual void RefreshWorldShape() = 0;

    // A block of particles searched collider by collider down the chain instead of particle
    // by particle: per particle, what FindCollision carries for one (the window's end, the
    // collider found so far with its point and time) and whether the search has ended (a
    // collision at once, after which no later collider is asked). The outcome is the same
    // as FindCollision's for each particle in turn.
    struct Search {
        static constexpr std::uint32_t SIZE = 64;
        std::uint32_t uiFirst = 0;
        std::uint32_t uiCount = 0;
        float fStartTime = 0.0f;
        // The particles' positions and velocities, in columns.
        float afPositionX[SIZE];
        float afPositionY[SIZE];
        float afPositionZ[SIZE];
        float afVelocityX[SIZE];
        float afVelocityY[SIZE];
        float afVelocityZ[SIZE];
        float afEndTime[SIZE];
        NiPSysCollider* apkHit[SIZE];
        bool abEnded[SIZE];
        NiVec3 akPoint[SIZE];
        float afTime[SIZE];
    };
    // True for the shapes whose FindCollisions takes part in a block search.
    virtual bool SearchesBlocks() const { return false; }
    // This collider's own part of FindCollision, without the rest of the chain, for every
    // particle of the block whose search has not ended.
    virtual void FindCollisions(Search& rkSearch, NiPSysData* pkData);

    // --- Members --------------------------------------------------------------------------

    float GetBounce() const { return m_fBounce; }
    void SetBounce(float fValue) { m_fBounce = fValue; }
    bool GetSpawnOnCollide() const { return m_bSpawnOnCollide; }
    void SetSpawnOnCollide(bool bValue) { m_bSpawnOnCollide = bValue; }
    bool GetDieOnCollide() const { return m_bDieOnCollide; }
    void SetDieOnCollide(bool bValue) { m_bDieOnCollide = bValue; }
    NiPSysSpawnModifier* GetSpawnModifier() const { return m_pkSpawnModifier; }
    void SetSpawnModifier(NiPSysSpawnModifier* pkModifier) { m_pkSpawnModifier = pkModifier; }
    NiPSysColliderManager* GetManager() const { return m_pkManager; }
    void SetManager(NiPSysColliderManager* pkManager) { m_pkManager = pkManager; }
    NiPSysCollider* GetNext() const { return m_spNext; }
    // False, and nothing changed, when the chain from `pkNext` reaches this collider.
    bool SetNext(NiPSysCollider* pkNext);
    const NiVec3& GetCollisionPoint() const { return m_kCollisionPoint; }
    float GetCollisionTime() const { return m_fCollisionTime; }

    // --- NiObject -------------------------------------------------------------------------

    void ReadFromStream(NiObjectStream& kStream) override;
    // A next link that closes a loop, or links to objects of the wrong kinds, fail the load.
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Also the rest of the chain; managers are only both present or both absent.
    bool EqualsObject(const NiObject* pkOther) const override;
    // Ends with the rest of the chain's lines.
    void DescribeFields(NiDescription& kLines) const override;
    // The copy's spawn modifier and manager become their copies when they were copied
    // too; then the rest of the chain.
    void FinishClone(NiCloneContext& kContext) override;

protected:
    // The manager puts back the collision a block search recorded before it resolves it.
    friend class NiPSysColliderManager;

    NiPSysCollider() = default;
    // Bounce, flags and a copy of the rest of the chain.
    void FillClone(NiPSysCollider* pkClone, NiCloneContext& kContext);

    // The next collider's answer, or null at the end of the chain.
    NiPSysCollider* FindInRest(float fStartTime, float& rfEndTime, NiPSysData* pkData, std::uint16_t usIndex) {
        return m_spNext ? m_spNext->FindCollision(fStartTime, rfEndTime, pkData, usIndex) : nullptr;
    }
    void RefreshRest() {
        if (m_spNext) m_spNext->RefreshWorldShape();
    }
    // Keeps this collider's collision of the block's particle j, as found so far.
    void RecordInSearch(Search& rkSearch, std::uint32_t j, bool bEnds) {
        rkSearch.apkHit[j] = this;
        rkSearch.akPoint[j] = m_kCollisionPoint;
        rkSearch.afTime[j] = m_fCollisionTime;
        rkSearch.abEnded[j] = bEnds;
    }
    // The world transform of the manager's system; identity without one.
    NiXform SystemWorldTransform() const;

    float m_fBounce = 1.0f;
    bool m_bSpawnOnCollide = false;
    bool m_bDieOnCollide = false;
    NiPSysSpawnModifier* m_pkSpawnModifier = nullptr;
    NiVec3 m_kCollisionPoint;
    float m_fCollisionTime = 0.0f;
    NiPSysColliderManager* m_pkManager = nullptr;
    NiPointer<NiPSysCollider> m_spNext;
};

#pragma once
// Where the asset layer reads the player's display detail (0.0 to 1.0), which scales the
// level-of-detail distances of every model loaded. The game's profile manager registers
// itself; with no source, or no current profile, the detail is 1.0.

class BrDisplayDetailSource {
public:
    virtual ~BrDisplayDetailSource() = default;
    // 1.0 when there is no current profile.
    virtual float GetDisplayDetail() const = 0;

    // Null removes the source.
    static void SetGlobal(const BrDisplayDetailSource* pkSource) { ms_pkGlobal = pkSource; }
    static float GetCurrentDetail() { return ms_pkGlobal ? ms_pkGlobal->GetDisplayDetail() : 1.0f; }

protected:
    BrDisplayDetailSource() = default;
    BrDisplayDetailSource(const BrDisplayDetailSource&) = default;
    BrDisplayDetailSource& operator=(const BrDisplayDetailSource&) = default;

private:
    static inline const BrDisplayDetailSource* ms_pkGlobal = nullptr;
};

#pragma once
// One named animation that any model whose scene objects carry the names it refers to can
// play. Each slot holds an interpolator and a target tag naming where its value goes (object,
// property class, controller class and identifier, interpolator identifier), as offsets into
// a string palette. A controller manager binds the slots to controllers of its model and
// advances the sequence; while playing, every update writes the sequence's weight, ease
// factor and time into the blend entries of the bound controllers.
//
// Play states: INACTIVE -> ANIMATING, EASE_IN or TRANSITION_TARGET (StartPlaying, BlendInto);
// EASE_IN and TRANSITION_TARGET -> ANIMATING at their end; an active state -> EASE_OUT or
// TRANSITION_SOURCE (StopPlaying with a duration, BlendInto), which end INACTIVE; any active
// state -> INACTIVE at once with StopPlaying (0). Items hold blend entries from start to stop
// only.
//
// Times: sequence time = application time + time offset, scaled by the frequency and cycled
// over the key range; a time offset of INVALID_TIME restarts at 0 on the next update.
//
// File form from 10.1.0.104 (written as 20.0.0.4): name, slot count (u32), grow-by (u32);
// per slot the interpolator and controller links (a link and a u16 more before 10.1.0.111),
// then its tag: five texts before 10.1.0.113, else the tag palette link and five u32 offsets
// (0xFFFFFFFF for none); weight (f32), text-key link, cycle type (u32), frequency (f32),
// phase (f32, before 10.3.0.1), first and last key time (f32), a byte (before 10.1.0.107),
// manager link, accumulation root name, and from 10.1.0.113 the palette link.
// Older files: name, accumulation root name, text-key link, slot count, then per slot a
// target name and a controller link; the load regroups them into interpolator slots.

#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

class NiAVObject;
class NiAVObjectPalette;
class NiBlendInterpolator;
class NiControllerManager;
class NiInterpController;
class NiInterpolator;
class NiMultiTargetTransformController;
class NiObjectNET;
class NiSequence;
class NiStringPalette;
class NiTextKeyExtraData;
class NiTimeController;

struct NiSequenceItem {
    static constexpr std::uint8_t NO_BLEND_INDEX = 255;

    // Null: the slot is empty.
    NiPointer<NiInterpolator> m_spInterpolator;
    // Set by binding.
    NiPointer<NiInterpController> m_spController;
    // Lives inside m_spController.
    NiBlendInterpolator* m_pkBlendInterpolator = nullptr;
    std::uint8_t m_ucBlendIndex = NO_BLEND_INDEX;
};

struct NiSequenceTargetTag {
    static constexpr std::uint32_t NO_TEXT = 0xFFFFFFFF;

    NiPointer<NiStringPalette> m_spPalette;
    std::uint32_t m_uiTargetNameOffset = NO_TEXT;
    std::uint32_t m_uiPropertyTypeOffset = NO_TEXT;
    std::uint32_t m_uiControllerTypeOffset = NO_TEXT;
    std::uint32_t m_uiControllerIdOffset = NO_TEXT;
    std::uint32_t m_uiInterpolatorIdOffset = NO_TEXT;

    // The texts at the offsets; null for none.
    const char* GetTargetName() const { return GetText(m_uiTargetNameOffset); }
    const char* GetPropertyType() const { return GetText(m_uiPropertyTypeOffset); }
    const char* GetControllerType() const { return GetText(m_uiControllerTypeOffset); }
    const char* GetControllerId() const { return GetText(m_uiControllerIdOffset); }
    const char* GetInterpolatorId() const { return GetText(m_uiInterpolatorIdOffset); }
    const char* GetText(std::uint32_t uiOffset) const;
};

class NiControllerSequence : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    enum CycleType : std::uint32_t { LOOP = 0, CLAMP = 2 };
    enum AnimState : std::uint32_t {
        SEQ_INACTIVE = 0,
        SEQ_ANIMATING = 1,
        SEQ_EASE_IN = 2,
        SEQ_EASE_OUT = 3,
        SEQ_TRANSITION_SOURCE = 4,
        SEQ_TRANSITION_TARGET = 5,
    };

    static constexpr float INVALID_TIME = -FLT_MAX;
    static constexpr std::uint32_t INVALID_SLOT = 0xFFFFFFFF;
    // Palette bytes reserved per slot when a sequence makes its own palette.
    static constexpr std::uint32_t PALETTE_BYTES_PER_SLOT = 320;
    // Grow-by of sequences read from files older than 10.1.0.104.
    static constexpr std::uint32_t OLD_FILE_GROW_BY = 12;
    // A BlendInto duration at or below 0 becomes this.
    static constexpr float MIN_BLEND_DURATION = 0.0001f;
    // Text keys whose text starts with this mark poses that time synchronisation matches.
    static constexpr const char* MORPH_PREFIX = "morph:";

    // With a capacity above 0 the slots exist at once; without a palette the sequence
    // makes one of capacity x PALETTE_BYTES_PER_SLOT bytes.
    explicit NiControllerSequence(const char* pcName = nullptr, std::uint32_t uiCapacity = 0,
                                  std::uint32_t uiGrowBy = 0, NiStringPalette* pkPalette = nullptr);
    ~NiControllerSequence() override;

    // A sequence of a stream: from 5.0.0.0 on the one at the top-level index when it is a
    // sequence; in older files the legacy sequence there, converted. Null otherwise.
    static NiPointer<NiControllerSequence> TakeFromStream(const NiObjectStream& kStream,
                                                          std::uint32_t uiIndex);
    // A sequence with one slot per interpolator of each legacy entry that has a name and a
    // controller; the first such controller gives the cycle type (CLAMP stays, anything
    // else becomes LOOP), frequency and key range.
    static NiPointer<NiControllerSequence> ConvertLegacySequence(const NiSequence& kLegacy);

    // --- Contents ------------------------------------------------------------------------
    const char* GetName() const { return m_pcName.get(); }
    void SetName(const char* pcName);
    const char* GetAccumRootName() const { return m_pcAccumRootName.get(); }
    void SetAccumRootName(const char* pcName);

    // The first empty slot gets the interpolator and a copy of the tag (growing the slots
    // when all are used); INVALID_SLOT when the slots cannot grow.
    std::uint32_t AddItem(NiInterpolator* pkInterpolator, const NiSequenceTargetTag& kTag);
    // False, nothing changed, with a grow-by of 0.
    bool GrowItems();
    // One slot per interpolator of the controller. The target text is the object name,
    // optionally followed by a line feed, "PROP", a line feed and a property class name.
    bool AddInterpolatorsFromController(const char* pcTarget, NiInterpController* pkController);
    // The controller takes the sequence's cycle type and frequency and plays forwards; then
    // its interpolators are added. False for a null text or a controller without
    // interpolator slots.
    bool AddController(const char* pcTarget, NiTimeController* pkController);

    std::uint32_t GetItemCapacity() const { return static_cast<std::uint32_t>(m_kItems.size()); }
    std::uint32_t GetItemGrowBy() const { return m_uiItemGrowBy; }
    void SetItemGrowBy(std::uint32_t uiGrowBy) { m_uiItemGrowBy = uiGrowBy; }
    // Null for an index not below the capacity.
    const NiSequenceItem* GetItemAt(std::uint32_t uiIndex) const;
    const NiSequenceTargetTag* GetTagAt(std::uint32_t uiIndex) const;
    NiInterpolator* GetInterpolatorAt(std::uint32_t uiIndex) const;

    // --- Playing ---------------------------------------------------------------------------
    bool StartPlaying(std::int8_t cPriority, bool bStartOver, float fWeight, float fEaseInTime,
                      NiControllerSequence* pkTimeSyncSeq, bool bTransitionTarget = false);
    bool StopPlaying(float fEaseOutTime, bool bTransitionSource = false);
    bool BlendInto(NiControllerSequence* pkDestination, float fDuration, float fDestinationFrameTime,
                   std::int8_t cPriority, float fSourceWeight, float fDestinationWeight,
                   NiControllerSequence* pkTimeSyncSeq);
    // One step of the play state at application time `fTime`; with bApply the blend
    // entries get their weight, ease factor and time.
    void Update(float fTime, bool bApply);

    // True when both sequences carry morph keys and every morph key of each has a key of
    // exactly the same text in the other.
    bool CanTimeSyncWith(const NiControllerSequence* pkOther) const;
    // This sequence's time at the pose that `pkSource` reaches at its local time.
    float MapMorphTime(const NiControllerSequence* pkSource, float fSourceTime) const;
    // The sequence time for a local time; bCommit keeps it as the new last time.
    float ComputeScaledTime(float fTime, bool bCommit);

    // --- Binding -----------------------------------------------------------------------------
    // Connects every slot it can to a controller on the tree below `pkRoot`, found through
    // the manager's object palette; slots that find nothing stay unbound.
    bool BindToTargets(NiAVObject* pkRoot);
    // Drops every slot's controller and blend; blend entries are not removed.
    void ReleaseBindings();

    // --- State -------------------------------------------------------------------------------
    AnimState GetState() const { return static_cast<AnimState>(m_uiState); }
    float GetWeight() const { return m_fWeight; }
    void SetWeight(float fWeight) { m_fWeight = fWeight; }
    std::uint32_t GetCycleType() const { return m_uiCycleType; }
    void SetCycleType(std::uint32_t uiCycleType) { m_uiCycleType = uiCycleType; }
    float GetFrequency() const { return m_fFrequency; }
    void SetFrequency(float fFrequency) { m_fFrequency = fFrequency; }
    float GetBeginKeyTime() const { return m_fFirstKeyTime; }
    float GetEndKeyTime() const { return m_fLastKeyTime; }
    void SetKeyRange(float fFirst, float fLast) {
        m_fFirstKeyTime = fFirst;
        m_fLastKeyTime = fLast;
    }
    float GetLastTime() const { return m_fLastTime; }
    float GetLastScaledTime() const { return m_fLastScaledTime; }
    float GetTimeOffset() const { return m_fTimeOffset; }
    float GetEaseBegin() const { return m_fEaseBegin; }
    float GetEaseEnd() const { return m_fEaseEnd; }
    float GetHoldTime() const { return m_fHoldTime; }
    NiTextKeyExtraData* GetTextKeys() const { return m_spTextKeyData; }
    void SetTextKeys(NiTextKeyExtraData* pkKeys);
    NiStringPalette* GetStringPalette() const { return m_spPalette; }
    NiControllerManager* GetOwner() const { return m_pkManager; }
    // Only the back pointer; the manager's attach and detach keep both sides in step.
    void SetOwner(NiControllerManager* pkManager) { m_pkManager = pkManager; }
    NiControllerSequence* GetTimeSyncSequence() const { return m_pkSyncSource; }
    void ClearTimeSyncSequence() { m_pkSyncSource = nullptr; }
    NiAVObject* GetAccumRoot() const { return m_pkAccumRoot; }

    // Regroups the slots of a file older than 10.1.0.104 into interpolator slots; does
    // nothing for any other sequence or a second time. The load runs it; a manager binding
    // its sequences during the same load runs it first.
    void CompleteOldLayout();

    // --- NiObject ----------------------------------------------------------------------------
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool TakesLinkedReferences() const override { return true; }
    void CompleteLoad(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    void FillClone(NiControllerSequence* pkClone, NiCloneContext& kContext);

private:
    // The sequence time for a local time and the weighted time it came from, with nothing
    // kept.
    float ScaleTime(float fTime, float& rfWeighted) const;
    // Moves the local times, offset and last time alike, so that the last local time times
    // the present frequency is the weighted time reached: a local time then stands for the
    // sequence time it gives at that frequency, and the application time of the last
    // update stays the same.
    void RebaseLocalTime();
    // Moves the play state on to `fTime` and gives the ease and weight factors of the
    // frame; false when the sequence stopped.
    bool AdvanceEase(float fTime, float& rfEase, float& rfWeightFactor);
    // The local time a playing sequence shows at application time `fTime`: the held
    // time, the time that matches its sync source's pose, or its own.
    float GetLocalTimeAt(float fTime);
    void ResizeSlots(std::uint32_t uiCapacity);
    // The cycle type and frequency of a converted sequence come from its first controller.
    void TakePlaybackFrom(const NiTimeController& kController);
    NiSequenceTargetTag NewTag() const;
    // The sync source is refused when it would close a ring of synchronised sequences or
    // has no matching morph keys.
    bool AcceptsTimeSync(const NiControllerSequence* pkSource) const;
    void AddToBlends(std::int8_t cPriority);
    void RemoveFromBlends();
    void SetBlendWeightsAndTime(float fWeight, float fEase, float fTime);
    NiAVObjectPalette* GetObjectPalette() const;
    bool PrepareMultiTargetController(NiAVObject* pkRoot, NiAVObjectPalette& kPalette);
    // A multi-target controller on the root with a slot per transform tag, right behind
    // the manager; null, with nothing made, when no tag names a transform controller.
    NiMultiTargetTransformController* AttachMultiTargetController(NiAVObject& kRoot);
    void OrderItemsByBlend();
    // Puts a controller that was just attached to the manager's target right behind the
    // manager, so that the manager always runs first.
    void MoveBehindManager(NiTimeController* pkController) const;
    bool IsManagerCumulative() const;

    // The key range spanning every controller's.
    void SetKeyRangeOf(const std::vector<NiPointer<NiTimeController>>& kControllers);
    void ReadOldLayout(NiObjectStream& kStream);
    void ReadSlots(NiObjectStream& kStream, std::uint32_t uiCount);

    std::unique_ptr<char[]> m_pcName;
    std::uint32_t m_uiItemGrowBy = 0;
    std::vector<NiSequenceItem> m_kItems;
    std::vector<NiSequenceTargetTag> m_kTags;
    float m_fWeight = 1.0f;
    NiPointer<NiTextKeyExtraData> m_spTextKeyData;
    std::uint32_t m_uiCycleType = LOOP;
    float m_fFrequency = 1.0f;
    float m_fFirstKeyTime = FLT_MAX;
    float m_fLastKeyTime = -FLT_MAX;
    float m_fLastTime = INVALID_TIME;
    float m_fWeightedLastTime = INVALID_TIME;
    float m_fLastScaledTime = INVALID_TIME;
    NiControllerManager* m_pkManager = nullptr;
    std::uint32_t m_uiState = SEQ_INACTIVE;
    float m_fTimeOffset = INVALID_TIME;
    float m_fEaseBegin = INVALID_TIME;
    float m_fEaseEnd = INVALID_TIME;
    float m_fHoldTime = INVALID_TIME;
    NiControllerSequence* m_pkSyncSource = nullptr;
    std::unique_ptr<char[]> m_pcAccumRootName;
    NiAVObject* m_pkAccumRoot = nullptr;
    NiPointer<NiStringPalette> m_spPalette;
    // Load bookkeeping: files older than 10.1.0.104 list a controller per slot, which the
    // load regroups into interpolator slots.
    std::vector<NiPointer<NiTimeController>> m_kOldControllers;
    bool m_bOldLayout = false;
};

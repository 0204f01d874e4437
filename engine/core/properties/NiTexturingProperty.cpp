/*
 * Manages the texture maps of a property: fixed slots plus a growable array of shader maps, both
 * owned through plain pointers. Loading takes two passes. ReadFromStream builds the maps and
 * queues counts and link ids, then ResolveLinks takes them back in the same order to attach the
 * textures and count the decals. The two passes must therefore agree on each slot, even an empty
 * one. Saving registers the textures and writes the newest layout. After loading, slot changes go
 * through StoreMap, which keeps ownership, the decal count and the has-maps flag in step.
 */
#include "engine/core/properties/NiTexturingProperty.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiDescribeEnum.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/texture/NiSourceTexture.h"

#include <limits>
#include <typeinfo>

NI_IMPLEMENT_TYPE(NiTexturingProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiTexturingProperty);

constinit NiTexturingProperty* NiTexturingProperty::ms_pkDefault = nullptr;

namespace {

// These three tables are indexed by enumeration value, so their order must follow ClampMode,
// FilterMode and ApplyMode.
const char* const kClampNames[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T", "WRAP_S_WRAP_T"};
const char* const kFilterNames[] = {"FILTER_NEAREST",           "FILTER_BILERP",          "FILTER_TRILERP",
                                    "FILTER_NEAREST_MIPNEAREST", "FILTER_NEAREST_MIPLERP", "FILTER_BILERP_MIPNEAREST"};
const char* const kApplyNames[] = {"APPLY_REPLACE", "APPLY_DECAL", "APPLY_MODULATE"};

// Slots 0 to 5 have labels of their own and the decals share one: slot 4 gives the glow label,
// slot 8 the decal label. The table is sized by DECAL_BASE, so a new slot before the decals needs
// a label here or its entry is null.
const char* SlotLabel(std::uint32_t uiSlot) {
    static const char* const kLabels[NiTexturingProperty::DECAL_BASE] = {
        "MultiTexture Base Map",  "MultiTexture Dark Map", "MultiTexture Detail Map",
        "MultiTexture Gloss Map", "MultiTexture Glow Map", "MultiTexture Bump Map"};
    return uiSlot < NiTexturingProperty::DECAL_BASE ? kLabels[uiSlot] : "MultiTexture Decal Map";
}

// Older tools wrote two more modulating apply modes.
bool IsOldModulateMode(std::uint32_t uiMode) {
    // Both values lie past APPLY_MODULATE, which is 2, so they would have no entry in kApplyNames
    // if kept.
    return uiMode == 3 || uiMode == 4;
}

// Passes over an empty slot and a map without a texture, as neither has anything to register.
void RegisterTextureOf(const NiTexturingProperty::Map* pkMap, NiObjectStream& kStream) {
    if (pkMap && pkMap->GetTexture()) pkMap->GetTexture()->RegisterForSave(kStream);
}

// The flag comes first because the reader needs it to know whether a map follows; an empty slot
// costs just the flag.
void WriteOptionalMap(const NiTexturingProperty::Map* pkMap, NiObjectStream& kStream) {
    kStream.WriteBool(pkMap != nullptr);
    if (pkMap) pkMap->WriteToStream(kStream);
}

// Two absent transforms are equal, and an absent one never equals a present one; values are
// compared only when both exist.
bool SameTransform(const NiUVTransform* pkA, const NiUVTransform* pkB) {
    if (!pkA || !pkB) return pkA == pkB;
    return *pkA == *pkB;
}

// Same null rule as SameTransform. IsEqual is virtual, so a bump or shader map also compares its
// extra fields.
bool SameMap(const NiTexturingProperty::Map* pkA, const NiTexturingProperty::Map* pkB) {
    if (!pkA || !pkB) return pkA == pkB;
    return pkA->IsEqual(*pkB);
}

}  // namespace

// --- Map ---------------------------------------------------------------------------------------

NiTexturingProperty::Map::Map(NiTexture* pkTexture, std::uint32_t uiTexCoord, ClampMode eClamp, FilterMode eFilter,
                              NiUVTransform* pkTransform)
    : m_spTexture(pkTexture), m_eClamp(eClamp), m_eFilter(eFilter), m_uiTexCoord(uiTexCoord),
      m_pkTransform(pkTransform) {}

// The transform belongs to this map alone, while the texture is only a shared reference that
// m_spTexture drops by itself.
NiTexturingProperty::Map::~Map() {
    delete m_pkTransform;
}

void NiTexturingProperty::Map::SetTextureTransform(NiUVTransform* pkTransform) {
    // Without this check, setting the same transform again would delete it and leave the map
    // holding a dead pointer.
    if (pkTransform == m_pkTransform) return;
    delete m_pkTransform;
    m_pkTransform = pkTransform;
    NoteChange();
}

void NiTexturingProperty::Map::ReadFromStream(NiObjectStream& kStream) {
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    // Only the link id is read here. ResolveLinks later takes one reference for each map present,
    // so this must be read exactly once per map.
    kStream.ReadLinkId();
    kStream.ReadValue(m_eClamp);
    kStream.ReadValue(m_eFilter);
    kStream.ReadValue(m_uiTexCoord);
    std::uint16_t usUnused = 0;
    if (uiVersion < NO_OLD_MAP_VALUES_VERSION) {
        kStream.ReadValue(usUnused);
        kStream.ReadValue(usUnused);
    }
    if (uiVersion < FEWER_OLD_MAP_VALUES_VERSION) kStream.ReadValue(usUnused);
    if (uiVersion >= MAP_TRANSFORM_VERSION) {
        bool bHasTransform = false;
        kStream.ReadBool(bHasTransform);
        if (bHasTransform) {
            auto* pkTransform = new NiUVTransform();
            pkTransform->ReadFromStream(kStream);
            // Hands the transform over to the map, which deletes one it held before.
            SetTextureTransform(pkTransform);
        }
    }
}

// Writes the newest layout without looking at a version: no dropped values, and the transform flag
// in each map. It has to match the newest path through ReadFromStream.
void NiTexturingProperty::Map::WriteToStream(NiObjectStream& kStream) const {
    kStream.WriteLink(m_spTexture);
    kStream.WriteValue(m_eClamp);
    kStream.WriteValue(m_eFilter);
    kStream.WriteValue(m_uiTexCoord);
    kStream.WriteBool(m_pkTransform != nullptr);
    if (m_pkTransform) m_pkTransform->WriteToStream(kStream);
}

bool NiTexturingProperty::Map::IsEqual(const Map& kOther) const {
    // On a polymorphic object typeid gives the actual class, so a plain map never equals a bump
    // map. The overrides in BumpMap and ShaderMap depend on this check for their casts.
    return typeid(*this) == typeid(kOther) && NiEqualLinks(m_spTexture, kOther.m_spTexture) &&
           m_eClamp == kOther.m_eClamp && m_eFilter == kOther.m_eFilter && m_uiTexCoord == kOther.m_uiTexCoord &&
           SameTransform(m_pkTransform, kOther.m_pkTransform);
}

NiTexturingProperty::Map* NiTexturingProperty::Map::Clone() const {
    Map* pkClone = new Map();
    CopyMembersTo(*pkClone);
    return pkClone;
}

// Expects a newly made clone: without a source transform, the clone's own is left as it is. The
// texture is shared by reference.
void NiTexturingProperty::Map::CopyMembersTo(Map& kClone) const {
    kClone.m_spTexture = m_spTexture;
    kClone.m_eClamp = m_eClamp;
    kClone.m_eFilter = m_eFilter;
    kClone.m_uiTexCoord = m_uiTexCoord;
    if (m_pkTransform) {
        // The transform is rebuilt from its parts, not shared, because each map deletes its own
        // and a shared one would be deleted twice.
        kClone.SetTextureTransform(new NiUVTransform(m_pkTransform->GetTranslate(), m_pkTransform->GetRotate(),
                                                     m_pkTransform->GetScale(), m_pkTransform->GetCenter(),
                                                     m_pkTransform->GetMethod()));
    }
}

void NiTexturingProperty::Map::DescribeFields(NiDescription& kLines) const {
    kLines.Add(NiDescribePointer("m_spTexture ", m_spTexture.Get()));
    kLines.Add(NiDescribeEnum("m_eClamp ", m_eClamp, kClampNames));
    kLines.Add(NiDescribeEnum("m_eFilter ", m_eFilter, kFilterNames));
    kLines.Add(NiDescribeUInt("m_uiTexCoord ", m_uiTexCoord));
}

// --- BumpMap -----------------------------------------------------------------------------------

void NiTexturingProperty::BumpMap::ReadFromStream(NiObjectStream& kStream) {
    // The common part comes first in the stream, here as in WriteToStream, and the six floats
    // follow in the same order.
    Map::ReadFromStream(kStream);
    kStream.ReadValue(m_fLumaScale);
    kStream.ReadValue(m_fLumaOffset);
    kStream.ReadValue(m_fBumpMat00);
    kStream.ReadValue(m_fBumpMat01);
    kStream.ReadValue(m_fBumpMat10);
    kStream.ReadValue(m_fBumpMat11);
}

void NiTexturingProperty::BumpMap::WriteToStream(NiObjectStream& kStream) const {
    Map::WriteToStream(kStream);
    kStream.WriteValue(m_fLumaScale);
    kStream.WriteValue(m_fLumaOffset);
    kStream.WriteValue(m_fBumpMat00);
    kStream.WriteValue(m_fBumpMat01);
    kStream.WriteValue(m_fBumpMat10);
    kStream.WriteValue(m_fBumpMat11);
}

bool NiTexturingProperty::BumpMap::IsEqual(const Map& kOther) const {
    // Also proves that the other map is a BumpMap, which makes the cast below valid.
    if (!Map::IsEqual(kOther)) return false;
    const auto& kBump = static_cast<const BumpMap&>(kOther);
    // Floats are compared exactly, without a tolerance, so a NaN in either map makes them unequal.
    return m_fLumaScale == kBump.m_fLumaScale && m_fLumaOffset == kBump.m_fLumaOffset &&
           m_fBumpMat00 == kBump.m_fBumpMat00 && m_fBumpMat01 == kBump.m_fBumpMat01 &&
           m_fBumpMat10 == kBump.m_fBumpMat10 && m_fBumpMat11 == kBump.m_fBumpMat11;
}

// Makes a BumpMap, not a Map, so a cloned property can still cast its bump slot in GetBumpMap.
NiTexturingProperty::Map* NiTexturingProperty::BumpMap::Clone() const {
    auto* pkClone = new BumpMap();
    CopyMembersTo(*pkClone);
    pkClone->m_fLumaScale = m_fLumaScale;
    pkClone->m_fLumaOffset = m_fLumaOffset;
    pkClone->SetBumpMat(m_fBumpMat00, m_fBumpMat01, m_fBumpMat10, m_fBumpMat11);
    return pkClone;
}

void NiTexturingProperty::BumpMap::DescribeFields(NiDescription& kLines) const {
    Map::DescribeFields(kLines);
    kLines.Add(NiDescribeFloat("m_fLumaScale", m_fLumaScale));
    kLines.Add(NiDescribeFloat("m_fLumaOffset", m_fLumaOffset));
    kLines.Add(NiDescribeFloat("m_fBumpMat00", m_fBumpMat00));
    kLines.Add(NiDescribeFloat("m_fBumpMat01", m_fBumpMat01));
    kLines.Add(NiDescribeFloat("m_fBumpMat10", m_fBumpMat10));
    kLines.Add(NiDescribeFloat("m_fBumpMat11", m_fBumpMat11));
}

// --- ShaderMap ---------------------------------------------------------------------------------

void NiTexturingProperty::ShaderMap::ReadFromStream(NiObjectStream& kStream) {
    Map::ReadFromStream(kStream);
    kStream.ReadValue(m_uiID);
}

void NiTexturingProperty::ShaderMap::WriteToStream(NiObjectStream& kStream) const {
    Map::WriteToStream(kStream);
    kStream.WriteValue(m_uiID);
}

bool NiTexturingProperty::ShaderMap::IsEqual(const Map& kOther) const {
    // The order matters: the cast on the right is valid only after Map::IsEqual has confirmed the
    // same class.
    return Map::IsEqual(kOther) && m_uiID == static_cast<const ShaderMap&>(kOther).m_uiID;
}

// Has to return a ShaderMap, as FillClone casts the result back to that type.
NiTexturingProperty::Map* NiTexturingProperty::ShaderMap::Clone() const {
    auto* pkClone = new ShaderMap();
    CopyMembersTo(*pkClone);
    pkClone->m_uiID = m_uiID;
    return pkClone;
}

void NiTexturingProperty::ShaderMap::DescribeFields(NiDescription& kLines) const {
    Map::DescribeFields(kLines);
    kLines.Add(NiDescribeUInt("m_uiID", m_uiID));
}

// --- Property ----------------------------------------------------------------------------------

void NiTexturingProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiTexturingProperty());
}

void NiTexturingProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

NiTexturingProperty::NiTexturingProperty(NiPixelData* pkPixelData) {
    // Fills the slot directly. The has-maps flag rightly stays false, since the base map is not
    // counted in it.
    m_apkMaps[BASE_INDEX] = new Map(NiSourceTexture::CreateFromPixelData(pkPixelData), 0);
}

NiTexturingProperty::~NiTexturingProperty() {
    for (Map*& rpkMap : m_apkMaps) {
        delete rpkMap;
        rpkMap = nullptr;
    }
    DeleteShaderMaps();
}

// The array holds plain pointers, so the maps are deleted one by one before it; holes are null and
// deleting them does nothing. Clearing the member makes a second call harmless and
// GetShaderMapCount return 0.
void NiTexturingProperty::DeleteShaderMaps() {
    if (!m_pkShaderMaps) return;
    for (std::uint32_t i = 0; i < m_pkShaderMaps->GetSize(); ++i) delete m_pkShaderMaps->GetAt(i);
    delete m_pkShaderMaps;
    m_pkShaderMaps = nullptr;
}

// Takes ownership of the map. The slot is not checked here, so callers must pass one below
// MAP_SLOT_COUNT; SetDecalMap checks its index for that reason.
void NiTexturingProperty::StoreMap(std::uint32_t uiSlot, Map* pkMap) {
    Map* pkOld = m_apkMaps[uiSlot];
    if (uiSlot >= DECAL_BASE) {
        // The count moves only when a decal slot turns from empty to filled or back. Replacing one
        // decal with another leaves it unchanged.
        if (!pkOld && pkMap) ++m_uiDecalCount;
        if (pkOld && !pkMap) --m_uiDecalCount;
    }
    // Storing the map a slot already holds must not delete it.
    if (pkOld != pkMap) delete pkOld;
    m_apkMaps[uiSlot] = pkMap;
    NoteChange();
    // The base map does not count.
    if (uiSlot != BASE_INDEX) RefreshHasMaps(pkMap);
}

bool NiTexturingProperty::SetDecalMap(std::uint32_t uiIndex, Map* pkMap) {
    // Index 7 becomes slot 13, the last one. Index 8 is refused before ownership passes, so on
    // false the caller still has to delete the map.
    if (uiIndex >= MAX_DECALS) return false;
    StoreMap(DECAL_BASE + uiIndex, pkMap);
    return true;
}

NiTexture* NiTexturingProperty::GetBaseTexture() const {
    return m_apkMaps[BASE_INDEX] ? m_apkMaps[BASE_INDEX]->GetTexture() : nullptr;
}

void NiTexturingProperty::SetBaseTexture(NiTexture* pkTexture) {
    // StoreMap is not needed here: the base slot affects neither the decal count nor the has-maps
    // flag, and SetTexture notes the change.
    if (!m_apkMaps[BASE_INDEX]) m_apkMaps[BASE_INDEX] = new Map();
    m_apkMaps[BASE_INDEX]->SetTexture(pkTexture);
}

// A stored map settles the answer at once and the loop does not run. With null, slots 1 to 13 are
// searched up to the first map found, so passing null also serves as a full recount.
void NiTexturingProperty::RefreshHasMaps(const Map* pkStored) {
    m_bHasMaps = pkStored != nullptr;
    for (std::uint32_t i = BASE_INDEX + 1; i < MAP_SLOT_COUNT && !m_bHasMaps; ++i) {
        m_bHasMaps = m_apkMaps[i] != nullptr;
    }
}

std::uint32_t NiTexturingProperty::GetShaderMapCount() const {
    return m_pkShaderMaps ? m_pkShaderMaps->GetSize() : 0;
}

NiTexturingProperty::ShaderMap* NiTexturingProperty::GetShaderMap(std::uint32_t uiIndex) const {
    return m_pkShaderMaps ? m_pkShaderMaps->GetAt(uiIndex) : nullptr;
}

void NiTexturingProperty::SetShaderMap(std::uint32_t uiIndex, ShaderMap* pkMap) {
    // The array's size is one past its highest index, so the last index cannot be held;
    // the map handed over is ours to let go.
    if (uiIndex == std::numeric_limits<std::uint32_t>::max()) {
        delete pkMap;
        return;
    }
    // The array is made on first use, so a property without shader maps carries only a null
    // pointer.
    if (!m_pkShaderMaps) m_pkShaderMaps = new NiTArray<ShaderMap*>(0, 1);
    if (uiIndex >= m_pkShaderMaps->GetCapacity()) {
        // A grow step of 0 would keep the loop below from ever ending, so at least 1 is used.
        const std::uint32_t uiGrow = m_pkShaderMaps->GetGrowStep() ? m_pkShaderMaps->GetGrowStep() : 1;
        // Cannot wrap to 0, because the largest index has already been turned away above.
        const std::uint32_t uiNeeded = uiIndex + 1;
        // Capacity rises in whole grow steps until the index fits: with capacity 4, step 1 and
        // index 6, it goes to 5, 6 and then 7.
        std::uint32_t uiCapacity = m_pkShaderMaps->GetCapacity();
        while (uiCapacity < uiNeeded) uiCapacity += uiGrow;
        m_pkShaderMaps->SetCapacity(uiCapacity);
    }
    // Read only after the growth above, when the index is sure to lie within the capacity.
    ShaderMap* pkOld = m_pkShaderMaps->GetAt(uiIndex);
    // As in StoreMap, setting the same map again must not delete it.
    if (pkOld != pkMap) delete pkOld;
    m_pkShaderMaps->SetAt(uiIndex, pkMap);
}

// --- Stream ------------------------------------------------------------------------------------

void NiTexturingProperty::ReadFromStream(NiObjectStream& kStream) {
    NiProperty::ReadFromStream(kStream);
    kStream.ReadValue(m_eApplyMode);
    // Must follow the read directly, so that the rest of the program sees only the current mode;
    // values of 5 and above are kept as read.
    if (IsOldModulateMode(m_eApplyMode)) m_eApplyMode = APPLY_MODULATE;
    // On damage the load stops here, before the has-maps flag is refreshed.
    if (!ReadSlotMaps(kStream)) return;
    if (kStream.GetFileVersion() >= SHADER_MAPS_VERSION && !ReadShaderMaps(kStream)) return;
    // The slots were filled without StoreMap, so the flag is worked out here by searching them.
    // The decal count waits for ResolveLinks.
    RefreshHasMaps(nullptr);
}

// Reads the slots and queues, for ResolveLinks, the slot count followed by one count per slot: 1
// for a map, 0 for an empty slot. An old file with seven maps, all present, queues 8, then five
// 1s, a 0 for the bump slot and two 1s.
bool NiTexturingProperty::ReadSlotMaps(NiObjectStream& kStream) {
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    const bool bHasBumpSlot = uiVersion >= BUMP_SLOT_VERSION;
    std::uint32_t uiCount = 0;
    kStream.ReadValue(uiCount);
    // Files without a bump slot skip it: their sixth map and those after it go one slot
    // further on, so they hold one map fewer.
    if (uiCount > (bHasBumpSlot ? MAP_SLOT_COUNT : MAP_SLOT_COUNT - 1)) {
        kStream.ReportDamage("NiTexturingProperty: more texture maps than the property has slots");
        return false;
    }
    // Five maps or fewer never reach the bump slot, so their positions need no shift.
    const bool bSkipsBump = !bHasBumpSlot && uiCount > BUMP_INDEX;
    const std::uint32_t uiSlotCount = bSkipsBump ? uiCount + 1 : uiCount;
    kStream.QueueLinkCount(uiSlotCount);

    for (std::uint32_t i = 0; i < uiCount; ++i) {
        bool bHasMap = false;
        if (uiVersion < BYTE_HAS_MAP_VERSION) {
            std::uint32_t uiHasMap = 0;
            kStream.ReadValue(uiHasMap);
            bHasMap = uiHasMap != 0;
        } else {
            kStream.ReadBool(bHasMap);
        }
        std::uint32_t uiSlot = i;
        // From the sixth map on, old files move up by one: map 5 goes to slot 6, the first decal,
        // and map 7 to slot 8.
        if (bSkipsBump && i >= BUMP_INDEX) {
            uiSlot = i + 1;
            // Queued once, for the skipped bump slot itself. Without it, ResolveLinks would give
            // each later texture to the wrong slot.
            if (i == BUMP_INDEX) kStream.QueueLinkCount(0);
        }
        kStream.QueueLinkCount(bHasMap ? 1 : 0);
        if (!bHasMap) continue;
        // Slot 5 must hold a BumpMap, because its stream data is longer and GetBumpMap casts
        // without a check.
        Map* pkMap = (uiSlot == BUMP_INDEX && bHasBumpSlot) ? new BumpMap() : new Map();
        pkMap->ReadFromStream(kStream);
        // The slot may already hold a map when an object in use is loaded again.
        delete m_apkMaps[uiSlot];
        m_apkMaps[uiSlot] = pkMap;
    }
    return true;
}

bool NiTexturingProperty::ReadShaderMaps(NiObjectStream& kStream) {
    std::uint32_t uiShaderCount = 0;
    kStream.ReadValue(uiShaderCount);
    // Every entry takes at least its has-map byte.
    if (!kStream.CheckCount(uiShaderCount, 1)) return false;
    // Queued even when it is zero, because ResolveLinks takes this count for each file of a
    // version with shader maps.
    kStream.QueueLinkCount(uiShaderCount);
    if (uiShaderCount > 0) {
        // Drops the maps of an earlier load, which would otherwise be lost when the member is
        // overwritten.
        DeleteShaderMaps();
        m_pkShaderMaps = new NiTArray<ShaderMap*>(uiShaderCount, 1);
    }
    for (std::uint32_t i = 0; i < uiShaderCount; ++i) {
        bool bHasMap = false;
        kStream.ReadBool(bHasMap);
        kStream.QueueLinkCount(bHasMap ? 1 : 0);
        ShaderMap* pkMap = nullptr;
        if (bHasMap) {
            pkMap = new ShaderMap();
            pkMap->ReadFromStream(kStream);
        }
        // Empty entries are stored too, so that trailing ones keep the saved size.
        m_pkShaderMaps->SetAt(i, pkMap);
    }
    return true;
}

// Takes back the counts and references in exactly the order in which the two read steps queued
// them.
void NiTexturingProperty::ResolveLinks(NiObjectStream& kStream) {
    NiProperty::ResolveLinks(kStream);
    const std::uint32_t uiSlotCount = kStream.NextLinkCount();
    // Counted afresh, since ReadSlotMaps does not touch the count.
    m_uiDecalCount = 0;
    for (std::uint32_t uiSlot = 0; uiSlot < uiSlotCount && uiSlot < MAP_SLOT_COUNT; ++uiSlot) {
        // An empty slot has no reference queued, so taking one here would use up the next map's
        // texture.
        if (kStream.NextLinkCount() == 0) continue;
        // Taken before the slot is looked at, so the queue moves on even if no map is there to
        // receive the texture.
        NiPointer<NiTexture> spTexture = NiDynamicCast<NiTexture>(kStream.NextLinkedReference());
        if (m_apkMaps[uiSlot]) m_apkMaps[uiSlot]->SetTexture(std::move(spTexture));
        // Counts the map, not its texture: a decal whose link is null is still a decal.
        if (uiSlot >= DECAL_BASE) ++m_uiDecalCount;
    }
    // Must be the same test as in ReadFromStream; for an older file no shader count was queued.
    if (kStream.GetFileVersion() >= SHADER_MAPS_VERSION) {
        const std::uint32_t uiShaderCount = kStream.NextLinkCount();
        for (std::uint32_t i = 0; i < uiShaderCount; ++i) {
            if (kStream.NextLinkCount() == 0) continue;
            NiPointer<NiTexture> spTexture = NiDynamicCast<NiTexture>(kStream.NextLinkedReference());
            if (ShaderMap* pkMap = GetShaderMap(i)) pkMap->SetTexture(std::move(spTexture));
        }
    }
}

bool NiTexturingProperty::RegisterForSave(NiObjectStream& kStream) {
    // A false from the base ends the work here, with no textures registered.
    if (!NiProperty::RegisterForSave(kStream)) return false;
    for (const Map* pkMap : m_apkMaps) RegisterTextureOf(pkMap, kStream);
    for (std::uint32_t i = 0; i < GetShaderMapCount(); ++i) RegisterTextureOf(GetShaderMap(i), kStream);
    return true;
}

void NiTexturingProperty::WriteToStream(NiObjectStream& kStream) {
    NiProperty::WriteToStream(kStream);
    kStream.WriteValue(m_eApplyMode);
    // The full slot count is written, empty slots included, so each map's position tells its slot
    // and old-file shifting is not needed on reading.
    kStream.WriteValue(static_cast<std::uint32_t>(MAP_SLOT_COUNT));
    for (const Map* pkMap : m_apkMaps) WriteOptionalMap(pkMap, kStream);
    const std::uint32_t uiShaderCount = GetShaderMapCount();
    // Without an array this is 0. Holes are written as a lone false flag, so the maps after them
    // keep their indices.
    kStream.WriteValue(uiShaderCount);
    for (std::uint32_t i = 0; i < uiShaderCount; ++i) WriteOptionalMap(GetShaderMap(i), kStream);
}

// --- Compare, copy, describe -------------------------------------------------------------------

bool NiTexturingProperty::EqualsObject(const NiObject* pkOther) const {
    // Has to succeed before the cast below, which assumes another texturing property.
    if (!NiProperty::EqualsObject(pkOther)) return false;
    const auto* pkTexturing = static_cast<const NiTexturingProperty*>(pkOther);
    // The decal count and has-maps flag are not compared, as both follow from the slots compared
    // next.
    if (m_eApplyMode != pkTexturing->m_eApplyMode) return false;
    for (std::uint32_t i = 0; i < MAP_SLOT_COUNT; ++i) {
        if (!SameMap(m_apkMaps[i], pkTexturing->m_apkMaps[i])) return false;
    }
    // An absent array never equals a present one, even an empty one.
    if (!m_pkShaderMaps || !pkTexturing->m_pkShaderMaps) return !m_pkShaderMaps && !pkTexturing->m_pkShaderMaps;
    // Sizes include holes, so the same maps at different indices do not compare equal.
    if (m_pkShaderMaps->GetSize() != pkTexturing->m_pkShaderMaps->GetSize()) return false;
    for (std::uint32_t i = 0; i < m_pkShaderMaps->GetSize(); ++i) {
        if (!SameMap(m_pkShaderMaps->GetAt(i), pkTexturing->m_pkShaderMaps->GetAt(i))) return false;
    }
    return true;
}

void NiTexturingProperty::FillClone(NiTexturingProperty* pkClone, NiCloneContext& kContext) {
    NiProperty::FillClone(pkClone, kContext);
    pkClone->m_eApplyMode = m_eApplyMode;
    // Copied along with the flag because the loop below fills the clone's slots directly, without
    // the bookkeeping of StoreMap.
    pkClone->m_uiDecalCount = m_uiDecalCount;
    pkClone->m_bHasMaps = m_bHasMaps;
    for (std::uint32_t i = 0; i < MAP_SLOT_COUNT; ++i) {
        // Clone is virtual, so the bump slot stays a BumpMap. Each property needs maps of its own,
        // because its destructor deletes them.
        pkClone->m_apkMaps[i] = m_apkMaps[i] ? m_apkMaps[i]->Clone() : nullptr;
    }
    // The clone gets an array only when the source has one, even an empty one, since EqualsObject
    // tells the two cases apart.
    if (m_pkShaderMaps) {
        pkClone->m_pkShaderMaps = new NiTArray<ShaderMap*>(m_pkShaderMaps->GetSize(), 1);
        // Empty entries are stored too, so that trailing ones keep the size.
        for (std::uint32_t i = 0; i < m_pkShaderMaps->GetSize(); ++i) {
            const ShaderMap* pkMap = m_pkShaderMaps->GetAt(i);
            pkClone->m_pkShaderMaps->SetAt(i, pkMap ? static_cast<ShaderMap*>(pkMap->Clone()) : nullptr);
        }
    }
}

void NiTexturingProperty::DescribeFields(NiDescription& kLines) const {
    NiProperty::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeEnum("m_eApplyMode", m_eApplyMode, kApplyNames));
    for (std::uint32_t i = 0; i < MAP_SLOT_COUNT; ++i) {
        // Empty slots print nothing; the label is what shows which slot a map came from.
        if (!m_apkMaps[i]) continue;
        kLines.Add(NiDescribeLine(SlotLabel(i)));
        m_apkMaps[i]->DescribeFields(kLines);
    }
    for (std::uint32_t i = 0; i < GetShaderMapCount(); ++i) {
        const ShaderMap* pkMap = GetShaderMap(i);
        // Holes in the array are passed over, so the printed order does not reveal a map's index.
        if (!pkMap) continue;
        kLines.Add(NiDescribeLine("Shader Map"));
        pkMap->DescribeFields(kLines);
    }
}

/*
 * Keeps a table of colour entries, has the current renderer build its own copy of it, and streams,
 * compares and describes it. The three constructors append the palette to a global doubly linked
 * list and the destructor unlinks it, both under the list lock. SetEntries sizes and fills the
 * table for construction, assignment and loading. The renderer is asked for its copy only after
 * the entries are in place.
 */
#include "engine/core/pixels/NiPalette.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/system/NiSystem.h"

#include <algorithm>
#include <cstring>

NI_IMPLEMENT_TYPE(NiPalette, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiPalette);

// Entries are read and written as raw bytes.
static_assert(sizeof(NiPalette::PaletteEntry) == 4);

NiPalette* NiPalette::ms_pkHead = nullptr;
NiPalette* NiPalette::ms_pkTail = nullptr;

// Asks for no renderer copy, as there are no entries yet; ReadFromStream does so once it has
// filled them.
NiPalette::NiPalette() {
    AddToList();
}

NiPalette::NiPalette(bool bHasAlpha, std::uint32_t uiEntries, const PaletteEntry* pkEntries)
    : m_bHasAlpha(bHasAlpha) {
    SetEntries(uiEntries, pkEntries);
    AddToList();
    BuildRendererData();
}

NiPalette::NiPalette(const NiPalette& kOther) : NiObject(kOther), m_bHasAlpha(kOther.m_bHasAlpha) {
    SetEntries(kOther.m_uiEntries, kOther.m_pkEntries.get());
    AddToList();
    BuildRendererData();
}

NiPalette& NiPalette::operator=(const NiPalette& kOther) {
    // Without this test a self-assignment would drop the renderer copy and reset the revision.
    if (this == &kOther) return *this;
    m_pkRendererData.reset();
    m_bHasAlpha = kOther.m_bHasAlpha;
    SetEntries(kOther.m_uiEntries, kOther.m_pkEntries.get());
    m_uiRevID = 1;
    return *this;
}

NiPalette::~NiPalette() {
    RemoveFromList();
}

platform::RecursiveLock& NiPalette::GetListLock() {
    // A function-local static is built on first use, so a palette constructed during static
    // initialisation still finds the lock ready.
    static NiEngineLock s_kLock;
    return s_kLock;
}

void NiPalette::AddToList() {
    NiEngineLockGuard kGuard(GetListLock());
    m_pkPrev = ms_pkTail;
    m_pkNext = nullptr;
    if (ms_pkTail) ms_pkTail->m_pkNext = this;
    else ms_pkHead = this;
    ms_pkTail = this;
}

void NiPalette::RemoveFromList() {
    NiEngineLockGuard kGuard(GetListLock());
    // A palette with no neighbour on one side is that end of the list, so the head or tail moves
    // instead. Removing the sole palette leaves both null.
    if (m_pkPrev) m_pkPrev->m_pkNext = m_pkNext;
    else ms_pkHead = m_pkNext;
    if (m_pkNext) m_pkNext->m_pkPrev = m_pkPrev;
    else ms_pkTail = m_pkPrev;
    m_pkPrev = m_pkNext = nullptr;
}

void NiPalette::BuildRendererData() {
    if (NiRenderer* pkRenderer = NiRenderer::GetRenderer()) pkRenderer->BuildPaletteData(this);
}

void NiPalette::SetEntries(std::uint32_t uiEntries, const PaletteEntry* pkEntries) {
    // An unchanged count reuses the array, so pointers from GetEntries stay valid; another count
    // replaces it, and zero leaves it null.
    if (uiEntries != m_uiEntries || !m_pkEntries) {
        m_pkEntries = uiEntries > 0 ? std::make_unique<PaletteEntry[]>(uiEntries) : nullptr;
        m_uiEntries = uiEntries;
    }
    if (uiEntries == 0) return;
    if (pkEntries) std::copy_n(pkEntries, uiEntries, m_pkEntries.get());
    else std::fill_n(m_pkEntries.get(), uiEntries, PaletteEntry{});
}

void NiPalette::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    kStream.ReadBool(m_bHasAlpha);
    std::uint32_t uiEntries = 0;
    // A count that cannot be read or that the stream refuses becomes 0, which gives an empty
    // palette.
    if (!kStream.ReadValue(uiEntries) || !kStream.CheckCount(uiEntries, sizeof(PaletteEntry))) uiEntries = 0;
    SetEntries(uiEntries, nullptr);
    // The entries are raw bytes in red, green, blue, alpha order.
    if (uiEntries > 0) kStream.ReadArray(reinterpret_cast<std::uint8_t*>(m_pkEntries.get()), uiEntries * 4);
    m_pkRendererData.reset();
    BuildRendererData();
}

void NiPalette::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteBool(m_bHasAlpha);
    kStream.WriteValue(m_uiEntries);
    kStream.WriteArray(reinterpret_cast<const std::uint8_t*>(m_pkEntries.get()), m_uiEntries * 4);
}

bool NiPalette::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having turned away objects of another class.
    const auto* pkPalette = static_cast<const NiPalette*>(pkOther);
    if (m_bHasAlpha != pkPalette->m_bHasAlpha || m_uiEntries != pkPalette->m_uiEntries) return false;
    return std::equal(m_pkEntries.get(), m_pkEntries.get() + m_uiEntries, pkPalette->m_pkEntries.get());
}

void NiPalette::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("m_bAlpha", m_bHasAlpha));
    kLines.Add(NiDescribeUInt("m_uiEntries", m_uiEntries));
}

#pragma once
// One element's reading rules, filled by an object's DeclareSchema: attribute names bound to
// typed members (each default stored at once, so an attribute the document lacks leaves the
// default), child-element creators, sub-elements read into the same object and a text hook.
// Names and tags match ignoring case; the first binding or creator registered for a name wins.

#include "core/documents/BrScratchArena.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class BrAttributeList;
class BrBinaryAttributes;
class BrSerialisable;
class BrString;
class BrUtf8Attributes;
class BrStringKey;
class BrVariant;
class BrWString;
template <typename T>
class BrStringMap;

using BrChildCreator = BrSerialisable* (*)(BrSerialisable* pkParent, const char* pcTag);
using BrChildCreatorWithAttributes = BrSerialisable* (*)(BrSerialisable* pkParent, const char* pcTag,
                                                         BrAttributeList& kAttributes);
using BrTextHook = void (*)(BrSerialisable* pkObject, BrVariant& kValue);
using BrAttributeCallback = void (*)(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);

// One bound attribute: how a value is stored into the member it points at.
class BrMemberBinding {
public:
    enum Kind : std::uint32_t {
        AllocatedText = 0,   // char*, owned through the binding's allocator slot
        AllocatedWText = 1,  // char16_t*, owned through the binding's allocator slot
        TextBuffer = 2,      // char[size]
        WTextBuffer = 3,     // char16_t[size]
        Float = 4,
        Double = 5,
        UInt8 = 6,
        UInt16 = 7,
        Int32 = 8,
        Int64 = 9,
        Int8 = 10,
        Int16 = 11,
        UInt32 = 12,
        UInt64 = 13,
        Bool = 14,
        String = 15,   // BrString
        WString = 16,  // BrWString
        Callback = 17,
    };

    BrMemberBinding(std::uint32_t uiKind, void* pvMember) : m_uiKind(uiKind) { m_kTarget.pvMember = pvMember; }
    explicit BrMemberBinding(BrAttributeCallback pfnCallback) : m_uiKind(Callback) {
        m_kTarget.pfnCallback = pfnCallback;
    }

    // A kind outside the table does nothing.
    void Apply(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue) const;
    // Apply of a wide text value, given as its UTF-8 (NUL-terminated) and read from that where
    // it stands: for a number or bool kind, and for a text or string kind when the text (the
    // part a text buffer takes) is ASCII, a string's of at most kShortAscii characters. False,
    // with nothing stored, when the text must be widened and applied as a value.
    bool ApplyReading(const char* pcText) const;
    static constexpr std::uint32_t kShortAscii = 63;

    std::uint32_t m_uiKind;
    std::uint32_t m_uiCategory = 0;
    std::uint32_t m_uiSub = 0;
    // Bytes for TextBuffer, UTF-16 units for WTextBuffer; longer values are cut to fit.
    std::uint32_t m_uiBufferSize = 0;
    union Target {
        void* pvMember;
        BrAttributeCallback pfnCallback;
    } m_kTarget;
};

class BrSchemaNode {
public:
    static constexpr std::uint32_t kBucketCount = 31;
    // Attribute names are matched through a lower-cased copy of this size: a name of more
    // than 255 characters is never bound and always reaches SetAttribute.
    static constexpr std::uint32_t kNameCapacity = 256;

    BrSchemaNode() = default;
    ~BrSchemaNode() { Clear(); }
    BrSchemaNode(const BrSchemaNode&) = delete;
    BrSchemaNode& operator=(const BrSchemaNode&) = delete;

    void BindFloat(const char* pcName, float& rfMember, float fDefault);
    void BindDouble(const char* pcName, double& rdMember, double dDefault);
    void BindUInt8(const char* pcName, std::uint8_t& rucMember, std::uint8_t ucDefault);
    void BindUInt16(const char* pcName, std::uint16_t& rusMember, std::uint16_t usDefault);
    void BindInt(const char* pcName, std::int32_t& riMember, std::int32_t iDefault);
    void BindInt64(const char* pcName, std::int64_t& rllMember, std::int64_t llDefault);
    void BindInt8(const char* pcName, std::int8_t& rcMember, std::int8_t cDefault);
    void BindShort(const char* pcName, std::int16_t& rsMember, std::int16_t sDefault);
    void BindUInt(const char* pcName, std::uint32_t& ruiMember, std::uint32_t uiDefault);
    void BindUInt64(const char* pcName, std::uint64_t& rullMember, std::uint64_t ullDefault);
    void BindBool(const char* pcName, bool& rbMember, bool bDefault);
    void BindString(const char* pcName, BrString& rkMember, const char* pcDefault);
    void BindWString(const char* pcName, BrWString& rkMember, const char16_t* pcDefault);
    // The member must hold null or a text of the same slot: a text it holds is given back
    // before the default's copy is stored, so declaring twice leaves one copy.
    void BindAllocatedText(const char* pcName, char*& rpcMember, const char* pcDefault, std::uint32_t uiCategory,
                           std::uint32_t uiSub);
    void BindAllocatedWText(const char* pcName, char16_t*& rpcMember, const char16_t* pcDefault,
                            std::uint32_t uiCategory, std::uint32_t uiSub);
    void BindText64(const char* pcName, char (&acMember)[64], const char* pcDefault);
    void BindText128(const char* pcName, char (&acMember)[128], const char* pcDefault);
    void BindText256(const char* pcName, char (&acMember)[256], const char* pcDefault);
    void BindTextBuffer(const char* pcName, char* pcMember, std::uint32_t uiSize, const char* pcDefault);
    void BindWText256(const char* pcName, char16_t (&acMember)[256], const char16_t* pcDefault);
    void BindCallback(const char* pcName, BrAttributeCallback pfnCallback);

    void RegisterChild(const char* pcTag, BrChildCreator pfnCreator);
    void RegisterChildWithAttributes(const char* pcTag, BrChildCreatorWithAttributes pfnCreator);
    // The node for a sub-element read into the same object, made empty the first time; null
    // only when the memory for it is not there.
    BrSchemaNode* GetChildSchema(const char* pcTag);
    void SetTextHook(BrTextHook pfnHook) { m_pfnTextHook = pfnHook; }

    // The document reader's side.
    BrSchemaNode* FindChildSchema(const char* pcTag) const;
    // The same for a tag whose terminator is uiLength bytes in.
    BrSchemaNode* FindChildSchema(const char* pcTag, std::size_t uiLength) const;
    // The RegisterChild creator, else the RegisterChildWithAttributes one, else the parent's
    // CreateChild; null skips the element.
    BrSerialisable* CreateChild(BrSerialisable* pkParent, const char* pcTag, BrAttributeList& kAttributes) const;
    // The same for a tag whose terminator is uiTagLength bytes in.
    BrSerialisable* CreateChild(BrSerialisable* pkParent, const char* pcTag, std::size_t uiTagLength,
                                BrAttributeList& kAttributes) const;
    // The same for attributes still UTF-8: they are widened only for a creator that takes them.
    // The tag's terminator is uiTagLength bytes in.
    BrSerialisable* CreateChild(BrSerialisable* pkParent, const char* pcTag, std::size_t uiTagLength,
                                BrUtf8Attributes& kAttributes) const;
    // The same for attributes of a binary document: filled only for a creator that takes them.
    BrSerialisable* CreateChild(BrSerialisable* pkParent, const char* pcTag, std::size_t uiTagLength,
                                BrBinaryAttributes& kAttributes) const;
    // The binding for the name, else the object's SetAttribute with the name as written.
    void ApplyAttribute(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue) const;
    // ApplyAttribute for each of an element's attributes, in order, for a list its reader
    // refills: a bool binding reads a text value without turning that value into a bool.
    // From the uiFirst-th attribute on (those before it were applied).
    void ApplyAttributes(BrSerialisable* pkObject, BrAttributeList& kAttributes, std::uint32_t uiFirst = 0) const;
    // The same for attributes still UTF-8: a number or bool binding reads its value from the
    // UTF-8, and only a value that goes on as a value (to a text binding, a callback or
    // SetAttribute) is widened.
    void ApplyAttributes(BrSerialisable* pkObject, BrUtf8Attributes& kAttributes) const;
    // The same for attributes of a binary document: the values bindings store as they are go
    // straight to them, and the list is filled only for the others (a callback, an unbound
    // name goes to SetAttribute with the list's value).
    void ApplyAttributes(BrSerialisable* pkObject, BrBinaryAttributes& kAttributes) const;
    // The text hook, else the object's SetText.
    void ApplyText(BrSerialisable* pkObject, const char* pcTag, BrVariant& kValue) const;
    // Frees every binding and child schema node (recursively) and empties the maps.
    void Clear();

    // For a reader that reads many elements of one kind. Recycle empties the node for the next
    // element but keeps what was declared: while the next declaration repeats the same calls
    // in the same order, the maps stay as they are and only the bindings and creators take
    // the new members. EndDeclaration, after the declaration, drops what the earlier one
    // declared beyond that, so the node then holds exactly what a fresh one would.
    void Recycle();
    void EndDeclaration() { Settle(); }

    std::uint32_t GetBindingCount() const;

private:
    template <typename T>
    using Map = BrStringMap<T>;

    // One call of the declaration that reached a map, in the order made: the key as entered
    // (lower-cased for bindings) and where its value lives, so that a repeated declaration
    // can be checked against it and given its new members.
    enum class MapKind : std::uint8_t { Bindings, Creators, CreatorsWithAttributes, ChildSchemas };
    struct Declared {
        const char* m_pcKey;
        // The name as the declaration spelled it (the key itself where case matters): a
        // repeated declaration spells it the same, and is checked without lower-casing.
        const char* m_pcSpelling;
        // Where a repeated declaration last gave that spelling, when the text there lies in
        // the program's read-only image and so cannot have changed since (null otherwise):
        // the same address then names the entry without a compare.
        const char* m_pcConstantName;
        std::uint32_t m_uiKeyBytes;  // with the terminator
        MapKind m_eMap;
        bool m_bEntered;  // false when an earlier entry of the same key won
        union {
            BrMemberBinding* pkBinding;
            BrChildCreator* ppfnCreator;
            BrChildCreatorWithAttributes* ppfnCreatorWithAttributes;
            BrSchemaNode* pkChild;
        } m_kValue;
    };

    bool Replaying() const { return m_uiReplayed < m_uiDeclaredCount; }
    // Whether the repeated declaration names the entry as it was recorded.
    static bool NamedAsDeclared(Declared& kDeclared, const char* pcName) {
        return pcName == kDeclared.m_pcConstantName || NamedAsDeclaredSpelled(kDeclared, pcName);
    }
    // The same through the spelling; notes the name's address when it is read-only.
    static bool NamedAsDeclaredSpelled(Declared& kDeclared, const char* pcName);
    // The entry the repeated declaration must make next, when it is of this map and the name
    // is spelled as it was recorded; null otherwise (NextDeclared then judges the name).
    Declared* RepeatedAsSpelled(MapKind eMap, const char* pcName);
    // The entry the repeated declaration must make next, when its map and key are these.
    Declared* NextDeclared(MapKind eMap, const char* pcKey, std::size_t uiLength, bool bLowered);
    // The earlier declaration's entries from the current one on leave the maps.
    void Diverge() const;
    void Settle() const;
    // fnVisit on each child node the declaration entered, in order, until it returns false;
    // false then.
    template <typename Fn>
    bool EachChild(Fn fnVisit) const;
    // Readies this node and its children for the next declaration when none has diverged;
    // false (some children perhaps readied) when one has.
    bool RecycleSettled();
    // A look-up into this node's own maps sees only what the declaration under way made.
    void SettleMaps() const {
        if (Replaying()) {
            Diverge();
        }
    }
    // Whether pcName is the uiBytes (with the terminator) at pcSpelling. Stops at the first
    // difference, so a shorter name is never read past its end.
    static bool SpelledAs(const char* pcName, const char* pcSpelling, std::uint32_t uiBytes) {
        for (std::uint32_t i = 0; i < uiBytes; ++i) {
            if (pcName[i] != pcSpelling[i]) {
                return false;
            }
        }
        return true;
    }
    // The binding an attribute name finds: the one noted for the name looked up at the same
    // place for the last element (m_pkLookedUp, below) when it is this name, else the map's.
    BrMemberBinding* FindBinding(const char* pcName) const {
        if (m_uiLookUp < m_uiLookedUpCount) {
            const LookedUp& kLookedUp = m_pkLookedUp[m_uiLookUp];
            if (SpelledAs(pcName, kLookedUp.m_acName, kLookedUp.m_uiBytes)) {
                ++m_uiLookUp;
                return kLookedUp.m_pkBinding;
            }
        }
        return FindBindingAfresh(pcName);
    }
    BrMemberBinding* FindBindingAfresh(const char* pcName) const;
    struct LookedUp;
    // Whether a name padded with zeros to whole words, of the noted name's length, is that name.
    static bool SameNotedName(const char* pcPadded, const LookedUp& kNoted);
    // The binding of an element's next attribute, named in an attribute's name field.
    const BrMemberBinding* BindingInList(const char* pcName) const;
    // The same for the uiIndex-th of attributes still UTF-8, named kName there; a name other
    // than the noted one is looked up as the named list has it.
    const BrMemberBinding* BindingInUtf8(std::string_view kName, BrUtf8Attributes& kAttributes,
                                         std::uint32_t uiIndex) const;
    [[gnu::noinline]] const BrMemberBinding* BindingInNamedList(BrUtf8Attributes& kAttributes,
                                                                std::uint32_t uiIndex) const;
    // ApplyAttributes from the uiFirst-th attribute on, each name looked up as it comes.
    [[gnu::noinline]] void ApplyAttributesFrom(BrSerialisable* pkObject, BrUtf8Attributes& kAttributes,
                                               std::uint32_t uiFirst) const;
    // An attribute still UTF-8 that goes on as a value: to its binding (null for none, then
    // to the object's SetAttribute) widened.
    [[gnu::noinline]] static void ApplyWidened(BrSerialisable* pkObject, const BrMemberBinding* pkBinding,
                                               BrUtf8Attributes& kAttributes, std::uint32_t uiIndex);
    // The creators registered for the tag (either or both null).
    void FindCreators(const char* pcTag, std::size_t uiLength, BrChildCreator*& rppfnCreator,
                      BrChildCreatorWithAttributes*& rppfnCreatorWithAttributes) const;
    // The look-ups for a tag other than the one noted.
    [[gnu::noinline]] void FindCreatorsAfresh(const char* pcTag, BrChildCreator*& rppfnCreator,
                                              BrChildCreatorWithAttributes*& rppfnCreatorWithAttributes) const;
    [[gnu::noinline]] BrSchemaNode* FindChildSchemaAfresh(const char* pcTag) const;
    // CreateChild for either form of attributes: AttributeList() gives the list as a creator
    // that takes it needs it, and is asked only then.
    template <typename ListFn>
    BrSerialisable* MakeChild(BrSerialisable* pkParent, const char* pcTag, std::size_t uiLength,
                              ListFn&& AttributeList) const;
    // The bindings map changed: names looked up before may find something else now.
    void ForgetLookUps() const { m_uiLookedUpCount = m_uiLookUp = 0; }
    void Record(MapKind eMap, const char* pcKey, const char* pcSpelling, std::size_t uiKeyBytes, bool bEntered,
                void* pvValue);

    // The name's uiLength characters lower-cased into pcLower, then a terminator.
    static void LowerName(const char* pcName, std::size_t uiLength, char* pcLower);
    // A repeated declaration's binding, named as before, only takes its new member here.
    // fnBinding makes the binding: in place for one named by the same read-only text, the
    // bulk of them, which then makes no call.
    template <typename MakeBinding>
    void AddBinding(const char* pcName, MakeBinding fnBinding) {
        if (Replaying()) {
            Declared& kNext = m_pkDeclared[m_uiReplayed];
            if (kNext.m_eMap == MapKind::Bindings && pcName == kNext.m_pcConstantName) {
                ++m_uiReplayed;
                *kNext.m_kValue.pkBinding = fnBinding();
                return;
            }
        }
        AddSpelledBinding(pcName, fnBinding());
    }
    // AddBinding for a name judged by its spelling.
    [[gnu::noinline]] void AddSpelledBinding(const char* pcName, const BrMemberBinding& kBinding);
    void AddNewBinding(const char* pcName, const BrMemberBinding& kBinding);
    // The map is made on its first entry.
    template <typename T>
    bool EnterKey(Map<T>*& rpkMap, const BrStringKey& kKey, T kValue);
    template <typename T>
    T* Enter(Map<T>*& rpkMap, MapKind eMap, const char* pcKey, std::size_t uiLength, T kValue);
    // RegisterChild and RegisterChildWithAttributes: a repeated declaration gives its entry the
    // new creator (only where that entry won its key), anything else is entered.
    template <typename T>
    void RegisterCreator(Map<T>*& rpkMap, MapKind eMap, const char* pcTag, T pfnCreator);

    // A sub-element's node lives in its parent's arena and keeps its blocks there.
    explicit BrSchemaNode(BrScratchArena* pkArena) : m_pkArena(pkArena) {}

    // Maps, keys, bindings and child nodes all live in the arena, which the node that owns
    // it drops at once in Clear: no map is taken apart entry by entry.
    BrScratchArena m_kOwnArena;
    BrScratchArena* m_pkArena = &m_kOwnArena;
    // Each map is made on its first entry: most elements declare little.
    Map<BrMemberBinding*>* m_pkBindings = nullptr;
    Map<BrChildCreator>* m_pkCreators = nullptr;
    Map<BrChildCreatorWithAttributes>* m_pkCreatorsWithAttributes = nullptr;
    BrTextHook m_pfnTextHook = nullptr;
    Map<BrSchemaNode*>* m_pkChildSchemas = nullptr;
    // The declaration's entries (in the arena) and how many of them the declaration under way
    // has repeated so far; both counts are equal outside a repeated declaration.
    Declared* m_pkDeclared = nullptr;
    mutable std::uint32_t m_uiDeclaredCount = 0;
    std::uint32_t m_uiDeclaredCapacity = 0;
    std::uint32_t m_uiReplayed = 0;
    // The entered child nodes among the entries, and the first one's index: the walks over
    // child nodes (settling, recycling) pass over the bindings before and after them.
    mutable std::uint32_t m_uiChildCount = 0;
    std::uint32_t m_uiFirstChild = 0;
    // Entries were dropped since the last Clear: their blocks stay in the arena until then.
    mutable bool m_bDiverged = false;
    // The attribute names looked up since the node was recycled, in order, with the binding
    // each found (null for none). The next element of a kind names the same attributes in the
    // same order, so a name equal to the one looked up at its place finds that binding
    // again without hashing, as long as the bindings map is unchanged. Longer names, and
    // names past the first kLookedUpMost of an element, are always looked up in the map.
    static constexpr std::uint32_t kLookedUpName = 32;
    static constexpr std::uint32_t kLookedUpMost = 64;
    struct LookedUp {
        char m_acName[kLookedUpName];
        std::uint32_t m_uiBytes;  // with the terminator
        // m_uiBytes when the name is ASCII (its own UTF-8), else 0.
        std::uint32_t m_uiAsciiBytes;
        BrMemberBinding* m_pkBinding;
    };
    // The last tag each of FindChildSchema and CreateChild looked up, with what it found
    // (null for nothing): the next element is mostly of the same kind. Forgotten whenever a
    // map of child schemas or creators changes.
    struct TagLookUp {
        char m_acTag[kLookedUpName];
        std::uint32_t m_uiBytes = 0;  // with the terminator; 0 when nothing is noted
        void* m_pvFound = nullptr;
        void* m_pvFoundWithAttributes = nullptr;

        // Whether the tag, terminated uiLength bytes in, is the one noted (nothing noted, 0
        // bytes, matches no tag).
        bool Holds(const char* pcTag, std::size_t uiLength) const;
        void Note(const char* pcTag, void* pvFound, void* pvFoundWithAttributes);
    };
    void ForgetTags() const { m_kChildLookUp.m_uiBytes = m_kCreatorLookUp.m_uiBytes = 0; }
    mutable TagLookUp m_kChildLookUp;
    mutable TagLookUp m_kCreatorLookUp;
    mutable LookedUp* m_pkLookedUp = nullptr;
    mutable std::uint32_t m_uiLookedUpCount = 0;
    mutable std::uint32_t m_uiLookedUpCapacity = 0;
    mutable std::uint32_t m_uiLookUp = 0;
};

#pragma once
// Pixel rectangles cut from one texture and drawn 1:1 on the screen, each tinted by its own
// colour. The renderer draws them with its own fixed states and keeps a copy of the
// rectangles, rebuilt while the dirty flags are not 0.

#include "engine/core/math/NiRgba.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>
#include <memory>

class NiRenderer;
class NiTexturingProperty;

class NiScreenTexture : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // A rectangle of the given size at a screen position, showing the texels of the same
    // size from (texel left, texel top).
    struct ScreenRect {
        std::uint16_t m_usPixTop = 0;
        std::uint16_t m_usPixLeft = 0;
        std::uint16_t m_usPixWidth = 0;
        std::uint16_t m_usPixHeight = 0;
        std::uint16_t m_usTexTop = 0;
        std::uint16_t m_usTexLeft = 0;
        NiRgba m_kColor;

        bool operator==(const ScreenRect&) const = default;
    };

    NiScreenTexture();
    // The property's base map gives the texture.
    explicit NiScreenTexture(NiTexturingProperty* pkTexProp);
    // Lets the renderer drop its copy first.
    ~NiScreenTexture() override;

    std::uint32_t GetNumScreenRects() const { return m_uiNumRects; }
    // Null past the count.
    ScreenRect* GetScreenRect(std::uint32_t uiIndex);
    const ScreenRect* GetScreenRect(std::uint32_t uiIndex) const;
    void AddScreenRect(const ScreenRect& kRect);
    void AddScreenRect(std::uint16_t usPixTop, std::uint16_t usPixLeft, std::uint16_t usPixWidth,
                       std::uint16_t usPixHeight, std::uint16_t usTexTop, std::uint16_t usTexLeft,
                       const NiRgba& kColor = NiRgba());

    NiTexturingProperty* GetTexturingProperty() const;
    void SetTexturingProperty(NiTexturingProperty* pkTexProp);

    // Which parts of the renderer's copy are out of date.
    std::uint16_t GetDirtyFlags() const { return m_usDirtyFlags; }
    void SetDirtyFlags(std::uint16_t usFlags) { m_usDirtyFlags = usFlags; }
    // The renderer's own record of this screen texture.
    void* GetRendererData() const { return m_pvRendererData; }
    void SetRendererData(void* pvData) { m_pvRendererData = pvData; }

    // Hands this to the renderer while it is drawing (a frame of either kind open and a
    // render-target group in use); otherwise nothing.
    void Draw(NiRenderer* pkRenderer);

    // --- NiObject -----------------------------------------------------------------------

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    // Doubles the room, from 1, when it is full.
    void MakeRoomForOneMore();

    std::unique_ptr<ScreenRect[]> m_pkScreenRects;
    std::uint32_t m_uiMaxRects = 0;
    std::uint32_t m_uiNumRects = 0;
    NiPointer<NiTexturingProperty> m_spTexProp;
    std::uint16_t m_usDirtyFlags = 0;
    void* m_pvRendererData = nullptr;
};

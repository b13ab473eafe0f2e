// The font object a control's Font property carries (the platform's IFontDisp,
// reached through IDispatch): its name, size in points and style.
#pragma once

#include "platform/com/ComObject.h"

#include <string>

namespace brindle::platform::com {

struct IFontDisp : IDispatch {
    static constexpr IID iid = guidOf("{BEF6E003-A874-101A-8BBA-00AA00300CAB}");

protected:
    ~IFontDisp() = default;
};

inline constexpr DISPID DISPID_FONT_NAME = 0;
inline constexpr DISPID DISPID_FONT_SIZE = 2;
inline constexpr DISPID DISPID_FONT_BOLD = 3;
inline constexpr DISPID DISPID_FONT_ITALIC = 4;
inline constexpr DISPID DISPID_FONT_UNDER = 5;
inline constexpr DISPID DISPID_FONT_STRIKE = 6;

struct FontDescription {
    std::string name;
    double size = 8;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// A font object holding its own description; Invoke reads and changes it.
class FontObject final : public WithoutLateBinding<ComObject<IFontDisp>> {
public:
    // module, when given, counts the object while it lives.
    explicit FontObject(FontDescription font, ModuleCount* module = nullptr)
        : WithoutLateBinding(module), font_(std::move(font)) {}

    const FontDescription& description() const { return font_; }

    HRESULT GetIDsOfNames(const IID& riid, OLECHAR** names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, const IID& riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override;

private:
    FontDescription font_;
};

// The description of any font object, read through its IDispatch. Throws
// ComError with the failing HRESULT.
FontDescription readFont(IDispatch& font);

}  // namespace brindle::platform::com

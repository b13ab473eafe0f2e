/*
 * Exposes a font description as an automation object and reads one back from a font object. A
 * client turns property names into ids with GetIDsOfNames, then gets or puts each property through
 * Invoke. readFont goes the opposite way and uses only Invoke with the standard font ids, so it
 * also works on fonts that are not a FontObject.
 */
#include "platform/com/Font.h"

#include "platform/TextCompare.h"

namespace brindle::platform::com {
namespace {

struct Member {
    const char* name;
    DISPID id;
};

constexpr Member kMembers[] = {{"Name", DISPID_FONT_NAME},     {"Size", DISPID_FONT_SIZE},
                               {"Bold", DISPID_FONT_BOLD},     {"Italic", DISPID_FONT_ITALIC},
                               {"Underline", DISPID_FONT_UNDER}, {"Strikethrough", DISPID_FONT_STRIKE}};

// Null means that member is not one of the four flags; Invoke relies on this to recognise unknown
// members.
bool* flagOf(FontDescription& font, DISPID member) {
    switch (member) {
        case DISPID_FONT_BOLD: return &font.bold;
        case DISPID_FONT_ITALIC: return &font.italic;
        case DISPID_FONT_UNDER: return &font.underline;
        case DISPID_FONT_STRIKE: return &font.strikethrough;
        default: return nullptr;
    }
}

void readProperty(IDispatch& font, DISPID member, Variant& value) {
    DISPPARAMS none;
    check(font.Invoke(member, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, value.put(), nullptr, nullptr),
          "Reading the font");
}

}  // namespace

HRESULT FontObject::GetIDsOfNames(const IID&, OLECHAR** names, UINT count, LCID, DISPID* ids) {
    if (names == nullptr || ids == nullptr) return E_POINTER;
    HRESULT result = S_OK;
    // An unknown name does not end the loop. For "bold" and "Colour" the ids are DISPID_FONT_BOLD
    // and DISPID_UNKNOWN, and the call as a whole answers DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        const std::string name = utf16ToUtf8(names[i] ? std::u16string_view(names[i]) : std::u16string_view());
        for (const Member& member : kMembers)
            if (platform::equalsIgnoringCase(name, member.name)) ids[i] = member.id;
        if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT FontObject::Invoke(DISPID member, const IID&, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO*, UINT*) {
    return guarded([&] {
        bool* flag = flagOf(font_, member);
        // Past this test a member that is neither name nor size has a non-null flag, which the
        // last branches of get and put dereference.
        if (member != DISPID_FONT_NAME && member != DISPID_FONT_SIZE && flag == nullptr) return DISP_E_MEMBERNOTFOUND;
        // Testing the bit rather than the whole value also accepts a get combined with
        // DISPATCH_METHOD, as some automation clients send it.
        if (flags & DISPATCH_PROPERTYGET) {
            if (result == nullptr) return E_POINTER;
            VariantInit(result);
            if (member == DISPID_FONT_NAME)
                setVariant(*result, std::string_view(font_.name));
            else if (member == DISPID_FONT_SIZE)
                setVariant(*result, font_.size);
            else
                setVariant(*result, *flag);
            return S_OK;
        }
        if (flags & DISPATCH_PROPERTYPUT) {
            // The value is converted before it is assigned, so a conversion that throws leaves the
            // font as it was.
            const VARIANT& value = propertyPutValue(params);
            if (member == DISPID_FONT_NAME)
                font_.name = variantText(value);
            else if (member == DISPID_FONT_SIZE)
                font_.size = variantDouble(value);
            else
                *flag = variantBool(value);
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    });
}

FontDescription readFont(IDispatch& font) {
    FontDescription description;
    Variant value;
    readProperty(font, DISPID_FONT_NAME, value);
    description.name = variantText(value.get());
    readProperty(font, DISPID_FONT_SIZE, value);
    description.size = variantDouble(value.get());
    // The list must hold only ids that flagOf knows, because its result is dereferenced unchecked.
    for (DISPID member : {DISPID_FONT_BOLD, DISPID_FONT_ITALIC, DISPID_FONT_UNDER, DISPID_FONT_STRIKE}) {
        readProperty(font, member, value);
        *flagOf(description, member) = variantBool(value.get());
    }
    return description;
}

}  // namespace brindle::platform::com

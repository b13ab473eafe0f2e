// The COM stand-in's objects: identity and reference counting, the library's
// count of objects and locks, the class factory, errors turned into HRESULTs,
// VARIANT values, the font object, and connection points.
#include "platform/com/ClassFactory.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Font.h"
#include "platform/EventSink.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace brindle::platform::com;
using brindle_test::RecordingSink;

namespace {

// Derives straight from IUnknown, while IBeta comes by way of IDispatch. An object of both
// therefore has two IUnknown bases, which is what makes its identity worth testing.
struct IAlpha : IUnknown {
    static constexpr IID iid = guidOf("{6E1A34E5-5D0C-4C43-9A26-4F0E8F3B0A01}");
    virtual HRESULT Alpha(LONG* value) = 0;

protected:
    // Protected and not virtual, so nobody can delete an object through an interface pointer;
    // Release is the way to end it.
    ~IAlpha() = default;
};

struct IBeta : IDispatch {
    static constexpr IID iid = guidOf("{6E1A34E5-5D0C-4C43-9A26-4F0E8F3B0A02}");
    virtual HRESULT Beta() = 0;

protected:
    ~IBeta() = default;
};

class AlphaBeta final : public WithoutLateBinding<ComObject<IAlpha, IBeta>> {
public:
    explicit AlphaBeta(ModuleCount* module = nullptr) : WithoutLateBinding(module) {}
    HRESULT Alpha(LONG* value) override {
        *value = 7;
        return S_OK;
    }
    // S_FALSE is a success code other than S_OK, so a caller that sees it knows that this body
    // ran.
    HRESULT Beta() override { return S_FALSE; }
};

// QueryInterface has already added a reference for the caller, and adopt takes over that one.
// Building the ComPtr in the ordinary way would add a second, and the object would outlive its
// last user.
template <typename I>
ComPtr<I> queried(IUnknown& object) {
    void* raw = nullptr;
    EXPECT_EQ(object.QueryInterface(I::iid, &raw), S_OK);
    return ComPtr<I>::adopt(static_cast<I*>(raw));
}

}  // namespace

TEST(ComObject, EveryInterfaceLeadsToTheSameIdentityAndUnknownOnesAreRefused) {
    const auto object = makeObject<AlphaBeta>();
    IAlpha* alpha = object.get();
    IBeta* beta = object.get();
    // The IUnknown bases of alpha and beta can have different addresses, so COM compares objects
    // by the pointer that QueryInterface gives for IUnknown, not by the interface pointers
    // themselves.
    EXPECT_EQ(queried<IUnknown>(*alpha).get(), queried<IUnknown>(*beta).get());
    EXPECT_EQ(static_cast<IUnknown*>(queried<IAlpha>(*beta).get()), static_cast<IUnknown*>(alpha));
    EXPECT_EQ(queried<IDispatch>(*alpha).get(), static_cast<IDispatch*>(beta));
    LONG value = 0;
    EXPECT_EQ(queried<IAlpha>(*beta)->Alpha(&value), S_OK);
    EXPECT_EQ(value, 7);

    // Starts as something other than null, so the check below shows that a refused query clears
    // the pointer.
    void* raw = reinterpret_cast<void*>(1);
    EXPECT_EQ(alpha->QueryInterface(IClassFactory::iid, &raw), E_NOINTERFACE);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(alpha->QueryInterface(IBeta::iid, nullptr), E_POINTER);
    EXPECT_EQ(object->referenceCount(), 1u);  // nothing above kept a reference
}

TEST(ComObject, TheModuleCountsAnObjectUntilItsLastReleaseAndLocksNeverGoNegative) {
    ModuleCount module;
    {
        const auto object = makeObject<AlphaBeta>(&module);
        // A second reference to the same object: the module counts objects, not references, so its
        // count stays at 1.
        const ComPtr<IBeta> another(object.get());
        EXPECT_EQ(module.objects(), 1);
        EXPECT_FALSE(module.canUnload());
    }
    EXPECT_EQ(module.objects(), 0);
    module.lock();
    EXPECT_FALSE(module.canUnload());
    module.unlock();
    // One unlock more than there were locks. Were the count to reach -1, the next lock would only
    // bring it back to 0 and the module would seem free to unload while locked.
    module.unlock();
    EXPECT_EQ(module.locks(), 0);
    EXPECT_TRUE(module.canUnload());
}

TEST(ClassFactory, MakesObjectsOfTheAskedInterfaceAndRefusesAggregation) {
    ModuleCount module;
    auto factory = makeObject<ClassFactory>(module, [&module] {
        // The ComPtr takes its own reference to the identity before the temporary from makeObject
        // lets go of its one at the end of the statement; without that the object would be gone on
        // return.
        return ComPtr<IUnknown>(makeObject<AlphaBeta>(&module)->identity());
    });
    EXPECT_EQ(module.objects(), 1);  // the factory itself

    void* raw = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IBeta::iid, &raw), S_OK);
    auto beta = ComPtr<IBeta>::adopt(static_cast<IBeta*>(raw));
    EXPECT_EQ(beta->Beta(), S_FALSE);
    // The factory and the new object.
    EXPECT_EQ(module.objects(), 2);

    // An interface the object lacks leaves no object behind.
    EXPECT_EQ(factory->CreateInstance(nullptr, IClassFactory::iid, &raw), E_NOINTERFACE);
    // raw still held the address of the first object, so null here means that the failed call
    // cleared it.
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(module.objects(), 2);

    // A non-null outer object is a request for aggregation; it is refused even though the
    // interface asked for is IUnknown.
    EXPECT_EQ(factory->CreateInstance(beta.get(), IUnknown::iid, &raw), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(raw, nullptr);

    // The lock belongs to the module and not to the factory: it outlasts the factory's release
    // below, and with no objects left it alone keeps the module from unloading.
    EXPECT_EQ(factory->LockServer(1), S_OK);
    beta.reset();
    factory.reset();
    EXPECT_EQ(module.objects(), 0);
    EXPECT_FALSE(module.canUnload());
    module.unlock();
    EXPECT_TRUE(module.canUnload());
}

TEST(Guarded, EveryErrorBecomesAFailingHResult) {
    struct Case {
        const char* what;
        std::function<HRESULT()> body;
        HRESULT expected;
    };
    // A returned code passes through as it is, even S_FALSE. A thrown ComError keeps its code only
    // if that code is a failure; one carrying S_FALSE becomes E_FAIL, since the caller would
    // otherwise take the error for success.
    const Case cases[] = {
        {"success passes", [] { return S_FALSE; }, S_FALSE},
        {"an error with its code", []() -> HRESULT { throw ComError(E_INVALIDARG, "bad"); }, E_INVALIDARG},
        {"an error claiming success", []() -> HRESULT { throw ComError(S_FALSE, "odd"); }, E_FAIL},
        {"no memory", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"any exception", []() -> HRESULT { throw std::runtime_error("x"); }, E_FAIL},
        {"anything thrown", []() -> HRESULT { throw 42; }, E_UNEXPECTED},
    };
    for (const Case& c : cases) EXPECT_EQ(guarded(c.body), c.expected) << c.what;

    // A factory's failing creation is one such error.
    ModuleCount module;
    // The creation function throws inside CreateInstance, which must answer with the error's code
    // and a null pointer instead of letting the exception out to a COM caller.
    auto factory = makeObject<ClassFactory>(module, []() -> ComPtr<IUnknown> { throw ComError(E_ACCESSDENIED, "no"); });
    void* raw = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, &raw), E_ACCESSDENIED);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(formatHResult(E_ACCESSDENIED), "0x80070005");
    EXPECT_THROW(check(E_FAIL, "Reading"), ComError);
    // check throws on failing codes only and hands a success code back, so callers can still tell
    // S_FALSE from S_OK.
    EXPECT_EQ(check(S_FALSE, "Reading"), S_FALSE);
}

TEST(Variant, ReadersTakeValuesByValueAndByReferenceAndRefuseOtherKinds) {
    SHORT key = 65;
    VARIANT byReference;
    // With VT_BYREF the variant holds the address of key and not its value, so key has to live as
    // long as the variant is read.
    byReference.vt = VT_I2 | VT_BYREF;
    byReference.piVal = &key;
    EXPECT_EQ(variantLong(byReference), 65);

    Variant text;
    setVariant(*text.put(), std::string_view("Größe"));
    EXPECT_EQ(variantText(text.get()), "Größe");
    EXPECT_THROW(variantBool(text.get()), ComError);
    // Written as try and catch because the error's code matters here too, not just that something
    // is thrown.
    try {
        variantLong(text.get());
        ADD_FAILURE() << "a text read as a number";
    } catch (const ComError& error) {
        EXPECT_EQ(error.result(), DISP_E_TYPEMISMATCH);
    }

    VARIANT flag;
    setVariant(flag, true);
    // VARIANT_TRUE is -1, all bits set, so a C++ true stored as 1 would fail this check.
    EXPECT_EQ(flag.boolVal, VARIANT_TRUE);
    EXPECT_TRUE(variantBool(flag));

    DISPPARAMS withoutValue;
    EXPECT_THROW(propertyPutValue(&withoutValue), ComError);
}

TEST(FontObject, ItsPropertiesAreReadAndChangedThroughInvoke) {
    const FontDescription first{"MS Sans Serif", 8.25, false, true, false, false};
    auto font = makeObject<FontObject>(first);
    EXPECT_EQ(readFont(*font), first);

    DISPID ids[2] = {};
    // Names match without regard to case. One unknown name makes the whole call fail, yet the
    // known one still gets its id and the unknown one DISPID_UNKNOWN. The strings are arrays of
    // their own because GetIDsOfNames takes pointers to writable characters.
    std::u16string names[2] = {u"bOLD", u"Weight"};
    OLECHAR* asked[2] = {names[0].data(), names[1].data()};
    EXPECT_EQ(font->GetIDsOfNames(GUID_NULL, asked, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_FONT_BOLD);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);

    VARIANT value;
    setVariant(value, true);
    // A property put passes its new value as an argument named DISPID_PROPERTYPUT, hence one
    // argument and one named argument in the parameters below.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&value, &named, 1, 1};
    EXPECT_EQ(font->Invoke(DISPID_FONT_BOLD, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(font->description().bold);
    DISPPARAMS empty;
    EXPECT_EQ(font->Invoke(DISPID_FONT_BOLD, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &empty, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    Variant answer;
    EXPECT_EQ(font->Invoke(7, GUID_NULL, 0, DISPATCH_PROPERTYGET, &empty, answer.put(), nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

namespace {

// An object with one connection point for the events of IBeta's IID.
class EventSource final : public ComObject<IConnectionPointContainer> {
public:
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // Knows a single event interface and compares by IID; handOut passes the point on with a
    // reference for the caller.
    HRESULT FindConnectionPoint(const IID& events, IConnectionPoint** point) override {
        if (events != point_.events()) return CONNECT_E_NOCONNECTION;
        return handOut(static_cast<IConnectionPoint*>(&point_), point);
    }
    // A member of the container, so the two share one lifetime: whoever holds the point must keep
    // the container alive, which the reference count of 2 in the test shows.
    ConnectionPoint point_{*this, IBeta::iid};
};

}  // namespace

TEST(ConnectionPoint, OneSinkOfTheEventInterfaceGetsTheEventsUntilItLeaves) {
    const auto source = makeObject<EventSource>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(source->FindConnectionPoint(IBeta::iid, point.put()), S_OK);
    EXPECT_EQ(source->referenceCount(), 2u);  // the point holds its container
    EXPECT_EQ(source->FindConnectionPoint(IAlpha::iid, point.put()), CONNECT_E_NOCONNECTION);
    // Asked for again because the refused request went through the same point.put(), and the calls
    // below need a point.
    ASSERT_EQ(source->FindConnectionPoint(IBeta::iid, point.put()), S_OK);
    IID events{};
    EXPECT_EQ(point->GetConnectionInterface(&events), S_OK);
    EXPECT_EQ(events, IBeta::iid);
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(point->GetConnectionPointContainer(container.put()), S_OK);
    EXPECT_EQ(container.get(), static_cast<IConnectionPointContainer*>(source.get()));

    const auto stranger = makeObject<RecordingSink>(IAlpha::iid);
    // Starts at 99 so that the 0 after the refused Advise is seen to be written by it.
    DWORD cookie = 99;
    // This sink answers for IAlpha's IID, not for the one whose events the point fires.
    EXPECT_EQ(point->Advise(stranger->identity(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);

    const auto sink = makeObject<RecordingSink>(IBeta::iid);
    ASSERT_EQ(point->Advise(sink->identity(), &cookie), S_OK);
    const auto second = makeObject<RecordingSink>(IBeta::iid);
    DWORD secondCookie = 0;
    // The second sink has the right interface and is refused only because the first is still
    // connected.
    EXPECT_EQ(point->Advise(second->identity(), &secondCookie), CONNECT_E_ADVISELIMIT);

    DISPPARAMS none;
    EXPECT_EQ(source->point_.fire(205, none), S_OK);
    EXPECT_EQ(sink->received, std::vector<DISPID>{205});
    EXPECT_TRUE(sink->methodCalls);

    // A cookie that was not given out disconnects nobody, so the right one still works on the next
    // line.
    EXPECT_EQ(point->Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink->referenceCount(), 1u);  // given back
    // Firing with no sink connected is no error: it gives S_FALSE, and the sink's list still holds
    // just the 205 from before.
    EXPECT_EQ(source->point_.fire(206, none), S_FALSE);
    EXPECT_EQ(sink->received.size(), 1u);
}

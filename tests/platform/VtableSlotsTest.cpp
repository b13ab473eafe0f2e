// The slot order of the platform's and the host contract's interfaces: a
// method in the wrong place would call another method across the boundary.
#include "platform/VtableSlots.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ControlHosting.h"
#include "platform/com/HostContract.h"

#include <gtest/gtest.h>

using namespace brindle::platform::com;
using brindle_test::slotOf;

TEST(VtableSlots, FollowTheSlotNumbersOfEachInterface) {
    struct Case {
        const char* method;
        std::ptrdiff_t slot;
        std::ptrdiff_t expected;
    };
    const Case cases[] = {
        {"IUnknown::QueryInterface", slotOf(&IUnknown::QueryInterface), 0},
        {"IUnknown::Release", slotOf(&IUnknown::Release), 2},
        {"IDispatch::GetTypeInfoCount", slotOf(&IDispatch::GetTypeInfoCount), 3},
        {"IDispatch::Invoke", slotOf(&IDispatch::Invoke), 6},
        {"IClassFactory::CreateInstance", slotOf(&IClassFactory::CreateInstance), 3},
        {"IClassFactory::LockServer", slotOf(&IClassFactory::LockServer), 4},
        {"IConnectionPointContainer::FindConnectionPoint", slotOf(&IConnectionPointContainer::FindConnectionPoint), 4},
        {"IConnectionPoint::Advise", slotOf(&IConnectionPoint::Advise), 5},
        {"IConnectionPoint::EnumConnections", slotOf(&IConnectionPoint::EnumConnections), 7},
        {"IControlSite::CreateObject", slotOf(&IControlSite::CreateObject), 3},
        {"IControl::Close", slotOf(&IControl::Close), 5},
        {"IAddinIdentity::GetName", slotOf(&IAddinIdentity::GetName), 7},
        {"IAddinIdentity::GetDescription", slotOf(&IAddinIdentity::GetDescription), 8},
        {"IAddinIdentity::GetImageFileName", slotOf(&IAddinIdentity::GetImageFileName), 9},
        {"IAddinIdentity::Install", slotOf(&IAddinIdentity::Install), 10},
        {"IFormAttachment::GetFormClassName", slotOf(&IFormAttachment::GetFormClassName), 7},
        {"IFormAttachment::Slot8", slotOf(&IFormAttachment::Slot8), 8},
        {"IFormAttachment::AttachToForm", slotOf(&IFormAttachment::AttachToForm), 11},
        {"IFormAttachment::Slot15", slotOf(&IFormAttachment::Slot15), 15},
        {"IHostForm::FindControl", slotOf(&IHostForm::FindControl), 7},
        {"IHostForm::EmbedControl", slotOf(&IHostForm::EmbedControl), 8},
        {"IRecorder2000::GetDataAccess", slotOf(&IRecorder2000::GetDataAccess), 29},
        {"IDataAccess::GetConnection", slotOf(&IDataAccess::GetConnection), 7},
        {"_Connection::GetDatabaseConnection", slotOf(&_Connection::GetDatabaseConnection), 7},
    };
    for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.method;
}

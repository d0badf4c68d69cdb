// The calls that the host's GLib loop makes later (HostLoop), a library reference given back from the
// loop, and whether a module's code is on the stack (CallStack), with a small library of the test's own.
#include "platform/CallStack.h"
#include "platform/DynamicLibrary.h"
#include "platform/HostLoop.h"

#include <dlfcn.h>
#include <glib.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

int g_nCalls = 0;
void countCall()
{
    ++g_nCalls;
}

// Runs the loop's calls that are due, as a host's loop does in one go.
void RunLoopRounds()
{
    for (int i = 0; i < 10; ++i)
        g_main_context_iteration(nullptr, FALSE);
}

bool IsMapped(const char* pszPath)
{
    void* pLibrary = dlopen(pszPath, RTLD_NOW | RTLD_NOLOAD);
    if (pLibrary != nullptr)
        dlclose(pLibrary);
    return pLibrary != nullptr;
}

TEST(HostLoop, ACallComesOnceAndOnlyFromTheLoop)
{
    g_nCalls = 0;
    const unsigned int id = platform::CallFromHostLoop(0, &countCall);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(g_nCalls, 0);
    RunLoopRounds();
    EXPECT_EQ(g_nCalls, 1);
    RunLoopRounds();
    EXPECT_EQ(g_nCalls, 1);
    // Made already: nothing to take back.
    EXPECT_FALSE(platform::CancelHostLoopCall(id));
}

TEST(HostLoop, ACallTakenBackIsNeverMade)
{
    g_nCalls = 0;
    const unsigned int id = platform::CallFromHostLoop(0, &countCall);
    EXPECT_TRUE(platform::CancelHostLoopCall(id));
    RunLoopRounds();
    EXPECT_EQ(g_nCalls, 0);
    EXPECT_FALSE(platform::CancelHostLoopCall(id));
    EXPECT_FALSE(platform::CancelHostLoopCall(0));
}

TEST(HostLoop, TheLastReferenceGivenBackFromTheLoopUnloadsTheLibraryThere)
{
    void* pLoaded = platform::LoadLibraryByPath(QV_CALL_THROUGH_MODULE);
    ASSERT_NE(pLoaded, nullptr) << platform::LastLibraryError();
    void* pReference = platform::ReferenceLoadedLibrary(QV_CALL_THROUGH_MODULE);
    ASSERT_NE(pReference, nullptr);
    platform::FreeLibrary(pLoaded);
    EXPECT_TRUE(IsMapped(QV_CALL_THROUGH_MODULE));

    platform::FreeLibraryFromHostLoop(pReference);
    EXPECT_TRUE(IsMapped(QV_CALL_THROUGH_MODULE));
    RunLoopRounds();
    EXPECT_FALSE(IsMapped(QV_CALL_THROUGH_MODULE));
    // Nothing is ever loaded to make a reference.
    EXPECT_EQ(platform::ReferenceLoadedLibrary(QV_CALL_THROUGH_MODULE), nullptr);
}

TEST(HostLoop, AReferenceTakenBackFromTheLoopIsTheCallersAgain)
{
    void* pReference = platform::LoadLibraryByPath(QV_CALL_THROUGH_MODULE);
    ASSERT_NE(pReference, nullptr) << platform::LastLibraryError();
    const unsigned int id = platform::FreeLibraryFromHostLoop(pReference);
    EXPECT_TRUE(platform::CancelHostLoopCall(id));
    RunLoopRounds();
    EXPECT_TRUE(IsMapped(QV_CALL_THROUGH_MODULE));
    platform::FreeLibrary(pReference);
    EXPECT_FALSE(IsMapped(QV_CALL_THROUGH_MODULE));
}

bool g_bSeenInside = false;
void* g_pInModule = nullptr;
void lookFromInside()
{
    g_bSeenInside = platform::IsModuleOnCallStack({g_pInModule});
}

TEST(CallStack, SeesAModuleOnlyWhileItsCodeIsBelow)
{
    void* pModule = platform::LoadLibraryByPath(QV_CALL_THROUGH_MODULE);
    ASSERT_NE(pModule, nullptr) << platform::LastLibraryError();
    using CallThrough = void (*)(void (*)());
    auto callThrough = reinterpret_cast<CallThrough>(platform::GetProcAddress(pModule, "CallThroughModule"));
    ASSERT_NE(callThrough, nullptr);
    g_pInModule = reinterpret_cast<void*>(callThrough);

    EXPECT_FALSE(platform::IsModuleOnCallStack({g_pInModule}));
    callThrough(&lookFromInside);
    EXPECT_TRUE(g_bSeenInside);
    // Any of several modules; an address in none counts for nothing.
    g_bSeenInside = false;
    callThrough(
        []
        {
            g_bSeenInside = platform::IsModuleOnCallStack(
                {nullptr, reinterpret_cast<const void*>(&countCall), g_pInModule});
        });
    EXPECT_TRUE(g_bSeenInside);
    EXPECT_FALSE(platform::IsModuleOnCallStack({nullptr}));
    platform::FreeLibrary(pModule);
}

} // namespace

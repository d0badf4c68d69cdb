// The built data source registers the dialog's images while it is loaded and takes them away again
// when it is unloaded, however often a host loads it; under the address sanitizer nothing leaks.
#include <QImage>
#include <QResource>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{

const char* const g_apszImages[] = {":/images/button_Red.png", ":/images/button_Green.png",
                                    ":/images/QVK-LogoSmall.png", ":/images/QVK-Logo.png"};

bool StillLoaded()
{
    void* pHandle = dlopen(QV_BUILT_DATA_SOURCE, RTLD_NOW | RTLD_NOLOAD);
    if (pHandle == nullptr)
        return false;
    dlclose(pHandle);
    return true;
}

TEST(DataSourceResources, AreThereWhileTheLibraryIsLoadedAndGoneAfterwardsFiveTimesOver)
{
    for (const char* pszImage : g_apszImages)
        ASSERT_FALSE(QResource(pszImage).isValid()) << "this test must not link the images itself";

    for (int nRound = 0; nRound < 5; ++nRound)
    {
        SCOPED_TRACE(nRound);
        void* pHandle = dlopen(QV_BUILT_DATA_SOURCE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(pHandle, nullptr) << dlerror();
        for (const char* pszImage : g_apszImages)
        {
            EXPECT_TRUE(QResource(pszImage).isValid()) << pszImage;
            EXPECT_FALSE(QImage(pszImage).isNull()) << pszImage;
        }
        ASSERT_EQ(dlclose(pHandle), 0) << dlerror();

        ASSERT_FALSE(StillLoaded());
        for (const char* pszImage : g_apszImages)
            EXPECT_FALSE(QResource(pszImage).isValid()) << pszImage;
    }
}

} // namespace

// The dialog's four images in the resource collection: present, PNG, their sizes, stored as they are.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QResource>

#include <gtest/gtest.h>

namespace
{

// One image of the resource collection. Its path under ":/images" and the pixel size that the
// decoded PNG must have.
struct ImageCase
{
    const char* pszPath;
    QSize size;
};

const ImageCase g_aImages[] = {
    {":/images/button_Red.png", {64, 64}},
    {":/images/button_Green.png", {64, 64}},
    {":/images/QVK-LogoSmall.png", {48, 30}},
    {":/images/QVK-Logo.png", {493, 312}},
};

TEST(Resources, TheFourImagesLoadWithTheirSizes)
{
    for (const ImageCase& image : g_aImages)
    {
        SCOPED_TRACE(image.pszPath);
        const QResource resource(image.pszPath);
        ASSERT_TRUE(resource.isValid());
        // "Stored as they are": the resource must be kept uncompressed in the collection, not only
        // readable.
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
        QImageReader reader(image.pszPath);
        EXPECT_EQ(reader.format(), "png");
        const QImage picture = reader.read();
        ASSERT_FALSE(picture.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(picture.size(), image.size);
    }
    // Exactly these four files and no others. QDir::Name sorts case-sensitively, so the names
    // starting with "QVK" come before the ones starting with lowercase "button".
    EXPECT_EQ(QDir(":/images").entryList(QDir::Files, QDir::Name),
              (QStringList{"QVK-Logo.png", "QVK-LogoSmall.png", "button_Green.png", "button_Red.png"}));
}

TEST(Resources, TheLampsAreLitInTheirColours)
{
    // Pixel (32, 40) lies inside the lamp. Its dominant channel must be more than twice the other
    // channel, so a swapped or grey picture fails.
    const QColor red = QImage(":/images/button_Red.png").pixelColor(32, 40);
    const QColor green = QImage(":/images/button_Green.png").pixelColor(32, 40);
    EXPECT_GT(red.red(), 2 * red.green());
    EXPECT_GT(green.green(), 2 * green.red());
    // Round lamps: the corners are transparent.
    EXPECT_EQ(QImage(":/images/button_Red.png").pixelColor(0, 0).alpha(), 0);
}

} // namespace

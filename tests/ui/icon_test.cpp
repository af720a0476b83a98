// The windows show the program's SVG picture, the one the icon theme gets.
#include "harness.h"

#include "ui/info/appicon.h"
#include "ui/info/aboutdialog.h"
#include "ui/main/mainwindow.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

TEST(AppIcon, WindowAndAboutShowTheShippedPicture)
{
    // The picture comes from the program's resources, byte for byte the file
    // installed into the theme.
    QFile resource(":/korvane/korvane.svg");
    QFile shipped(KORVANE_SOURCE_DIR "/data/korvane.svg");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(resource.readAll(), shipped.readAll());

    ScriptedPlatform ui;
    ResetDocument();
    MainWindow main;
    AboutDialog about;
    const QImage shown = about.imgIcon->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(32, 32));
    // A red canopy above the black ground; an icon that failed to load would
    // be all transparent.
    EXPECT_EQ(shown.pixelColor(16, 9).rgb(), QColor(0xE0, 0x10, 0x10).rgb());
    EXPECT_EQ(shown.pixelColor(16, 2).rgb(), QColor(0x10, 0x00, 0x00).rgb());
    EXPECT_EQ(shown.pixelColor(6, 26).rgb(), QColor(0x10, 0x00, 0x00).rgb());
    EXPECT_EQ(main.windowIcon().pixmap(32, 32).toImage(), shown);
}

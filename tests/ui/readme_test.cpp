// Help > Readme: the file beside the program, shown once per window.
#include "harness.h"
#include "korvane_version.h"

#include "ui/info/readmewindow.h"
#include "ui/main/mainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Each test gets a new main window at a known place, reading Readme.txt from the folder `dir` and
// not from beside the real program.
class ReadmeTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ResetState();
        // The folder is set before MainWindow is built, so the window's Readme lookups already go
        // to the test's folder.
        ReadmeWindow::SetFolder(dir.path());
        main = std::make_unique<MainWindow>();
        main->move(10, 20);
        main->show();
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        // Clearing the folder after the base teardown keeps later tests from reading this test's
        // files.
        ReadmeWindow::SetFolder({});
    }
    void WriteReadme(const QByteArray& bytes)
    {
        // Truncate makes a later, shorter write replace the old text fully; writing "changed" over
        // 38 bytes would otherwise leave their tail.
        QFile f(dir.filePath("Readme.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

} // namespace

TEST_F(ReadmeTest, ShowsEveryLineWithABreakAndOnlyRaisesTheSecondTime)
{
    // Each "\r\n" becomes "\n", and the last line, which has no break, gets one added.
    WriteReadme("Korvane\r\n\r\nlast line without break");
    main->ShowReadme();
    QPointer<ReadmeWindow> readme = main->Readme();
    ASSERT_FALSE(readme.isNull());
    EXPECT_TRUE(readme->isVisible());
    EXPECT_EQ(readme->windowTitle(), "Readme");
    EXPECT_EQ(readme->txtReadme->toPlainText(), "Korvane\n\nlast line without break\n");
    EXPECT_TRUE(readme->txtReadme->isReadOnly());
    EXPECT_EQ(readme->txtReadme->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_TRUE(readme->windowFlags() & Qt::WindowCloseButtonHint);
    // Beside the main window, as far as the screen allows.
    const QRect area = readme->screen()->availableGeometry();
    // Example: with the main window's right edge at 609 and a 400-wide Readme on an area whose
    // right is 1919, x is min(610, 1520) = 610; the top matches the main window.
    EXPECT_EQ(readme->frameGeometry().topLeft(),
              QPoint(std::min(main->frameGeometry().right() + 1, area.right() + 1 - readme->frameGeometry().width()),
                     main->frameGeometry().top()));
    // The main window stays usable.
    EXPECT_TRUE(main->isEnabled());

    WriteReadme("changed");
    // Minimized and with the file changed, a second ShowReadme must restore the same window and
    // keep the old text, so the file is not read again.
    readme->setWindowState(Qt::WindowMinimized);
    main->ShowReadme();
    EXPECT_EQ(main->Readme(), readme.data());
    EXPECT_FALSE(readme->isMinimized());
    EXPECT_EQ(readme->txtReadme->toPlainText(), "Korvane\n\nlast line without break\n");

    // Closed, it is read again next time.
    readme->close();
    // close() only schedules deletion; running the deferred deletes nulls the QPointer, so the
    // next ShowReadme builds a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(readme.isNull());
    main->ShowReadme();
    ASSERT_NE(main->Readme(), nullptr);
    EXPECT_EQ(main->Readme()->txtReadme->toPlainText(), "changed\n");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ReadmeTest, MissingFileIsReportedAndAnEmptyWindowShown)
{
    // No WriteReadme here, so Readme.txt does not exist.
    main->ShowReadme();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "The Readme.txt file cannot be found in the folder you installed Korvane to.");
    EXPECT_EQ(ui.messages[0].title, "Readme file missing");
    EXPECT_EQ(ui.messages[0].icon, Icon::Warning);
    ASSERT_NE(main->Readme(), nullptr);
    EXPECT_TRUE(main->Readme()->isVisible());
    EXPECT_TRUE(main->Readme()->txtReadme->toPlainText().isEmpty());
}

TEST_F(ReadmeTest, EscClosesIt)
{
    WriteReadme("Korvane\r\n");
    main->ShowReadme();
    QPointer<ReadmeWindow> readme = main->Readme();
    ASSERT_FALSE(readme.isNull());
    QTest::keyClick(readme->txtReadme, Qt::Key_Escape);
    FlushDeletes();
    // Either outcome passes: the window may be deleted or only hidden.
    EXPECT_TRUE(readme.isNull() || !readme->isVisible());
}

// The Readme the build puts beside the program names the same version as
// About and --version.
TEST(ReadmeFile, BesideTheProgramNamesItsVersion)
{
    QFile file(QFileInfo(QStringLiteral(KORVANE_PATH)).dir().filePath("Readme.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // trimmed() drops the "\r" that a "\r\n" ending leaves after splitting on "\n".
    EXPECT_EQ(lines[0].trimmed(), "Korvane, the Ombrelane editor");
    EXPECT_EQ(lines[1].trimmed(), "Version " KORVANE_VERSION);
}

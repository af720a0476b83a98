// The windows on a real desktop: fonts of any size, screens of any size,
// window managers that minimise what they like, and the shared file dialog.
#include "harness.h"
#include "korvane_version.h"

#include "ui/editors/ipseditor.h"
#include "ui/editors/layouteditor.h"
#include "ui/info/aboutdialog.h"
#include "ui/info/readmewindow.h"
#include "ui/common/dialogs.h"
#include "ui/main/addresourcedialog.h"
#include "ui/main/addlevelsdialog.h"
#include "rom/rompatcher.h"
#include "ui/main/descriptiondialog.h"
#include "ui/main/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The application font for the duration of a test, restored afterwards.
class AppFont {
public:
    explicit AppFont(int pixels) : saved_(QApplication::font())
    {
        QFont f = saved_;
        f.setPixelSize(pixels);
        QApplication::setFont(f);
    }
    ~AppFont() { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

QString WithoutAccessKey(QString s) { return s.remove('&'); }

// Every caption of the window is drawn whole, inside the window, and no
// control runs into another.
void ExpectCaptionsFit(QWidget* window)
{
    SCOPED_TRACE(window->objectName().toStdString() + " " + window->metaObject()->className());
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->property("twips").isValid())
            continue;
        const QFontMetrics fm(w->font());
        QSize needed;
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
            caption = WithoutAccessKey(label->text());
            needed = {fm.horizontalAdvance(caption), fm.height()};
        } else if (label && label->wordWrap()) {
            caption = label->text();
            needed = {0, fm.boundingRect(QRect(0, 0, label->width(), 100000),
                                         int(label->alignment()) | Qt::TextWordWrap, caption)
                             .height()};
        } else if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
            caption = static_cast<QAbstractButton*>(w)->text();
            needed = w->sizeHint();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            caption = WithoutAccessKey(button->text());
            // A chosen tool's caption is bold.
            QFont bold = button->font();
            bold.setBold(button->isCheckable());
            needed = {QFontMetrics(bold).horizontalAdvance(caption) + 4, fm.height()};
        } else if (auto* box = qobject_cast<QLineEdit*>(w)) {
            caption = box->objectName();
            needed = {0, fm.height()};
        }
        if (!needed.isValid() && needed.height() == 0)
            continue;
        controls << w;
        SCOPED_TRACE(caption.toStdString());
        EXPECT_LE(needed.width(), w->width());
        EXPECT_LE(needed.height(), w->height());
        EXPECT_TRUE(window->rect().contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size())));
    }
    EXPECT_FALSE(controls.isEmpty());
    // (A few controls of the twip layouts overlap by a pixel; those are left out.)
    const auto twips = [](const QWidget* w) { return w->property("twips").toRect(); };
    for (QWidget* a : controls) {
        for (QWidget* b : controls) {
            if (a != b && a->parentWidget() == b->parentWidget() && !twips(a).intersects(twips(b))) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " runs into " << b->objectName().toStdString();
            }
        }
    }
}

// Positions keep their proportions: each control sits at its twips times the
// window's one scale.
void ExpectProportions(QWidget* window)
{
    const double s = LayoutScale(window);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QVariant twips = w->property("twips");
        if (!twips.isValid() || w->property("pixelSize").isValid())
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_NEAR(w->x(), ScaledPx(twips.toRect().left(), s), 1);
        EXPECT_NEAR(w->y(), ScaledPx(twips.toRect().top(), s), 1);
    }
}

// The window is built by each test, after it has set the screen and the font.
class Desktop : public MainWindowFixture {
protected:
    void SetUp() override { ResetState(); }
    QRect Area() const { return main->screen()->availableGeometry(); }
};

} // namespace

// 9 points at 96, 120 and 144 dots per inch, and a large 24-pixel font.
// (QT_SCALE_FACTOR=2 doubles device pixels only: the layout in logical
// pixels is that of 96 dpi.)
TEST_F(Desktop, EveryCaptionFitsAtEachFontSizeAndPositionsKeepTheirProportions)
{
    for (const int pixels : {12, 15, 18, 24}) {
        SCOPED_TRACE(pixels);
        AppFont font(pixels);
        ResetDocument();
        StartMain();
        // The menu bar shows every menu, with no "»" for the rest.
        QApplication::processEvents();
        EXPECT_GE(main->menuBar()->width(), main->menuBar()->sizeHint().width());
        for (int kind = 0; kind < 7; ++kind) {
            SCOPED_TRACE(kind);
            if (kind == 6) {
                // The Add dialog itself, while it is up.
                main->AddResource();
                ExpectCaptionsFit(main->OpenDialog());
                ExpectProportions(main->OpenDialog());
                static_cast<AddResourceDialog*>(main->OpenDialog())->cmdCancel->click();
                FlushDeletes();
            }
            AddThroughDialog(kind);
            ASSERT_NE(ActiveEditor(), nullptr);
            // Every editor shows the desktop's font, as the main window does.
            EXPECT_EQ(QFontInfo(ActiveEditor()->font()).pixelSize(), pixels);
            ExpectCaptionsFit(ActiveEditor());
            ExpectProportions(ActiveEditor());
        }
        main->EditDescription();
        ExpectCaptionsFit(main->OpenDialog());
        static_cast<DescriptionDialog*>(main->OpenDialog())->cmdCancel->click();
        FlushDeletes();
        main->ShowAbout();
        ExpectCaptionsFit(main->OpenDialog());
        static_cast<AboutDialog*>(main->OpenDialog())->cmdOK->click();
        FlushDeletes();
        {
            AddLevelsDialog levels(main.get(), std::vector<std::uint8_t>(RomSize));
            ExpectCaptionsFit(&levels);
            ExpectProportions(&levels);
        }
        main.reset();
    }
}

// Menus added once the window is built still fit when it is first shown.
TEST_F(Desktop, TheMainWindowIsAsWideAsItsMenus)
{
    AppFont font(18);
    main = std::make_unique<MainWindow>();
    for (const char* title : {"&Edit", "&Tools", "&Window"})
        main->menuBar()->addMenu(title);
    main->show();
    QApplication::processEvents();
    EXPECT_GE(main->width(), main->menuBar()->sizeHint().width());
    auto* more = main->menuBar()->findChild<QToolButton*>("qt_menubar_ext_button");
    EXPECT_TRUE(!more || !more->isVisible());
}

TEST_F(Desktop, TheSizeLabelShowsEveryLengthWhole)
{
    StartMain();
    AddThroughDialog(IpsPatch);
    auto* ips = qobject_cast<IpsEditor*>(ActiveEditor());
    ASSERT_NE(ips, nullptr);
    TheDoc().PatchForUnconvertedCallers().SetResourceLength(1, MaxResourceLength - 8);
    ips->ShowIpsSize();
    EXPECT_EQ(ips->lblSize->text(), "Size: 32759 bytes");
    EXPECT_LE(ips->lblSize->fontMetrics().horizontalAdvance(ips->lblSize->text()), ips->lblSize->width());
}

TEST_F(Desktop, WindowsAreKeptInsideTheScreen)
{
    StartMain();
    const QRect area = Area();
    struct Case {
        const char* where;
        QPoint at; // of the main window's frame, relative to the area's far corner
    };
    // Near the right edge (not at it: then the editor is centred), and low.
    for (const Case c : {Case{"right", {-main->frameGeometry().width() - 40, -400}},
                         Case{"bottom", {-main->frameGeometry().width() - 700, -main->frameGeometry().height()}}}) {
        SCOPED_TRACE(c.where);
        main->move(area.right() + 1 + c.at.x(), area.bottom() + 1 + c.at.y());
        AddThroughDialog(LevelLayout);
        ResourceEditor* editor = ActiveEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(area.contains(editor->frameGeometry())) << editor->frameGeometry().x() << ","
                                                             << editor->frameGeometry().y();
    }
    // The Readme beside a main window on the right.
    ReadmeWindow::SetFolder(dir.path());
    main->ShowReadme();
    ASSERT_NE(main->Readme(), nullptr);
    EXPECT_TRUE(area.contains(main->Readme()->frameGeometry()));
    ReadmeWindow::SetFolder({});
}

TEST_F(Desktop, AMinimisedEditorComesBack)
{
    StartMain();
    AddThroughDialog(LevelTimes);
    ResourceEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    editor->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(editor->isMinimized());
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(Desktop, TheChosenToolAndADisabledEditorArePlainToSee)
{
    StartMain();
    AddThroughDialog(LevelLayout);
    QWidget* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    auto* wall = editor->findChild<QPushButton*>("optTool(1)");
    auto* door = editor->findChild<QPushButton*>("optTool(3)");
    ASSERT_TRUE(wall && door);
    ASSERT_TRUE(wall->isChecked());
    // The chosen tool is ringed in black and white; the others are not.
    const QImage chosen = wall->grab().toImage(), other = door->grab().toImage();
    EXPECT_EQ(chosen.pixelColor(0, chosen.height() / 2), QColor(Qt::black));
    EXPECT_EQ(chosen.pixelColor(2, chosen.height() / 2), QColor(Qt::white));
    EXPECT_EQ(other.pixelColor(2, other.height() / 2), QColor(128, 128, 0));

    // "Door" is written in black on its olive; no white in its caption.
    int dark = 0, light = 0;
    for (int y = 3; y < other.height() - 3; ++y)
        for (int x = 3; x < other.width() - 3; ++x) {
            const QColor c = other.pixelColor(x, y);
            dark += c.lightness() < 40;
            light += c.lightness() > 215;
        }
    EXPECT_GT(dark, 10);
    EXPECT_EQ(light, 0);

    // Disabled, the buttons lose their bright colours.
    ActiveEditor()->setEnabled(false);
    const QImage greyed = door->grab().toImage();
    EXPECT_NE(greyed.pixelColor(greyed.width() - 5, 4), QColor(128, 128, 0));
    ActiveEditor()->setEnabled(true);

    for (const char* name : {"optTool(1)", "optTool(3)", "optTool(4)", "optTool(5)", "cmdShift(0)", "cmdShift(1)",
                             "cmdShift(2)", "cmdShift(3)"})
        EXPECT_FALSE(editor->findChild<QWidget*>(name)->toolTip().isEmpty()) << name;
    AddThroughDialog(StartingPosition);
    for (int d = 1; d <= 4; ++d)
        EXPECT_FALSE(ActiveEditor()->findChild<QWidget*>(QString("optDirection(%1)").arg(d))->toolTip().isEmpty());
}

// After Patch ROM the dialog's last name is the ROM's: Save As and Open must
// not offer it under the patch filter, only its folder.
TEST_F(Desktop, TheFileDialogOffersOnlyNamesOfItsOwnKind)
{
    StartMain();
    struct Case {
        QString last;
        bool offered;
    };
    for (const Case& c : {Case{dir.filePath("rom.vb"), false}, Case{dir.filePath("level.orl"), true},
                         Case{dir.filePath("LEVEL.ORL"), true}, Case{dir.filePath("orl"), false},
                         Case{dir.filePath("notes.orl.txt"), false}}) {
        SCOPED_TRACE(c.last.toStdString());
        ui.fileRequests.clear();
        extDialog().FileName = c.last;
        ui.files.push_back(std::nullopt);
        main->SaveAs();
        ui.files.push_back(std::nullopt);
        main->OpenPatch();
        ASSERT_EQ(ui.fileRequests.size(), 2u);
        for (const FileRequest& r : ui.fileRequests) {
            EXPECT_EQ(r.fileName, c.offered ? c.last : QString());
            if (!c.offered) {
                EXPECT_EQ(QDir(r.folder), QDir(dir.path()));
            }
        }
        // The dialog still keeps the name for the commands of its own kind.
        EXPECT_EQ(extDialog().FileName, c.last);
    }
}

// A pipe would block the reader for good; a device saved over as root would
// be replaced. Neither reaches a command.
TEST_F(Desktop, PipesAndDevicesChosenInTheFileDialogAreRefused)
{
    StartMain();
    const QString fifo = dir.filePath("pipe.orl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TheDoc().PatchForUnconvertedCallers().AddResource(LevelTimes);
    ShowRow(*main, 1);
    TheDoc().MarkSaved();
    struct Case {
        const char* command;
        QString path;
    };
    for (const Case& c : {Case{"open", fifo}, Case{"save as", QStringLiteral("/dev/null")},
                          Case{"patch ROM", fifo}, Case{"open", dir.path()}}) {
        SCOPED_TRACE(std::string(c.command) + " " + c.path.toStdString());
        ui.messages.clear();
        ui.files.push_back(c.path);
        if (std::string_view(c.command) == "open")
            main->OpenPatch();
        else if (std::string_view(c.command) == "save as")
            main->SaveAs();
        else
            main->PatchRom();
        EXPECT_EQ(ui.Titles(), QStringList{"Can't use this file"});
        EXPECT_EQ(TheDoc().Patch().ResourceCount(), 1);
        EXPECT_EQ(main->windowTitle(), "untitled");
        EXPECT_NE(extDialog().FileName, c.path);
    }
}

// Types and icons come from names, never from contents, so that no file can
// block the dialog (as /proc/kmsg does when it is read).
TEST_F(Desktop, TheFileDialogNamesTypesWithoutReadingFiles)
{
    QFile fake(dir.filePath("looks-like.orl"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    fake.close();

    const auto dlg = CreateFileDialog(nullptr, FileRequest{"Open patch…", "Ombrelane patch (*.orl)|*.orl", ".orl",
                                                           fake.fileName(), false, {}});
    EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));
    ASSERT_NE(dlg->iconProvider(), nullptr);
    const QString type = dlg->iconProvider()->type(QFileInfo(fake.fileName()));
    EXPECT_FALSE(type.contains("PDF", Qt::CaseInsensitive)) << type.toStdString();

    // The dialog's own listing says the same.
    auto* model = dlg->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    dlg->show();
    const QModelIndex file = model->index(fake.fileName(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->data(file).toString().isEmpty(); }, 5000));
    EXPECT_FALSE(model->data(file).toString().contains("PDF", Qt::CaseInsensitive));
    dlg->reject();
}

// Run in a child process with a fresh configuration folder (see below).
TEST(DesktopChild, RealFileDialogOnProc)
{
    if (qEnvironmentVariableIsEmpty("KORVANE_DIALOG_CHILD"))
        GTEST_SKIP() << "run by Desktop.TheFileDialogWritesNoSettingsAndSurvivesProc";
    const auto dlg = CreateFileDialog(nullptr, FileRequest{"Open patch…", "Ombrelane patch (*.orl)|*.orl", ".orl",
                                                           {}, false, {}});
    dlg->show();
    auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "/proc/");
    QTest::qWait(1500);
    auto* list = dlg->findChild<QFileSystemModel*>();
    ASSERT_NE(list, nullptr);
    const QModelIndex kmsg = list->index(QStringLiteral("/proc/kmsg"), 2);
    (void)list->data(kmsg);
    QTest::qWait(500);
    dlg->reject();
}

TEST_F(Desktop, TheFileDialogWritesNoSettingsAndSurvivesProc)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVANE_DIALOG_CHILD", "1");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DesktopChild.RealFileDialogOnProc"});
    const bool finished = child.waitForFinished(30000);
    if (!finished)
        child.kill();
    ASSERT_TRUE(finished) << "the file dialog hung";
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    EXPECT_TRUE(child.readAllStandardOutput().contains("[  PASSED  ] 1 test"));
    const QStringList written = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_TRUE(written.isEmpty()) << written.join(", ").toStdString();
}

TEST(EditorCommandLine, HelpAndVersionAnswerWithoutAWindow)
{
    struct Case {
        QStringList args;
        int exitCode;
        const char* out;
    };
    // With no platform to open a window on, only the answers can succeed.
    for (const Case& c : {Case{{"--help"}, 0, "korvane --version"}, Case{{"--version"}, 0, "Korvane " KORVANE_VERSION "\n"},
                          Case{{"--help", "x"}, -1, ""}, Case{{"--Help"}, -1, ""}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "no-such-platform");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KORVANE_PATH), c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QByteArray out = p.readAllStandardOutput();
        if (c.exitCode == 0) {
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0);
            EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
        } else {
            // Any other command line is a path: the editor tries to start.
            EXPECT_TRUE(p.exitStatus() == QProcess::CrashExit || p.exitCode() != 0);
            EXPECT_TRUE(out.isEmpty());
        }
    }
}

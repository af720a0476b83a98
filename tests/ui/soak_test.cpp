// A random-input soak of the real main window, dialogs and editors: menu
// commands with random answers, painting, typing, keys, adding and removing
// resources and monsters, undo and redo, levels added from a ROM, patched
// copies, exports, test-play, pictures, dropped files, and saving and
// reopening. After every save the file holds the document, and reopening it
// gives the same document back. Now and then every step back to the last
// saved or opened state is undone: that gives exactly the saved bytes, and
// redoing them gives the document back.
//
// KORVANE_SOAK_ACTIONS sets the number of actions (a short run by default;
// `make soak` runs a long one), KORVANE_SOAK_SEED the seed.
#include "harness.h"

#include "document/history.h"
#include "document/patchfile.h"
#include "document/recovery.h"
#include "rom/levelreader.h"
#include "rom/rompatcher.h"
#include "support/leveltest.h"
#include "ui/editors/editorfactory.h"
#include "ui/editors/ipseditor.h"
#include "ui/editors/resourceeditor.h"
#include "ui/common/dialogs.h"
#include "ui/main/addresourcedialog.h"
#include "ui/main/addlevelsdialog.h"
#include "ui/main/descriptiondialog.h"
#include "ui/main/mainwindow.h"
#include "ui/main/playcommands.h"
#include "render/levelpicture_qt.h"
#include "document/cellops.h"
#include "ui/check/levelcheckwindow.h"
#include "render/packsheet.h"
#include "rom/playedlevel.h"
#include "ui/common/romofrun.h"
#include "ui/level/levelspanel.h"
#include "ui/level/levelwindow.h"
#include "ui/level/tools/selecttool.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <array>
#include <QToolBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

using namespace korvane;
using korvane::test::DragAndDrop;
using korvane::test::TheDoc;
using korvane::test::ReadAll;
using korvane::test::WriteFile;
using korvane::test::WriteStandInEmulator;

namespace {

// Key presses carrying each character (QTest's own only know ASCII).
void TypeText(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        if (ch == u'\n') {
            QTest::keyClick(w, Qt::Key_Return);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

QByteArray Serialized(const Patch& p)
{
    const std::vector<std::uint8_t> bytes = SerializePatch(p);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

using Bytes = std::vector<std::uint8_t>;

// Drags one file over the window as a file manager does and lets go. Returns
// whether the window took it; the command the drop queued has then run.
bool DropFile(QWidget* over, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    return DragAndDrop(over, data);
}

// What an editor shows: the texts of its enabled boxes (when asked), its list
// rows, the options chosen, its labels and its picture.
std::string Shown(QWidget* editor, bool boxes)
{
    QStringList parts;
    for (QLineEdit* box : editor->findChildren<QLineEdit*>())
        if (boxes && box->isEnabled())
            parts << box->objectName() + "=" + box->text();
    for (QListWidget* list : editor->findChildren<QListWidget*>()) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        parts << list->objectName() + "=" + rows.join('|');
    }
    for (QAbstractButton* b : editor->findChildren<QAbstractButton*>())
        if (b->isCheckable() && b->isChecked() && b->isEnabled())
            parts << b->objectName();
    for (QLabel* label : editor->findChildren<QLabel*>())
        if (label->buddy() == nullptr)
            parts << label->text();
    if (QWidget* pic = editor->findChild<QWidget*>("picLayout")) {
        const QImage image = pic->grab().toImage();
        parts << QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Md5)
                     .toHex();
    }
    return parts.join(", ").toStdString();
}

class Soak : public ::testing::Test, public Platform {
protected:
    std::mt19937 rng;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> main;
    std::deque<std::string> recent; // the last actions, for the failure report
    int saves = 0, reopens = 0, withEditor = 0;
    int undos = 0, redos = 0, backToSaved = 0, savedOutOfReach = 0, levelAdds = 0, copies = 0, exports = 0,
        plays = 0, pictures = 0, drops = 0, ipsDrops = 0, editorChecks = 0, crashes = 0, recoveries = 0,
        levelWindowsOpened = 0, levelStrokes = 0, levelChecks = 0, cellClipboard = 0, levelsPanelSteps = 0,
        panelChecks = 0;
    int workspaceMenus = 0, workspaceToolbar = 0, historyClicks = 0, keyboardDrawings = 0, workspaceResizes = 0,
        levelsShown = 0;
    Bytes clean;   // clean.vb, which nothing may change
    Bytes levels;  // levels.vb, a ROM whose every level reads
    QByteArray savedEmulator;
    bool hadEmulator = false;
    // During one action: the messages shown, and the file chosen in each
    // dialog by its title (empty: cancelled).
    std::vector<std::pair<QString, QString>> shown;
    std::map<QString, QString> chosen;
    // During Add Levels: the levels the user would not take a second time.
    std::set<int> declinedLevels;
    // The game's levels of the image of this run, read again only when it
    // changes; each level as the last check of the levels panels saw it.
    Bytes gameImage;
    GameLevels gameLevels = GameLevels(LevelCount);
    std::array<LevelData, LevelCount> checkedLevels{};
    std::vector<bool> checkedComparing;
    int panelRounds = 0;

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool Chance(int percent) { return Pick(100) < percent; }
    QString Path(const QString& name) const { return dir.filePath(name); }
    void Note(const std::string& what)
    {
        recent.push_back(what);
        if (recent.size() > 25)
            recent.pop_front();
    }

    // --- the user's answers ------------------------------------------------
    Answer Ask(QWidget*, const QString& text, const QString& title, Icon, Buttons buttons) override
    {
        Note("  message: " + title.toStdString());
        shown.emplace_back(title, text);
        switch (buttons) {
        case Buttons::Ok: return Answer::Ok;
        case Buttons::YesNo: {
            const Answer a = Chance(50) ? Answer::Yes : Answer::No;
            // Add Levels asks level by level; a level answered No is not added.
            static const QRegularExpression again("^Level (\\d+) is already in this patch\\. Add it again\\?$");
            if (const QRegularExpressionMatch m = again.match(text); m.hasMatch() && a == Answer::No)
                declinedLevels.insert(m.captured(1).toInt());
            return a;
        }
        case Buttons::YesNoCancel: break;
        // Only a start after a crash offers recovery copies: take the work back.
        case Buttons::YesNoDiscard: return Answer::Yes;
        case Buttons::NoDiscard: return Answer::No;
        }
        const Answer answers[] = {Answer::Yes, Answer::No, Answer::Cancel};
        return answers[Pick(3)];
    }
    // Levels asked for are among 0 to 4, the levels the other checks watch.
    std::optional<int> AskNumber(QWidget*, const NumberRequest& r) override
    {
        Note("  asked for a number: " + r.title.toStdString());
        if (Chance(15))
            return std::nullopt;
        return std::clamp(Pick(5), r.minimum, r.maximum);
    }
    std::optional<QString> ChooseFile(QWidget*, const FileRequest& r) override
    {
        Note("  file dialog: " + r.title.toStdString());
        const std::optional<QString> path = Choose(r);
        chosen[r.title] = path.value_or(QString());
        return path;
    }
    std::optional<QString> Choose(const FileRequest& r)
    {
        if (Chance(15))
            return std::nullopt;
        if (r.title == "Open patch…") {
            const QString candidates[] = {"s0.orl", "s1.orl", "s2.orl", "garbage.orl", "missing.orl"};
            return Path(candidates[Pick(5)]);
        }
        if (r.title == "Save patch as…")
            return Path(QStringLiteral("s%1.orl").arg(Pick(3)));
        if (r.title == "Patch ROM…")
            return Path(Chance(80) ? "game.vb" : "short.vb");
        if (r.title == "Import IPS…")
            return Path(Chance(70) ? "in.ips" : "e.ips");
        if (r.title == "Add levels from ROM…") {
            const QString roms[] = {"levels.vb", "levels.vb", "levels.vb", "game.vb", "short.vb"};
            return Path(roms[Pick(5)]);
        }
        if (r.title == "Choose the clean ROM…")
            return Path(Chance(85) ? "clean.vb" : "short.vb");
        if (r.title == "Save patched copy as…") {
            // Now and then the ROM itself or the open patch: both refused.
            if (Chance(10))
                return Path("clean.vb");
            if (Chance(10) && !TheDoc().FileName.isEmpty())
                return Chance(50) ? TheDoc().FileName
                                  : QFileInfo(TheDoc().FileName).dir().filePath("emu/../"
                                                                              + QFileInfo(TheDoc().FileName).fileName());
            return Path(Chance(90) ? "copy.vb" : "no folder/copy.vb");
        }
        if (r.title == "Export IPS/BPS…") {
            // Now and then the ROM itself or the open patch, under another
            // spelling: both refused.
            if (Chance(5))
                return Path("emu/../clean.vb");
            if (Chance(5) && !TheDoc().FileName.isEmpty())
                return QFileInfo(TheDoc().FileName).dir().filePath("emu/../" + QFileInfo(TheDoc().FileName).fileName());
            const QString names[] = {"out.ips", "out.bps", "OUT.BPS", "no folder/out.ips"};
            return Path(names[Pick(4)]);
        }
        if (r.title == "Save layout as PNG…")
            return Path(Chance(90) ? "level.png" : "no folder/level.png");
        return Path("e.ips");
    }

    void SetUp() override
    {
        test::ResetDocument();
        SetPlatform(this);
        extDialog().FileName.clear();
        ASSERT_TRUE(dir.isValid());
        QByteArray rom(0x100000, '\0');
        rom.replace(0xFFDF9, 6, "2KWQTE");
        WriteFile(Path("game.vb"), rom);
        WriteFile(Path("short.vb"), QByteArray(1000, '\0'));
        WriteFile(Path("garbage.orl"), QByteArray("ORL\0\0\0\x05\x01", 8));
        WriteFile(Path("in.ips"), QByteArray("PATCH\x01\x02\x03\x00\x02\xAA\xBB" "EOF", 16));
        clean = romtest::Rom();
        romtest::WriteFile(Path("clean.vb"), clean);
        levels = romtest::GameRom();
        romtest::WriteFile(Path("levels.vb"), levels);
        WriteStandInEmulator(Path("emu"));
        hadEmulator = qEnvironmentVariableIsSet("KORVANE_EMULATOR");
        savedEmulator = qgetenv("KORVANE_EMULATOR");
        qputenv("KORVANE_EMULATOR", Path("emu/emu.sh").toUtf8());
        StartProgram();
    }
    void TearDown() override
    {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPlatform(nullptr);
        if (hadEmulator)
            qputenv("KORVANE_EMULATOR", savedEmulator);
        else
            qunsetenv("KORVANE_EMULATOR");
    }

    void StartProgram()
    {
        main = std::make_unique<MainWindow>();
        main->show();
        main->Start("");
    }

    QWidget* Editor() { return ActiveEditor(); }

    // --- actions -----------------------------------------------------------
    void Step()
    {
        using Action = std::pair<const char*, std::function<void()>>;
        static const int weights[] = {6, 3, 4, 2, 3, 2, 6, 3, 5, 1, 1, 30, 8, 6, 4, 4, 3,
                                      6, 4, 5, 3, 1, 1, 1, 1, 2, 8, 1, 6};
        const Action actions[] = {
            {"add", [&] { AddResource(); }},
            {"remove", [&] { SelectRandomRow(); main->RemoveResource(); }},
            {"edit", [&] { EditRandomRow(); }},
            {"new", [&] { main->NewPatch(); }},
            {"save", [&] { SaveAndReopen(false); }},
            {"save as", [&] { SaveAndReopen(true); }},
            {"open", [&] { main->OpenPatch(); }},
            {"description", [&] { EditDescription(); }},
            {"patch rom", [&] { main->PatchRom(); }},
            {"about", [&] { About(); }},
            {"exit", [&] { Exit(); }},
            {"editor control", [&] { UseEditorControl(); }},
            {"paint", [&] { Paint(); }},
            {"editor keys", [&] { EditorKeys(); }},
            {"list keys", [&] { ListKeys(); }},
            {"switch window", [&] { SwitchWindow(); }},
            {"readme", [&] { main->ShowReadme(); }},
            {"undo", [&] { UndoOrRedo(true); }},
            {"redo", [&] { UndoOrRedo(false); }},
            {"undo keys", [&] { UndoKeys(); }},
            {"add levels", [&] { AddLevels(); }},
            {"patch a copy", [&] { PatchACopy(); }},
            {"export", [&] { Export(); }},
            {"test-play", [&] { TestPlay(); }},
            {"save png", [&] { SavePng(); }},
            {"drop", [&] { Drop(); }},
            {"level window", [&] { UseLevelWindow(); }},
            {"crash", [&] { CrashAndRecover(); }},
            {"levels panel", [&] { UseLevelsPanel(); }},
        };
        static_assert(std::size(weights) == std::size(actions));
        std::discrete_distribution<int> which(std::begin(weights), std::end(weights));
        const Action& a = actions[which(rng)];
        Note(a.first);
        if (ActiveEditor())
            ++withEditor;
        shown.clear();
        chosen.clear();
        a.second();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QAction* Action(const char* name)
    {
        auto* action = main->findChild<QAction*>(name);
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    // The titles of the messages this action showed.
    QStringList Titles() const
    {
        QStringList out;
        for (const auto& m : shown)
            out << m.first;
        return out;
    }
    // The same, but for the editor's commit step's own warnings, which come
    // before any command.
    QStringList Refusals() const
    {
        QStringList out = Titles();
        out.removeAll("Invalid index");
        out.removeAll("Invalid value");
        return out;
    }
    bool Said(const QString& text) const
    {
        return std::any_of(shown.begin(), shown.end(), [&](const auto& m) { return m.second == text; });
    }
    // The clean ROM with the open patch applied, as every command of the
    // loop should write it.
    std::optional<Bytes> Patched()
    {
        Bytes image = clean;
        if (!PatchImage(TheDoc().Patch(), image).ok())
            return std::nullopt;
        return image;
    }

    void SelectRandomRow()
    {
        const int rows = main->lstResources->count();
        main->SelectRow(rows == 0 || Chance(10) ? -1 : Pick(rows));
    }
    void EditRandomRow()
    {
        SelectRandomRow();
        switch (Pick(3)) {
        case 0: main->EditResource(); break;
        case 1: main->EditResource(); break;
        default: QTest::keyClick(main->lstResources, Qt::Key_Return); break;
        }
    }

    void AddResource()
    {
        main->AddResource();
        auto* dlg = qobject_cast<AddResourceDialog*>(main->OpenDialog());
        if (!dlg)
            return;
        dlg->optKind[Pick(7)]->click();
        if (Chance(15))
            CommandKeyInDialog(dlg);
        switch (Pick(4)) {
        case 0: dlg->cmdCancel->click(); break;
        case 1: QTest::keyClick(dlg, Qt::Key_Escape); break;
        default: dlg->cmdOK->click(); break;
        }
    }

    // A command's key pressed while a dialog is up does nothing behind it.
    void CommandKeyInDialog(QWidget* dlg)
    {
        const QKeySequence keys[] = {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y),
                                     QKeySequence(Qt::Key_F5),            QKeySequence(Qt::CTRL | Qt::Key_N),
                                     QKeySequence(Qt::CTRL | Qt::Key_S),  QKeySequence(Qt::Key_Delete)};
        const QKeySequence key = keys[Pick(6)];
        Note("  " + key.toString().toStdString() + " in the dialog");
        const QByteArray bytes = Serialized(TheDoc().Patch());
        const QString path = TheDoc().FileName;
        QApplication::setActiveWindow(dlg);
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : dlg, key);
        ASSERT_EQ(main->OpenDialog(), dlg);
        ASSERT_EQ(Serialized(TheDoc().Patch()), bytes) << "a key in the dialog changed the patch";
        ASSERT_EQ(TheDoc().FileName, path);
    }

    void EditDescription()
    {
        main->EditDescription();
        auto* dlg = qobject_cast<DescriptionDialog*>(main->OpenDialog());
        ASSERT_NE(dlg, nullptr);
        static const char* const pieces[] = {"level pack ", "caf\xC3\xA9", "\n", "\xC2\xA0", "x", "\xE2\x82\xAC"};
        for (int i = Pick(6); i > 0; --i) {
            QTextCursor c = dlg->txtDescription->textCursor();
            c.setPosition(Pick(static_cast<int>(dlg->txtDescription->toPlainText().size()) + 1));
            dlg->txtDescription->setTextCursor(c);
            if (Chance(30)) {
                QApplication::clipboard()->setText(QString::fromUtf8(pieces[Pick(6)]));
                QTest::keyClick(dlg->txtDescription, Qt::Key_V, Qt::ControlModifier);
            } else {
                TypeText(dlg->txtDescription, QString::fromUtf8(pieces[Pick(6)]));
            }
        }
        switch (Pick(3)) {
        case 0: dlg->cmdCancel->click(); break;
        case 1: QTest::keyClick(dlg, Qt::Key_Escape); break;
        default: dlg->cmdOK->click(); break;
        }
    }

    void About()
    {
        main->ShowAbout();
        if (QWidget* dlg = main->OpenDialog())
            QTest::keyClick(dlg, Chance(50) ? Qt::Key_Escape : Qt::Key_Return);
    }

    void Exit()
    {
        const QString playFolder = PlayCommands::Of(main.get())->TestPlayFolder();
        if (main->close()) {
            Note("  program ended; started again");
            main.reset();
            ASSERT_TRUE(playFolder.isEmpty() || !QFileInfo::exists(playFolder)) << "the test-play copies were left";
            StartProgram();
        }
    }

    // A kill, as far as one process can play it: the recovery copy is
    // written (as the timer would have), the window goes without a question
    // or a save, its copy is handed to a pid that no longer runs, and a new
    // start offers it back. The copy holds the document byte for byte, and
    // taking it back gives the document, modified, again.
    void CrashAndRecover()
    {
        main->Recovery().WriteNow();
        const bool modified = TheDoc().IsModified();
        const QByteArray document = Serialized(TheDoc().Patch());
        const QString copy = main->Recovery().Writer().CopyPath();
        const QString info = main->Recovery().Writer().InfoPath();
        ASSERT_EQ(QFileInfo::exists(copy), modified) << "a copy exactly while there are unsaved changes";
        if (modified) {
            ASSERT_EQ(ReadAll(copy), document) << "the recovery copy differs from the document";
        }
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++crashes;
        if (modified) {
            QFile f(info);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            f.close();
            o["pid"] = QStringLiteral("999999999");
            const QString stem = QFileInfo(copy).absolutePath() + "/999999999-1-" + QString::number(crashes, 16).rightJustified(8, u'0');
            WriteFile(stem + ".json", QJsonDocument(o).toJson());
            ASSERT_TRUE(QFile::rename(copy, stem + ".orl"));
            ASSERT_TRUE(QFile::remove(info));
        }
        StartProgram();
        main->OfferRecovery();
        if (!modified) {
            ASSERT_TRUE(shown.empty()) << "nothing to offer";
            return;
        }
        ASSERT_EQ(Titles(), QStringList{"Recover unsaved work"});
        ASSERT_EQ(Serialized(TheDoc().Patch()), document) << "the recovered patch differs from the document";
        ASSERT_TRUE(TheDoc().IsModified());
        ++recoveries;
    }

    // A save that happened wrote the document; opening the file again gives
    // the same document back.
    void SaveAndReopen(bool as)
    {
        const bool saved = as ? main->SaveAs() : main->Save();
        if (!saved)
            return;
        ++saves;
        const QString path = TheDoc().FileName;
        const QByteArray written = ReadAll(path);
        ASSERT_EQ(written, Serialized(TheDoc().Patch())) << "the file differs from the document";
        ASSERT_FALSE(TheDoc().IsModified());
        if (Chance(50))
            return;
        ++reopens;
        main->LoadPatch(path);
        ASSERT_EQ(Serialized(TheDoc().Patch()), written) << "the reopened document differs from the file";
        ASSERT_EQ(TheDoc().FileName, path);
        ASSERT_FALSE(TheDoc().IsModified());
    }

    void UseEditorControl()
    {
        QWidget* editor = Editor();
        if (!editor)
            return EditRandomRow();
        if (!editor->isEnabled())
            return;
        QList<QWidget*> controls;
        for (QWidget* w : editor->findChildren<QWidget*>())
            if (w->isEnabled() && w->isVisibleTo(editor)
                && (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QListWidget*>(w)))
                controls << w;
        if (controls.isEmpty())
            return;
        QWidget* w = controls[Pick(static_cast<int>(controls.size()))];
        Note("  " + w->objectName().toStdString());
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            static const char* const texts[] = {"", "0", "7", "45", "46", "-1", "99", "fe", "12", "x", " 3", "2.5"};
            box->setFocus();
            if (Chance(60))
                box->selectAll();
            TypeText(box, QString::fromLatin1(texts[Pick(12)]));
            if (Chance(20))
                QTest::keyClick(box, Chance(50) ? Qt::Key_Backspace : Qt::Key_Delete);
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            list->setCurrentRow(list->count() == 0 ? -1 : Pick(list->count()));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->click();
        }
    }

    // A whole-level window of level 0, 1 or 2, opened when none is, then one
    // stroke, key, zoom or close on it.
    void UseLevelWindow()
    {
        LevelWindow* w = nullptr;
        for (int level = 0; level < 3 && !w; ++level)
            w = FindLevelWindow(level);
        if (!w || Chance(10)) {
            w = OpenLevelWindow(TheDoc(), Pick(3), main.get());
            ++levelWindowsOpened;
        }
        LevelCanvas* canvas = w->Canvas();
        if (Chance(30)) {
            UseWorkspace(w);
            return;
        }
        switch (Pick(7)) {
        case 0:
        case 1: {
            const Qt::MouseButton b = Chance(70) ? Qt::LeftButton : Qt::RightButton;
            const int side = canvas->width();
            auto spot = [&] { return QPoint(Pick(side + 16) - 8, Pick(side + 16) - 8); };
            QTest::mousePress(canvas, b, {}, spot());
            for (int i = Pick(6); i > 0; --i) {
                const QPoint p = spot();
                QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, b, Qt::NoModifier);
                QApplication::sendEvent(canvas, &move);
            }
            QTest::mouseRelease(canvas, b, {}, spot());
            ++levelStrokes;
            break;
        }
        case 2: {
            static const Qt::Key keys[] = {Qt::Key_1,     Qt::Key_2,      Qt::Key_3,  Qt::Key_4,      Qt::Key_5,
                                           Qt::Key_P,     Qt::Key_A,      Qt::Key_O,  Qt::Key_L,      Qt::Key_R,
                                           Qt::Key_F,     Qt::Key_S,      Qt::Key_H,  Qt::Key_V,      Qt::Key_Delete,
                                           Qt::Key_Escape, Qt::Key_Left,  Qt::Key_Right, Qt::Key_Up,  Qt::Key_Down,
                                           Qt::Key_Space};
            QTest::keyClick(canvas, keys[Pick(static_cast<int>(std::size(keys)))]);
            break;
        }
        case 3:
            // Up to 200 %, so that the check after every step stays cheap.
            canvas->SetZoom(std::array{50, 100, 200}[static_cast<std::size_t>(Pick(3))]);
            break;
        case 4:
            QApplication::setActiveWindow(w);
            QTest::keyClick(canvas, Chance(50) ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
            break;
        case 5:
            if (Chance(30))
                w->close();
            break;
        case 6: {
            // The cell clipboard: what another program may have left there,
            // then a copy, cut, paste or select-all, the pointer wandering.
            static const char* const foreign[] = {"korvane-cells 2 2\n01 02\n03 04\n", "korvane-cells 24 1\n",
                                                  "korvane-cells 3 1\r\n05 0a ff", "text from elsewhere", ""};
            if (Chance(15))
                QApplication::clipboard()->setText(QString::fromLatin1(foreign[Pick(5)]));
            static const Qt::Key keys[] = {Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_V, Qt::Key_A};
            QTest::keyClick(canvas, keys[Pick(5)], Qt::ControlModifier);
            for (int i = Pick(4); i > 0; --i) {
                const QPoint p(Pick(canvas->width()), Pick(canvas->height()));
                QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(canvas, &move);
            }
            ++cellClipboard;
            break;
        }
        }
    }

    // The workspace's own ways in: its menus and toolbar, the history
    // panel, keyboard drawing, the cell menu's commands, resizes and fit,
    // another level shown in place.
    void UseWorkspace(LevelWindow* w)
    {
        LevelCanvas* canvas = w->Canvas();
        switch (Pick(6)) {
        case 0: {
            // A local entry of the Edit, View or Level menus (not Save Level
            // as PNG: it asks for a file).
            static const char* const names[] = {"lvlEditCut",   "lvlEditCopy",    "lvlEditPaste", "lvlEditDelete",
                                                "lvlEditSelectAll", "lvlEditFlipH", "lvlEditFlipV", "lvlViewZoomIn",
                                                "lvlViewZoomOut", "lvlViewFit",   "lvlViewActual", "lvlViewGrid",
                                                "lvlViewLamps", "lvlViewProblems", "lvlCellStart", "lvlCellAddMonster",
                                                "lvlCellRemoveMonster"};
            if (QAction* a = w->findChild<QAction*>(names[Pick(static_cast<int>(std::size(names)))]))
                a->trigger();
            ++workspaceMenus;
            break;
        }
        case 1: {
            const QList<QAction*> tools = w->ToolBar()->actions();
            if (QAction* a = tools.value(Pick(static_cast<int>(tools.size())));
                a && !a->isSeparator())
                a->trigger();
            ++workspaceToolbar;
            break;
        }
        case 2: {
            auto* dock = w->findChild<QDockWidget*>("historyDock");
            dock->show();
            auto* list = dock->findChild<QListWidget*>("lstHistory");
            if (list->count() > 0) {
                const int row = Pick(list->count());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
                ASSERT_EQ(static_cast<int>(TheDoc().History().AppliedCount()), row);
            }
            ++historyClicks;
            break;
        }
        case 3: {
            // Anchor, extend with the arrows, then finish or cancel.
            static const Qt::Key shapes[] = {Qt::Key_L, Qt::Key_R, Qt::Key_S};
            QTest::keyClick(canvas, shapes[Pick(3)]);
            QTest::keyClick(canvas, Qt::Key_Space);
            static const Qt::Key arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
            for (int i = Pick(6); i > 0; --i)
                QTest::keyClick(canvas, arrows[Pick(4)], Chance(20) ? Qt::ShiftModifier : Qt::NoModifier);
            QTest::keyClick(canvas, Chance(75) ? Qt::Key_Space : Qt::Key_Escape);
            ++keyboardDrawings;
            break;
        }
        case 4:
            w->resize(300 + Pick(1400), 250 + Pick(800));
            QApplication::processEvents();
            ++workspaceResizes;
            break;
        case 5:
            w->ShowLevel(Pick(3));
            ++levelsShown;
            break;
        }
    }

    // --- the levels panel ---------------------------------------------------
    // A Level window of level 0 to 4, then navigation, a click on a
    // thumbnail, a drag onto another, a level operation or a tick of the
    // panel: the levels stay among 0 to 4, which the other checks watch.
    void UseLevelsPanel()
    {
        LevelWindow* w = nullptr;
        for (int level = 0; level < 5 && !w; ++level)
            w = FindLevelWindow(level);
        if (!w) {
            w = OpenLevelWindow(TheDoc(), Pick(3), main.get());
            ++levelWindowsOpened;
        }
        auto* panel = w->findChild<LevelsPanel*>();
        ASSERT_NE(panel, nullptr);
        const int a = Pick(5), b = Pick(5);
        const auto thumbnail = [panel](int level) {
            QListWidgetItem* item = panel->List()->item(level);
            return panel->List()->visualItemRect(item).center();
        };
        switch (Pick(10)) {
        case 0:
            if (Chance(30))
                w->findChild<QAction*>("actGoToLevel")->trigger();
            else
                w->findChild<QAction*>(w->Level() < 4 ? "actNextLevel" : "actPreviousLevel")->trigger();
            break;
        case 1:
            QApplication::setActiveWindow(w);
            QTest::keyClick(w->Canvas(), w->Level() > 0 ? Qt::Key_PageUp : Qt::Key_PageDown, Qt::ControlModifier);
            break;
        case 2:
            if (!panel->List()->item(a)->isHidden())
                QTest::mouseClick(panel->List()->viewport(), Qt::LeftButton, {}, thumbnail(a));
            break;
        case 3:
            if (!panel->List()->item(a)->isHidden() && !panel->List()->item(b)->isHidden()) {
                // A drag onto another thumbnail: a move, or with Ctrl a swap.
                const Qt::KeyboardModifiers mods = Chance(50) ? Qt::ControlModifier : Qt::NoModifier;
                QTest::mousePress(panel->List()->viewport(), Qt::LeftButton, mods, thumbnail(a));
                QTest::mouseRelease(panel->List()->viewport(), Qt::LeftButton, mods, thumbnail(b));
            }
            break;
        case 4: panel->CopyTo(a, b); break;
        case 5: panel->Swap(a, b); break;
        case 6: panel->Move({a}, b); break;
        case 7: panel->Revert(a); break;
        case 8: panel->Take(a); break;
        case 9:
            if (Chance(50))
                panel->PatchLevelsOnly()->toggle();
            else
                panel->CompareAction()->toggle();
            break;
        }
        ++levelsPanelSteps;
    }

    // Every thumbnail of every open levels panel shows what the document
    // holds, and its window's title the level it shows. Every row's data and
    // text are checked each time; the pixels of the levels whose data changed
    // since the last check, of all of them when the game's image or a
    // comparison changed, of a rotating three, and of all every 40th round:
    // drawing all 46 after every action was most of the soak's time.
    void CheckLevelsPanels()
    {
        const RomOfRun& rom = RomOfRun::Instance();
        const std::span<const std::uint8_t> image =
            rom.Has() ? std::span<const std::uint8_t>(rom.Image()) : std::span<const std::uint8_t>();
        bool all = ++panelRounds % 40 == 0;
        if (!std::ranges::equal(image, gameImage)) {
            gameImage.assign(image.begin(), image.end());
            gameLevels = ReadGameLevels(image);
            all = true;
        }
        std::vector<LevelWindow*> windows;
        std::vector<bool> comparing;
        for (int level = 0; level < LevelCount; ++level)
            if (LevelWindow* w = FindLevelWindow(level)) {
                auto* panel = w->findChild<LevelsPanel*>();
                ASSERT_NE(panel, nullptr);
                windows.push_back(w);
                comparing.push_back(panel->CompareAction()->isChecked());
            }
        all = all || comparing != checkedComparing;
        checkedComparing = comparing;
        const Patch& p = TheDoc().Patch();
        std::vector<int> drawn;
        for (int level = 0; level < LevelCount; ++level) {
            LevelData now = LevelOver(p, FindLevelResources(p, level), gameLevels[static_cast<std::size_t>(level)]).data;
            if (all || now != checkedLevels[static_cast<std::size_t>(level)] || level % 15 == panelRounds % 15)
                drawn.push_back(level);
            checkedLevels[static_cast<std::size_t>(level)] = std::move(now);
        }
        for (LevelWindow* w : windows) {
            auto* panel = w->findChild<LevelsPanel*>();
            ASSERT_EQ(panel->Mismatch(gameLevels, drawn).toStdString(), "")
                << "the levels panel of the window of level " << w->Level();
            ASSERT_TRUE(w->windowTitle().startsWith(QStringLiteral("Level %1 ").arg(w->Level())))
                << w->windowTitle().toStdString();
            ++panelChecks;
        }
    }

    // Every open Level window shows what the document holds.
    void CheckLevelWindows()
    {
        for (int level = 0; level < 3; ++level) {
            LevelWindow* w = FindLevelWindow(level);
            // A keyboard drag's preview is drawn over the picture.
            if (!w || !w->isVisible() || w->Canvas()->KeyDrawing())
                continue;
            LevelCanvas* canvas = w->Canvas();
            const Patch& p = TheDoc().Patch();
            const LevelResources found = FindLevelResources(p, level);
            CellGrid cells;
            cells.fill(WallCell);
            if (found[LevelLayout])
                cells = ReadLayout(p.Res(found[LevelLayout]));
            LevelMarks marks = MarksForLevel(p, level);
            // With the game's image of this run, what the patch lacks is the game's.
            if (RomOfRun::Instance().Has()) {
                const PlayedLevel played = LevelAsPlayed(p, level, RomOfRun::Instance().Image());
                const std::vector<std::uint8_t> fromGame = PlayedCells(played.data);
                std::copy(fromGame.begin(), fromGame.end(), cells.begin());
                marks = MarksForData(played.data);
            }
            const QImage expected = AsQImage(RenderLayout(cells, marks,
                                                          {1, canvas->ShowGrid(), canvas->ShowLamps(),
                                                           canvas->CellPixels()}))
                                        .copy();
            QImage onScreen = canvas->Shown();
            // The outlines name the cells of the level check's findings while
            // "Show problems" is ticked.
            std::vector<CellPos> problems;
            const bool outlined = w->findChild<QCheckBox*>("showProblems")->isChecked();
            for (const LevelFinding& f : CheckOpenPatch(p))
                if (outlined && f.level == level && f.hasCell && f.x < LayoutSide && f.y < LayoutSide
                    && std::find(problems.begin(), problems.end(), CellPos{f.x, f.y}) == problems.end())
                    problems.push_back(CellPos{f.x, f.y});
            ASSERT_EQ(canvas->ProblemCells(), problems) << "Level " << level;
            // The cell cursor, the outlines, the selection's frame and the
            // block being pasted are the only things drawn over the picture.
            if (onScreen != expected) {
                QPainter painter(&onScreen);
                const auto cover = [&](QRect r) { painter.drawImage(r, expected, r); };
                for (const CellPos& c : problems)
                    cover(canvas->CellBounds(c));
                // The comparison's marks, where it is on.
                auto* panel = w->findChild<LevelsPanel*>();
                if (panel && panel->CompareAction()->isChecked() && RomOfRun::Instance().Has()) {
                    const auto& image = RomOfRun::Instance().Image();
                    const PlayedLevel played = LevelAsPlayed(p, level, image);
                    const LevelDifferences d = CompareWithGame(played.data, level, image);
                    const auto coverAt = [&](int x, int y) {
                        if (x >= 0 && x < LayoutSide && y >= 0 && y < LayoutSide)
                            cover(canvas->CellBounds({x, y}));
                    };
                    for (int i : d.cells)
                        coverAt(i % LayoutSide, i / LayoutSide);
                    const LevelMarks shownMarks = MarksForData(played.data);
                    if (d.start && shownMarks.start)
                        coverAt(shownMarks.start->x, shownMarks.start->y);
                    if (d.monsters)
                        for (const MonsterMark& m : shownMarks.monsters)
                            coverAt(m.x, m.y);
                }
                if (canvas->Cursor())
                    cover(canvas->CellBounds(*canvas->Cursor()));
                if (auto* select = dynamic_cast<SelectTool*>(canvas->CurrentTool())) {
                    for (const auto area : {select->Selection(), select->PasteArea()})
                        if (area)
                            cover(canvas->CellBounds({area->Left, area->Top})
                                      .united(canvas->CellBounds({area->Right, area->Bottom})));
                }
            }
            ASSERT_TRUE(onScreen == expected) << "Level " << level << " at " << canvas->Zoom() << " %";
            ++levelChecks;
        }
    }

    void Paint()
    {
        QWidget* editor = Editor();
        QWidget* pic = editor ? editor->findChild<QWidget*>("picLayout") : nullptr;
        if (!pic || !editor->isEnabled())
            return UseEditorControl();
        const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        const Qt::MouseButton b = buttons[Pick(3)];
        auto spot = [&] { return QPoint(Pick(400) - 8, Pick(400) - 8); };
        QTest::mousePress(pic, b, {}, spot());
        for (int i = Pick(6); i > 0; --i)
            QTest::mouseMove(pic, spot());
        QTest::mouseRelease(pic, b, {}, spot());
    }

    // Keys in the active editor: access keys, the document commands' keys.
    void EditorKeys()
    {
        QWidget* editor = Editor();
        if (!editor)
            return;
        QApplication::setActiveWindow(editor);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : editor;
        if (Chance(70)) {
            static const char letters[] = "IWDXMELGRUNPAFSYHCBTO";
            QTest::keyClick(target, static_cast<char>(letters[Pick(static_cast<int>(sizeof letters) - 1)] + ('a' - 'A')),
                            Qt::AltModifier);
            if (Chance(30))
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : editor, Qt::Key_Return);
        } else {
            const QKeySequence keys[] = {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_F1),
                                         QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::Key_Tab)};
            QTest::keySequence(target, keys[Pick(4)]);
        }
        QTest::qWait(0);
    }

    void ListKeys()
    {
        QApplication::setActiveWindow(main.get());
        main->lstResources->setFocus();
        const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Delete, Qt::Key_Home};
        QTest::keyClick(main->lstResources, keys[Pick(5)]);
    }

    void SwitchWindow()
    {
        QWidget* windows[] = {main.get(), Editor(), nullptr};
        QApplication::setActiveWindow(windows[Pick(3)]);
    }

    // --- undo and redo ---------------------------------------------------------
    // The open editor and its resource as they stand, to tell afterwards
    // whether an undo or redo changed what the editor shows.
    struct EditorState {
        QPointer<QWidget> editor;
        Resource resource;
    };
    EditorState EditorNow()
    {
        EditorState s;
        if (ActiveEditor() && TheDoc().CurrentResource >= 1 && TheDoc().CurrentResource <= TheDoc().Patch().ResourceCount()) {
            s.editor = ActiveEditor();
            s.resource = TheDoc().Patch().Res(TheDoc().CurrentResource);
        }
        return s;
    }

    // The open editor is the one for its resource's kind and shows what
    // filling it again would show. Its boxes are compared only when its
    // resource changed since `before`: until then they may hold a committed
    // value as it was typed ("07", "12x").
    void CheckEditorShowsItsResource(const EditorState& before, bool boxesKnown = true)
    {
        ResourceEditor* editor = ActiveEditor();
        if (!editor || HasFailure())
            return;
        ++editorChecks;
        ASSERT_GE(TheDoc().CurrentResource, 1);
        ASSERT_LE(TheDoc().CurrentResource, TheDoc().Patch().ResourceCount());
        const Resource& r = TheDoc().Patch().Res(TheDoc().CurrentResource);
        {
            std::unique_ptr<ResourceEditor> fresh(CreateResourceEditor(r.Kind, TheDoc()));
            ASSERT_NE(fresh, nullptr);
            ASSERT_STREQ(editor->metaObject()->className(), fresh->metaObject()->className())
                << "the editor is not the one for resource " << TheDoc().CurrentResource;
        }
        const bool boxes = boxesKnown && !(before.editor == editor && before.resource == r);
        const QByteArray bytes = Serialized(TheDoc().Patch());
        const bool modified = TheDoc().IsModified();
        const std::size_t steps = TheDoc().History().StepCount();
        const bool open = TheDoc().History().IsOpen();
        const std::string shownNow = Shown(editor, boxes);
        editor->Refill();
        ASSERT_EQ(Shown(editor, boxes), shownNow) << "the editor does not show resource " << TheDoc().CurrentResource;
        ASSERT_EQ(Serialized(TheDoc().Patch()), bytes) << "filling the editor again changed the patch";
        ASSERT_EQ(TheDoc().History().StepCount(), steps);
        ASSERT_EQ(TheDoc().History().IsOpen(), open);
        // Filling runs the change handlers, which mark the patch.
        if (!modified)
            TheDoc().History().ClearChangedMark();
    }

    // Edit ▸ Undo or Redo: from the menu as the user opens it, or the command.
    void UndoOrRedo(bool undo)
    {
        CommitResourceEditor();
        const EditorState before = EditorNow();
        QAction* action = Action(undo ? "mnuEditUndo" : "mnuEditRedo");
        ASSERT_NE(action, nullptr);
        if (Chance(50)) {
            auto* menu = main->findChild<QMenu*>("mnuEdit");
            ASSERT_NE(menu, nullptr);
            QMetaObject::invokeMethod(menu, "aboutToShow");
            const bool can = undo ? TheDoc().History().CanUndo() : TheDoc().History().CanRedo();
            ASSERT_EQ(action->isEnabled(), can) << action->text().toStdString();
            if (action->isEnabled())
                action->trigger();
        } else if (undo) {
            main->Undo();
        } else {
            main->Redo();
        }
        ++(undo ? undos : redos);
        CheckEditorShowsItsResource(before);
    }

    // Ctrl+Z, Ctrl+Y or Ctrl+Shift+Z in the main window's list, or in an
    // editor's box just typed into.
    void UndoKeys()
    {
        const QKeySequence keys[] = {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
        const QKeySequence key = keys[Pick(3)];
        Note("  " + key.toString().toStdString());
        QWidget* editor = Editor();
        if (editor && editor->isEnabled() && Chance(60)) {
            const EditorState before = EditorNow();
            QApplication::setActiveWindow(editor);
            QList<QLineEdit*> boxes;
            for (QLineEdit* box : editor->findChildren<QLineEdit*>())
                if (box->isEnabled() && box->isVisibleTo(editor))
                    boxes << box;
            QWidget* target = editor;
            if (!boxes.isEmpty()) {
                QLineEdit* box = boxes[Pick(static_cast<int>(boxes.size()))];
                Note("  typed into " + box->objectName().toStdString());
                static const char* const texts[] = {"3", "12", "45", "46", "x", "200", "0"};
                box->setFocus();
                if (Chance(60))
                    box->selectAll();
                TypeText(box, QString::fromLatin1(texts[Pick(7)]));
                target = box;
            }
            QTest::keySequence(target, key);
            // What was typed was committed by the key as it stood.
            CheckEditorShowsItsResource(before, false);
        } else {
            QApplication::setActiveWindow(main.get());
            CommitResourceEditor();
            const EditorState before = EditorNow();
            main->lstResources->setFocus();
            QTest::keySequence(main->lstResources, key);
            CheckEditorShowsItsResource(before);
        }
    }

    // The bytes of the state last saved or opened: the file, or an empty
    // patch for an untitled one.
    QByteArray SavedBytes() const
    {
        return TheDoc().FileName.isEmpty() ? Serialized(Patch()) : ReadAll(TheDoc().FileName);
    }

    // Undo (or redo) every step back to the saved state, compare, and come
    // back to where the user was.
    void CheckBackToSaved()
    {
        CommitResourceEditor();
        TheDoc().History().End();
        if (HasFailure())
            return;
        History& h = TheDoc().History();
        const QByteArray now = Serialized(TheDoc().Patch());
        const EditorState before = EditorNow();
        int undone = 0, redone = 0;
        while (!h.AtSavedState() && h.CanUndo()) {
            main->Undo();
            ++undone;
        }
        if (!h.AtSavedState()) {
            // The saved state lies ahead: the user had undone past it.
            for (; undone > 0; --undone)
                main->Redo();
            while (!h.AtSavedState() && h.CanRedo()) {
                main->Redo();
                ++redone;
            }
        }
        Note("  back to the saved state: " + std::to_string(undone) + " undone, " + std::to_string(redone) + " redone");
        const bool moved = undone + redone > 0;
        if (h.AtSavedState()) {
            ++backToSaved;
            ASSERT_EQ(Serialized(TheDoc().Patch()), SavedBytes()) << "at the saved state the patch differs from it";
            // Without an undo or redo, a click that stored what was there
            // already may have marked the patch, as every edit does.
            if (moved) {
                ASSERT_FALSE(TheDoc().IsModified()) << "undone to the saved state";
            }
            CheckInvariants();
            CheckEditorShowsItsResource(before);
        } else {
            // A step kept after undoing past the save drops the steps that led
            // to it, as does a full history its oldest: the patch then stays
            // marked whatever is undone.
            ++savedOutOfReach;
            ASSERT_TRUE(TheDoc().IsModified());
        }
        for (; undone > 0; --undone)
            main->Redo();
        for (; redone > 0; --redone)
            main->Undo();
        ASSERT_EQ(Serialized(TheDoc().Patch()), now) << "redone, the patch is not what it was";
        if (moved) {
            ASSERT_EQ(TheDoc().IsModified(), !h.AtSavedState());
        }
    }

    // --- levels from a ROM ----------------------------------------------------
    void AddLevels()
    {
        const int before = TheDoc().Patch().ResourceCount();
        if (Chance(50))
            Action("mnuResourceAddLevels")->trigger();
        else
            main->AddLevels();
        QPointer<AddLevelsDialog> dlg = qobject_cast<AddLevelsDialog*>(main->OpenDialog());
        if (!dlg) {
            ASSERT_EQ(TheDoc().Patch().ResourceCount(), before);
            return;
        }
        for (int i = Pick(5); i > 0; --i)
            dlg->lstLevels->item(Pick(LevelCount))->setSelected(true);
        for (QCheckBox* c : dlg->chkKind)
            if (Chance(20))
                c->setChecked(!c->isChecked());
        std::vector<int> chosenLevels;
        for (int row = 0; row < LevelCount; ++row)
            if (dlg->lstLevels->item(row)->isSelected())
                chosenLevels.push_back(row);
        std::vector<std::uint8_t> kinds;
        for (std::size_t k = 0; k < LevelKinds.size(); ++k)
            if (dlg->chkKind[k]->isChecked())
                kinds.push_back(LevelKinds[k]);
        if (Chance(15))
            CommandKeyInDialog(dlg);
        declinedLevels.clear();
        switch (Pick(6)) {
        case 0: dlg->cmdCancel->click(); break;
        case 1: QTest::keyClick(dlg, Qt::Key_Escape); break;
        default: dlg->cmdOK->click(); break;
        }
        // Refused (the limit, a level that does not read) or nothing chosen:
        // the user gives up.
        if (dlg && main->OpenDialog() == dlg)
            dlg->cmdCancel->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int added = TheDoc().Patch().ResourceCount() - before;
        if (added == 0)
            return;
        ++levelAdds;
        std::erase_if(chosenLevels, [&](int level) { return declinedLevels.count(level) > 0; });
        ASSERT_EQ(static_cast<std::size_t>(added), chosenLevels.size() * kinds.size());
        const Bytes image = romtest::ReadFile(chosen["Add levels from ROM…"]);
        int n = before;
        for (int level : chosenLevels)
            for (std::uint8_t kind : kinds) {
                Result<Resource> r = ReadLevelResource(image, level, kind);
                ASSERT_TRUE(r.ok());
                ASSERT_EQ(TheDoc().Patch().Res(++n), r.value()) << "level " << level << " kind " << int(kind);
            }
        ASSERT_EQ(main->SelectedRow(), n - 1);
        ASSERT_TRUE(TheDoc().IsModified());
    }

    // --- the play and share commands --------------------------------------------
    // The clean ROM is never written, nor the open patch's file.
    void CheckFilesKept(const QByteArray& patchFile)
    {
        ASSERT_EQ(romtest::ReadFile(Path("clean.vb")), clean) << "the clean ROM changed";
        if (!TheDoc().FileName.isEmpty()) {
            ASSERT_EQ(ReadAll(TheDoc().FileName), patchFile) << "the patch file changed";
        }
    }
    void Run(const char* entry, void (PlayCommands::*command)())
    {
        if (Chance(50))
            Action(entry)->trigger();
        else
            (PlayCommands::Of(main.get())->*command)();
    }

    void PatchACopy()
    {
        QFile::remove(Path("copy.vb"));
        const QByteArray patchFile = TheDoc().FileName.isEmpty() ? QByteArray() : ReadAll(TheDoc().FileName);
        Run("mnuFilePatchCopy", &PlayCommands::PatchCopy);
        ++copies;
        CheckFilesKept(patchFile);
        const QString out = chosen["Save patched copy as…"];
        if (Said("ROM patched successfully.")) {
            ASSERT_EQ(chosen["Choose the clean ROM…"], Path("clean.vb"));
            const std::optional<Bytes> expected = Patched();
            ASSERT_TRUE(expected.has_value());
            ASSERT_EQ(romtest::ReadFile(out), *expected) << "the copy";
        } else if (out == Path("copy.vb")) {
            ASSERT_FALSE(QFileInfo::exists(out)) << "a refused or failed copy left a file";
        }
    }

    void Export()
    {
        for (const char* name : {"out.ips", "out.bps", "OUT.BPS"})
            QFile::remove(Path(name));
        const QByteArray patchFile = TheDoc().FileName.isEmpty() ? QByteArray() : ReadAll(TheDoc().FileName);
        Run("mnuFileExport", &PlayCommands::ExportPatch);
        ++exports;
        CheckFilesKept(patchFile);
        const QString out = chosen["Export IPS/BPS…"];
        if (Said("IPS file written.")) {
            ASSERT_TRUE(out.endsWith(".ips"));
            ASSERT_EQ(romtest::ApplyIpsFile(clean, romtest::ReadFile(out)), Patched()) << "the exported IPS";
        } else if (Said("BPS file written.")) {
            ASSERT_TRUE(out.endsWith(".bps", Qt::CaseInsensitive));
            ASSERT_EQ(ReadAll(out).left(4), "BPS1");
        } else if (out.endsWith(".ips") || out.endsWith(".bps", Qt::CaseInsensitive)) {
            ASSERT_FALSE(QFileInfo::exists(out)) << "a refused export wrote a file";
        }
    }

    // The stand-in emulator's arguments once it has run, or nothing.
    QStringList EmulatorRun()
    {
        const QString args = Path("emu/args.txt");
        for (int waited = 0; waited < 10000 && !QFileInfo::exists(args); waited += 5)
            QTest::qWait(5);
        QFile f(args);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QStringList out = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        f.remove();
        return out;
    }

    void TestPlay()
    {
        QFile::remove(Path("emu/args.txt"));
        QFile::remove(Path("emu/image.vb"));
        const bool missing = Chance(10);
        if (missing)
            qputenv("KORVANE_EMULATOR", Path("emu/none.sh").toUtf8());
        QWidget* editor = Editor();
        if (Chance(15) && editor && editor->isEnabled()) {
            // F5 works from the editor too, after what was typed there.
            QApplication::setActiveWindow(editor);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : editor, Qt::Key_F5);
        } else if (Chance(30)) {
            QApplication::setActiveWindow(main.get());
            main->lstResources->setFocus();
            QTest::keyClick(main->lstResources, Qt::Key_F5);
        } else {
            Run("mnuFileTestPlay", &PlayCommands::TestPlay);
        }
        qputenv("KORVANE_EMULATOR", Path("emu/emu.sh").toUtf8());
        ++plays;
        ASSERT_EQ(romtest::ReadFile(Path("clean.vb")), clean) << "the clean ROM changed";
        if (missing) {
            ASSERT_EQ(Refusals(), QStringList{"Can't test-play"});
            return;
        }
        const auto asked = chosen.find("Choose the clean ROM…");
        if (!Refusals().isEmpty() || (asked != chosen.end() && asked->second.isEmpty()))
            return; // refused or cancelled
        // The patch as the command found it: while the emulator starts, a
        // change of the active window may run an editor's commit step.
        const std::optional<Bytes> expected = Patched();
        const QStringList args = EmulatorRun();
        ASSERT_EQ(args.size(), 1) << "the emulator did not run";
        ASSERT_TRUE(args[0].startsWith(PlayCommands::Of(main.get())->TestPlayFolder()));
        ASSERT_TRUE(expected.has_value());
        const Bytes given = romtest::ReadFile(Path("emu/image.vb"));
        ASSERT_EQ(given.size(), expected->size());
        const auto differ = std::mismatch(given.begin(), given.end(), expected->begin());
        ASSERT_TRUE(differ.first == given.end())
            << "the emulator's image differs at " << std::hex << (differ.first - given.begin());
    }

    void SavePng()
    {
        QFile::remove(Path("level.png"));
        QList<int> layouts;
        for (int n = 1; n <= TheDoc().Patch().ResourceCount(); ++n)
            if (TheDoc().Patch().Res(n).Kind == LevelLayout)
                layouts << n - 1;
        if (!layouts.isEmpty() && Chance(70))
            main->SelectRow(layouts[Pick(static_cast<int>(layouts.size()))]);
        else if (Chance(50))
            SelectRandomRow();
        Run("mnuResourceSavePng", &PlayCommands::SaveLayoutPng);
        const QString out = chosen["Save layout as PNG…"];
        if (out.isEmpty())
            return;
        if (Refusals().isEmpty()) {
            ++pictures;
            ASSERT_EQ(TheDoc().Patch().Res(main->SelectedRow() + 1).Kind, LevelLayout);
            ASSERT_EQ(QImage(out).size(), QSize(384, 384));
        } else {
            ASSERT_FALSE(QFileInfo::exists(out)) << "a failed save left a picture";
        }
    }

    // A file dropped on the main window: a patch file opens as Open opens
    // it; anything else is refused before it is let go.
    void Drop()
    {
        if (Chance(30)) {
            // On an IPS resource's editor, opened first when need be.
            QList<int> rows;
            for (int n = 1; n <= TheDoc().Patch().ResourceCount(); ++n)
                if (TheDoc().Patch().Res(n).Kind == IpsPatch)
                    rows << n - 1;
            if (!qobject_cast<IpsEditor*>(Editor()) && !rows.isEmpty()) {
                main->SelectRow(rows[Pick(static_cast<int>(rows.size()))]);
                main->EditResource();
            }
            if (auto* ips = qobject_cast<IpsEditor*>(Editor()))
                return DropOnIpsEditor(ips);
        }
        const QString names[] = {"s0.orl", "s1.orl", "s2.orl", "garbage.orl", "missing.orl", "in.ips", "clean.vb"};
        const QString path = Path(names[Pick(7)]);
        Note("  dropped " + QFileInfo(path).fileName().toStdString());
        const bool wanted = path.endsWith(".orl") && QFileInfo(path).isFile();
        const bool taken = DropFile(Chance(50) ? static_cast<QWidget*>(main->lstResources) : main.get(), path);
        ++drops;
        ASSERT_EQ(taken, wanted);
        if (taken && TheDoc().FileName == path && !TheDoc().IsModified() && Titles().isEmpty()) {
            ASSERT_EQ(Serialized(TheDoc().Patch()), ReadAll(path));
        }
    }

    // An IPS file dropped on the IPS editor is imported as Import does.
    void DropOnIpsEditor(IpsEditor* editor)
    {
        const QString names[] = {"in.ips", "e.ips", "s0.orl"};
        const QString path = Path(names[Pick(3)]);
        Note("  dropped " + QFileInfo(path).fileName().toStdString() + " on the IPS editor");
        const int n = TheDoc().CurrentResource;
        const bool wanted = path.endsWith(".ips") && QFileInfo(path).isFile() && editor->isEnabled();
        const bool taken = DropFile(Chance(50) ? static_cast<QWidget*>(editor->cmdImport) : editor, path);
        ++ipsDrops;
        ASSERT_EQ(taken, wanted);
        if (taken && path.endsWith("in.ips") && Refusals().isEmpty()) {
            // Everything between "PATCH" and the last three bytes, as Import takes it.
            ASSERT_EQ(TheDoc().Patch().Res(n).Length, ReadAll(path).size() - 8) << "the dropped IPS file's body";
        }
    }

    // What holds after every action.
    void CheckInvariants()
    {
        const Patch& p = TheDoc().Patch();
        ASSERT_EQ(main->lstResources->count(), p.ResourceCount());
        for (int n = 1; n <= p.ResourceCount(); ++n)
            ASSERT_EQ(main->lstResources->item(n - 1)->text().toStdString(), p.ResourceLabel(n)) << "row " << n;
        ASSERT_EQ(DialogUp(), nullptr);
        ASSERT_TRUE(main->isEnabled());
        CheckLevelWindows();
        CheckLevelsPanels();
        if (ActiveEditor()) {
            ASSERT_GE(TheDoc().CurrentResource, 1);
            ASSERT_LE(TheDoc().CurrentResource, p.ResourceCount());
            ASSERT_TRUE(ActiveEditor()->isEnabled());
        }
    }
};

TEST_F(Soak, RandomActionsKeepTheDocumentWholeThroughSaveAndReopen)
{
    const int actions = qEnvironmentVariableIsSet("KORVANE_SOAK_ACTIONS")
                            ? qEnvironmentVariableIntValue("KORVANE_SOAK_ACTIONS")
                            : 3000;
    const unsigned seed = qEnvironmentVariableIsSet("KORVANE_SOAK_SEED")
                              ? static_cast<unsigned>(qEnvironmentVariableIntValue("KORVANE_SOAK_SEED"))
                              : 20261215u;
    rng.seed(seed);
    for (int i = 0; i < actions; ++i) {
        Step();
        if (!HasFailure())
            CheckInvariants();
        if (!HasFailure() && (Chance(3) || i == actions - 1))
            CheckBackToSaved();
        if (HasFailure()) {
            std::ostringstream log;
            for (const std::string& s : recent)
                log << "\n  " << s;
            FAIL() << "seed " << seed << " (KORVANE_SOAK_SEED), action " << i << " of " << actions
                   << "; the last actions:" << log.str();
        }
    }
    std::cout << "[ soak     ] seed " << seed << ", " << actions << " actions, " << saves << " saves, " << reopens
              << " reopened, " << withEditor << " with an editor open\n"
              << "[ soak     ] " << undos << " undo, " << redos << " redo, " << backToSaved << " times back to the saved state ("
              << savedOutOfReach << " out of reach), " << editorChecks << " editors checked, " << levelAdds
              << " level additions, " << copies << " copies, " << exports << " exports, " << plays << " test-plays, "
              << pictures << " pictures, " << drops << " drops on the main window, " << ipsDrops
              << " on the IPS editor, " << crashes << " crashes, " << recoveries << " recovered\n"
              << "[ soak     ] " << levelWindowsOpened << " Level windows opened, " << levelStrokes
              << " strokes on them, " << cellClipboard << " uses of the cell clipboard, " << levelChecks
              << " pictures checked against the document\n"
              << "[ soak     ] workspace: " << workspaceMenus << " menu commands, " << workspaceToolbar
              << " toolbar choices, " << historyClicks << " history clicks, " << keyboardDrawings
              << " keyboard drawings, " << workspaceResizes << " resizes, " << levelsShown << " levels shown\n"
              << "[ soak     ] " << levelsPanelSteps << " steps on the levels panel, " << panelChecks
              << " levels panels checked against the document\n";
    EXPECT_GT(saves, 0);
    EXPECT_GT(backToSaved, 0);
}

} // namespace

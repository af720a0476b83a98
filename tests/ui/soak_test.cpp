// A random-input soak of the real main window, dialogs and editors: menu
// commands with random answers, painting, typing, keys, adding and removing
// resources and monsters, and saving and reopening. After every save the file
// holds the document, and reopening it gives the same document back.
//
// KORVANE_SOAK_ACTIONS sets the number of actions (a short run by default;
// `make soak` runs a long one), KORVANE_SOAK_SEED the seed.
#include "harness.h"

#include "document/patchfile.h"
#include "ui/editors/resourceeditor.h"
#include "ui/main/dialogs.h"
#include "ui/main/frmAdd.h"
#include "ui/main/frmDescription.h"
#include "ui/main/frmGlavni.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

using namespace korvane;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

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

class Soak : public ::testing::Test, public Platform {
protected:
    std::mt19937 rng;
    QTemporaryDir dir;
    std::unique_ptr<frmGlavni> main;
    std::deque<std::string> recent; // the last actions, for the failure report
    int saves = 0, reopens = 0, withEditor = 0;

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
    Answer Ask(QWidget*, const QString&, const QString& title, Icon, Buttons buttons) override
    {
        Note("  message: " + title.toStdString());
        switch (buttons) {
        case Buttons::Ok: return Answer::Ok;
        case Buttons::YesNo: return Chance(50) ? Answer::Yes : Answer::No;
        case Buttons::YesNoCancel: break;
        }
        const Answer answers[] = {Answer::Yes, Answer::No, Answer::Cancel};
        return answers[Pick(3)];
    }
    std::optional<QString> ChooseFile(QWidget*, const FileRequest& r) override
    {
        Note("  file dialog: " + r.title.toStdString());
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
        return Path("e.ips");
    }

    void SetUp() override
    {
        test::ResetProcessState();
        SetPlatform(this);
        extDialog().FileName.clear();
        ASSERT_TRUE(dir.isValid());
        QByteArray rom(0x100000, '\0');
        rom.replace(0xFFDF9, 6, "2KWQTE");
        WriteFile(Path("game.vb"), rom);
        WriteFile(Path("short.vb"), QByteArray(1000, '\0'));
        WriteFile(Path("garbage.orl"), QByteArray("ORL\0\0\0\x05\x01", 8));
        WriteFile(Path("in.ips"), QByteArray("PATCH\x01\x02\x03\x00\x02\xAA\xBB" "EOF", 16));
        StartProgram();
    }
    void TearDown() override
    {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPlatform(nullptr);
    }

    void StartProgram()
    {
        main = std::make_unique<frmGlavni>();
        main->show();
        main->Form_Load("");
    }

    QWidget* Editor() { return ActiveEditor(); }

    // --- actions -----------------------------------------------------------
    void Step()
    {
        using Action = std::pair<const char*, std::function<void()>>;
        static const int weights[] = {6, 3, 4, 2, 3, 2, 6, 3, 5, 1, 1, 30, 8, 6, 4, 4, 3};
        const Action actions[] = {
            {"add", [&] { AddResource(); }},
            {"remove", [&] { SelectRandomRow(); main->mnuResourceRemove_Click(); }},
            {"edit", [&] { EditRandomRow(); }},
            {"new", [&] { main->mnuFileNew_Click(); }},
            {"save", [&] { SaveAndReopen(false); }},
            {"save as", [&] { SaveAndReopen(true); }},
            {"open", [&] { main->mnuFileOpen_Click(); }},
            {"description", [&] { EditDescription(); }},
            {"patch rom", [&] { main->mnuFilePatch_Click(); }},
            {"about", [&] { About(); }},
            {"exit", [&] { Exit(); }},
            {"editor control", [&] { UseEditorControl(); }},
            {"paint", [&] { Paint(); }},
            {"editor keys", [&] { EditorKeys(); }},
            {"list keys", [&] { ListKeys(); }},
            {"switch window", [&] { SwitchWindow(); }},
            {"readme", [&] { main->mnuHelpReadme_Click(); }},
        };
        static_assert(std::size(weights) == std::size(actions));
        std::discrete_distribution<int> which(std::begin(weights), std::end(weights));
        const Action& a = actions[which(rng)];
        Note(a.first);
        if (ActiveEditor())
            ++withEditor;
        a.second();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
        case 0: main->mnuResourceEdit_Click(); break;
        case 1: main->lstResources_DblClick(); break;
        default: main->lstResources_KeyPress(13); break;
        }
    }

    void AddResource()
    {
        main->mnuResourceAdd_Click();
        auto* dlg = qobject_cast<frmAdd*>(main->OpenDialog());
        if (!dlg)
            return;
        dlg->optKind[Pick(7)]->click();
        switch (Pick(4)) {
        case 0: dlg->cmdCancel->click(); break;
        case 1: QTest::keyClick(dlg, Qt::Key_Escape); break;
        default: dlg->cmdOK->click(); break;
        }
    }

    void EditDescription()
    {
        main->mnuFileDescription_Click();
        auto* dlg = qobject_cast<frmDescription*>(main->OpenDialog());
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
        main->mnuHelpAbout_Click();
        if (QWidget* dlg = main->OpenDialog())
            QTest::keyClick(dlg, Chance(50) ? Qt::Key_Escape : Qt::Key_Return);
    }

    void Exit()
    {
        if (main->close()) {
            Note("  program ended; started again");
            main.reset();
            StartProgram();
        }
    }

    // A save that happened wrote the document; opening the file again gives
    // the same document back.
    void SaveAndReopen(bool as)
    {
        const bool saved = as ? main->mnuFileSaveas_Click() : main->mnuFileSave_Click();
        if (!saved)
            return;
        ++saves;
        const QString path = main->PatchPath;
        const QByteArray written = ReadFile(path);
        ASSERT_EQ(written, Serialized(ProcessPatch())) << "the file differs from the document";
        ASSERT_FALSE(ProcessPatch().Modified);
        if (Chance(50))
            return;
        ++reopens;
        main->LoadPatch(path);
        ASSERT_EQ(Serialized(ProcessPatch()), written) << "the reopened document differs from the file";
        ASSERT_EQ(main->PatchPath, path);
        ASSERT_FALSE(ProcessPatch().Modified);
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

    // What holds after every action.
    void CheckInvariants()
    {
        const Patch& p = ProcessPatch();
        ASSERT_EQ(main->lstResources->count(), p.ResourceCount());
        for (int n = 1; n <= p.ResourceCount(); ++n)
            ASSERT_EQ(main->lstResources->item(n - 1)->text().toStdString(), p.ResourceLabel(n)) << "row " << n;
        ASSERT_EQ(DialogUp(), nullptr);
        ASSERT_TRUE(main->isEnabled());
        if (ActiveEditor()) {
            ASSERT_GE(CurrentResource, 1);
            ASSERT_LE(CurrentResource, p.ResourceCount());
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
        if (HasFailure()) {
            std::ostringstream log;
            for (const std::string& s : recent)
                log << "\n  " << s;
            FAIL() << "seed " << seed << " (KORVANE_SOAK_SEED), action " << i << " of " << actions
                   << "; the last actions:" << log.str();
        }
    }
    std::cout << "[ soak     ] seed " << seed << ", " << actions << " actions, " << saves << " saves, " << reopens
              << " reopened, " << withEditor << " with an editor open\n";
    EXPECT_GT(saves, 0);
}

} // namespace

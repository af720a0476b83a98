// The Patch description box at its length limit, and the bytes it keeps.
#include "harness.h"

#include "ui/main/descriptiondialog.h"
#include "ui/main/mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Characters as the file counts them: a line break is two.
int Stored(const QString& text) { return static_cast<int>(text.size() + text.count('\n')); }

// Qt's warnings (such as QTextCursor's) while the object lives.
class WarningCatcher {
public:
    WarningCatcher()
    {
        caught().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // The offscreen platform's notes about what it cannot do are not ours.
            if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith("This plugin does not support"))
                caught() << text;
        });
    }
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    static QStringList& caught()
    {
        static QStringList list;
        return list;
    }

private:
    QtMessageHandler previous_;
};

class DescriptionBox : public MainWindowFixture {
protected:
    DescriptionDialog* dlg = nullptr;
    void OpenWith(const std::string& stored)
    {
        TheDoc().PatchForUnconvertedCallers().Description = stored;
        main->EditDescription();
        dlg = qobject_cast<DescriptionDialog*>(main->OpenDialog());
        ASSERT_NE(dlg, nullptr);
        QApplication::setActiveWindow(dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        dlg->txtDescription->setFocus();
    }
    QString Shown() const { return dlg->txtDescription->toPlainText(); }
    void Select(int from, int to)
    {
        QTextCursor c = dlg->txtDescription->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        dlg->txtDescription->setTextCursor(c);
    }
};

// Whatever is pasted or typed near the limit, the text that was there stays;
// only what does not fit of the new text is refused.
TEST_F(DescriptionBox, TheLimitNeverRemovesTextThatWasThere)
{
    // "one", a break, "two", a break and filler, ten characters under the limit.
    const QString head = QStringLiteral("one\ntwo\n");
    const QString before = head + QString(MaxDescriptionLength - 10 - Stored(head), 'x');
    ASSERT_EQ(Stored(before), MaxDescriptionLength - 10);
    struct Case {
        const char* name;
        int from, to;       // the selection replaced
        QString typed;      // pasted, or typed key by key when `keys`
        bool keys;
        QString expected;
    };
    const QString paste = QStringLiteral("0123456789AB");
    const Case cases[] = {
        {"paste at the start", 0, 0, paste, false, "0123456789" + before},
        {"paste over a selection at the start", 0, 3, paste, false, "0123456789AB" + before.mid(3)},
        {"paste at a line start", 4, 4, paste, false, before.left(4) + "0123456789" + before.mid(4)},
        {"paste at the end", int(before.size()), int(before.size()), paste, false, before + "0123456789"},
        {"paste with breaks at the start", 0, 0, QStringLiteral("ab\ncd\nef"), false, "ab\ncd\nef" + before.mid(0)},
        {"paste a break that does not fit", 0, 0, QStringLiteral("abcdefghi\nz"), false, "abcdefghi" + before},
        {"typing at the start", 0, 0, QStringLiteral("0123456789AB"), true, "0123456789" + before},
        {"typing in the first line", 2, 2, QStringLiteral("0123456789AB"), true,
         before.left(2) + "0123456789" + before.mid(2)},
    };
    WarningCatcher warnings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith(std::string());
        dlg->txtDescription->setPlainText(before);
        Select(c.from, c.to);
        if (c.keys) {
            QTest::keyClicks(dlg->txtDescription, c.typed);
        } else {
            QApplication::clipboard()->setText(c.typed);
            QTest::keyClick(dlg->txtDescription, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(Shown(), c.expected);
        EXPECT_LE(Stored(Shown()), MaxDescriptionLength);
        dlg->cmdCancel->click();
    }
    EXPECT_TRUE(WarningCatcher::caught().isEmpty()) << WarningCatcher::caught().join('\n').toStdString();
}

// Undo after a paste the limit cut brings back the text before the paste,
// quietly, and OK stores what is shown.
TEST_F(DescriptionBox, UndoAtTheLimitIsQuietAndExact)
{
    const QString before = QStringLiteral("one\n") + QString(MaxDescriptionLength - 2 - 5, 'y');
    WarningCatcher warnings;
    OpenWith(std::string());
    dlg->txtDescription->setPlainText(before);
    Select(0, 0);
    QApplication::clipboard()->setText(QStringLiteral("abcdef"));
    QTest::keyClick(dlg->txtDescription, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Shown(), "ab" + before);
    dlg->txtDescription->moveCursor(QTextCursor::End);
    QTest::keyClicks(dlg->txtDescription, "zz");
    EXPECT_EQ(Shown(), "ab" + before);
    QTest::keyClick(dlg->txtDescription, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(dlg->txtDescription, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), before);
    QTest::keyClick(dlg->txtDescription, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Shown(), "ab" + before);
    EXPECT_TRUE(WarningCatcher::caught().isEmpty()) << WarningCatcher::caught().join('\n').toStdString();
    dlg->cmdOK->click();
    EXPECT_EQ(TheDoc().Patch().Description, "abone\r\n" + std::string(MaxDescriptionLength - 2 - 5, 'y'));
}

// Every byte of the set but the line-break bytes comes back from OK as it was,
// the no-break space 0xA0 among them.
TEST_F(DescriptionBox, EveryByteOfTheSetSurvivesTheDialog)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all.push_back(static_cast<char>(b));
    const std::string stored = all + "\r\n" + all;
    OpenWith(stored);
    dlg->cmdOK->click();
    EXPECT_EQ(TheDoc().Patch().Description, stored);

    // A no-break space typed into the box is stored as 0xA0 too.
    OpenWith("a");
    dlg->txtDescription->moveCursor(QTextCursor::End);
    dlg->txtDescription->insertPlainText(QString(QChar(0xA0)) + "b");
    dlg->cmdOK->click();
    EXPECT_EQ(TheDoc().Patch().Description, "a\xA0" "b");
}

} // namespace

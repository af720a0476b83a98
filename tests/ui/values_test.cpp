/*
 * Each test adds one resource of a value kind, either new or with bytes a file could hold, and
 * opens it the way the main window does. It then types, clicks or just looks, and commits through
 * CommitIfPending or CommitResourceEditor. Afterwards it checks the stored bytes, the box texts,
 * Modified, the undo history and the messages raised. Some cases hold bytes the boxes cannot show
 * as stored, and these must survive opening and leaving untouched. Other cases pin down how typed
 * text is read, padded, limited or refused, and what warning follows.
 */
#include "values_fixture.h"

#include "document/charset.h"

#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

class ValueEditors : public EditorTest {
protected:
    // Copies exactly four characters of the text, so callers pass four-letter literals such as
    // "QAMB".
    Bytes Password(const char* text) { return Bytes(text, text + 4); }
    // Two 16-bit values in little-endian order: Words(-1000, 1500) gives -1000 as 0xFC18 and 1500
    // as 0x05DC, that is {0x18, 0xFC, 0xDC, 0x05}.
    static Bytes Words(std::int16_t a, std::int16_t b)
    {
        const auto ua = static_cast<std::uint16_t>(a), ub = static_cast<std::uint16_t>(b);
        return {static_cast<std::uint8_t>(ua & 0xFF), static_cast<std::uint8_t>(ua >> 8),
                static_cast<std::uint8_t>(ub & 0xFF), static_cast<std::uint8_t>(ub >> 8)};
    }
    // Takes any member of a button group and names the member that is checked; the result is empty
    // when the button has no group or nothing in the group is checked.
    QString CheckedName(const QString& anyMember)
    {
        QAbstractButton* b = Button(anyMember);
        QAbstractButton* checked = b && b->group() ? b->group()->checkedButton() : nullptr;
        return checked ? checked->objectName() : QString();
    }
};

TEST_F(ValueEditors, OpeningAndLeavingChangeNothing)
{
    struct Case {
        std::uint8_t kind;
        // Compared with the editor's size after both are converted through the scale of its own
        // layout.
        int width, height; // client size in twips, before the font's scale
    };
    for (const Case c : {Case{LevelPassword, 1950, 870}, Case{StartingPosition, 1695, 3015},
                         Case{LevelTimes, 1815, 1215}, Case{MusicSelection, 3495, 3975},
                         Case{LevelMonsters, 4575, 3015}}) {
        SCOPED_TRACE(KindText(c.kind));
        ResetDocument();
        const int n = Add(c.kind);
        const Resource before = Doc().Res(n);
        Open(n);
        EXPECT_FALSE(TheDoc().IsModified());
        EXPECT_EQ(Doc().Res(n), before);
        const double s = LayoutScale(ActiveEditor());
        EXPECT_EQ(ActiveEditor()->size(), QSize(ScaledPx(c.width, s), ScaledPx(c.height, s)));
        // A new resource opens with index 0, and the box takes at most two characters.
        EXPECT_EQ(Text("txtIndex"), "0");
        EXPECT_EQ(Get("txtIndex")->maxLength(), 2);
    }
}

// Bytes a ROM or a file can hold that the boxes would show otherwise than
// stored: opening, looking and leaving store nothing, record no step and do
// not set Modified; a box the user typed in is stored whole by its rules.
TEST_F(ValueEditors, LookingStoresNothingOnlyTheTouchedBoxIsStored)
{
    struct Case {
        std::uint8_t kind;
        Bytes bytes;
        const char* box;   // typed into afterwards
        const char* typed;
        Bytes stored;      // after that commit
    };
    const Case cases[] = {
        {LevelPassword, {0xC0, 0xE2, 0xC4, 0x25}, "txtPassword", "ab", {'A', 'B', 'X', 'X'}},
        {StartingPosition, {5, 6, 0x66}, "txtX", "7", {7, 6, 0x66}},
        {LevelTimes, {0x10, 0x27, 0x00, 0x80}, "txtTenseTime", "30", {0x10, 0x27, 30, 0}},
        {MusicSelection, {0x34, 0x12}, "txtIndex", "3", {0x34, 0x12}},
        {LevelMonsters, {9, 0x40, 0, 7, 8}, "txtIndex", "3", {9, 0x40, 0, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KindText(c.kind));
        ResetDocument();
        // Index 2 is given so that the check below shows whether a commit rewrote the index.
        const int n = Add(c.kind, c.bytes, 2);
        Open(n);
        if (c.kind == LevelMonsters)
            Get<QListWidget>("lstMonsters")->setCurrentRow(0); // looking at the monster
        // A commit with nothing typed must leave the bytes, the index, Modified and the history as
        // they were.
        ActiveEditor()->CommitIfPending();
        EXPECT_EQ(Stored(n), c.bytes);
        EXPECT_EQ(Doc().Res(n).Index, 2);
        EXPECT_FALSE(TheDoc().IsModified());
        EXPECT_FALSE(TheDoc().History().CanUndo());

        // Only the typed box is stored. "ab" becomes ABXX; an X of 7 keeps 6 and 0x66; a tense
        // time of 30 writes 30, 0 after the untouched start word; and an index of 3 leaves the
        // data of music and monsters as it was.
        Type(c.box, c.typed);
        ActiveEditor()->CommitIfPending();
        EXPECT_EQ(Stored(n), c.stored);
        EXPECT_EQ(Doc().Res(n).Index, QString(c.box) == "txtIndex" ? 3 : 2);
        // Typing plus one commit makes exactly one step.
        EXPECT_EQ(TheDoc().History().StepCount(), 1u);
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(ValueEditors, EveryCaptionIsDrawnWhole)
{
    for (const std::uint8_t kind : {LevelPassword, StartingPosition, LevelTimes, MusicSelection, LevelMonsters}) {
        SCOPED_TRACE(KindText(kind));
        ResetDocument();
        Open(Add(kind));
        const QRect window = ActiveEditor()->rect();
        for (QWidget* w : ActiveEditor()->findChildren<QWidget*>()) {
            QString caption;
            int needed = 0;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                // The '&' only marks the shortcut letter and takes no room when drawn.
                caption = label->text().remove('&');
                needed = label->fontMetrics().horizontalAdvance(caption);
            } else if (auto* option = qobject_cast<QRadioButton*>(w)) {
                caption = option->text();
                // The size hint of a radio button includes its indicator as well as the text.
                needed = option->sizeHint().width();
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                caption = button->text().remove('&');
                needed = button->fontMetrics().horizontalAdvance(caption) + 4;
            } else {
                continue;
            }
            SCOPED_TRACE(caption.toStdString());
            EXPECT_LE(needed, w->width());
            // Every caption control must also lie wholly inside the editor's client rectangle.
            EXPECT_TRUE(window.contains(QRect(w->mapTo(ActiveEditor(), QPoint(0, 0)), w->size())));
        }
    }
}

TEST_F(ValueEditors, TypedValuesAreCommittedOnceBeforeTheNextCommand)
{
    const int n = Add(LevelPassword);
    Open(n);
    // The first commit happens with nothing typed, so it stores nothing.
    CommitResourceEditor();
    Type("txtIndex", "46");
    Type("txtPassword", "ab");
    // "QAMB" is what a new password resource holds.
    EXPECT_EQ(Stored(n), Password("QAMB")) << "nothing typed reaches the data before the commit";
    CommitResourceEditor();
    EXPECT_EQ(Doc().Res(n).Index, 46);
    EXPECT_EQ(Stored(n), Password("ABXX"));
    EXPECT_EQ(main.item(0)->text(), "level password #46");
    // The padding the commit itself typed is no new edit: the next command
    // does not commit (and warn) again.
    CommitResourceEditor();
    // The only warning comes from the commit of index 46, which is stored even so; the next commit
    // warns no more.
    EXPECT_EQ(Titles(), "Invalid index");
}

TEST_F(ValueEditors, IndexTooLongForTheBoxIsShownWholeAndKept)
{
    const int n = Add(LevelPassword, Password("QAMB"), 255);
    Open(n);
    // Three digits are shown even though the box's typing limit is two.
    EXPECT_EQ(Text("txtIndex"), "255");
    ActiveEditor()->CommitIfPending();
    EXPECT_EQ(Doc().Res(n).Index, 255);
    EXPECT_EQ(Titles(), "") << "only a typed index is checked";

    // The user can shorten it; from then on the two-character limit holds.
    QLineEdit* box = Get("txtIndex");
    box->end(false);
    QTest::keyClick(box, Qt::Key_Backspace);
    // After Backspace the box holds two characters and is back at its limit, so the 9 typed next
    // is refused.
    EXPECT_EQ(box->text(), "25");
    TypeMore(box, "9");
    EXPECT_EQ(box->text(), "25");
    Type("txtIndex", "123");
    // Typed fresh, only the first two characters of "123" are taken.
    EXPECT_EQ(box->text(), "12");
}

TEST_F(ValueEditors, PasswordIsTrimmedPaddedAndUpperCased)
{
    struct Case {
        const char* name;
        std::optional<Bytes> data;
        std::optional<QString> typed;
        QString shownAtOpen, shownAfterCommit;
        Bytes stored;
    };
    const Case cases[] = {
        {"new", std::nullopt, std::nullopt, "QAMB", "QAMB", Password("QAMB")},
        {"trailing spaces", Password("AB  "), std::nullopt, "AB", "ABXX", Password("ABXX")},
        {"inner space stays", Password("A B "), std::nullopt, "A B", "A BX", Password("A BX")},
        {"lower case typed", std::nullopt, QString("ab"), "QAMB", "abXX", Password("ABXX")},
        {"emptied", std::nullopt, QString(""), "QAMB", "XXXX", Password("XXXX")},
        {"typing limit", std::nullopt, QString("abcdef"), "QAMB", "abcd", Password("ABCD")},
        {"short resource grows", Bytes{'A', 'B'}, std::nullopt, "AB", "ABXX", Password("ABXX")},
        {"zero bytes kept", Bytes{'A', 0, 0, 'B'}, std::nullopt, QString("A") + QChar(0) + QChar(0) + "B",
         QString("A") + QChar(0) + QChar(0) + "B", Bytes{'A', 0, 0, 'B'}},
        // No single ANSI upper case: the letter is kept rather than turned into "?".
        {"letters without an upper case", std::nullopt, QString::fromUtf8("\u00b5\u00df\u00e9"), "QAMB",
         QString::fromUtf8("\u00b5\u00df\u00e9X"), Bytes{0xB5, 0xDF, 0xC9, 'X'}},
        // A character the password cannot hold is refused as it is typed.
        {"outside the ANSI set", std::nullopt, QString::fromUtf8("\u0142\u20ac"), "QAMB",
         QString::fromUtf8("\u20acXXX"), Bytes{0x80, 'X', 'X', 'X'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetDocument();
        const int n = Add(LevelPassword, c.data);
        Open(n);
        EXPECT_EQ(Text("txtPassword"), c.shownAtOpen);
        if (c.typed)
            Type("txtPassword", *c.typed);
        ActiveEditor()->CommitIfPending();
        // Looked at only, nothing is rewritten.
        EXPECT_EQ(Text("txtPassword"), c.typed ? c.shownAfterCommit : c.shownAtOpen);
        // A case that types nothing expects its own bytes, or the "QAMB" of a new resource.
        EXPECT_EQ(Stored(n), c.typed ? c.stored : c.data.value_or(Password("QAMB")));
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(ValueEditors, StartingPositionFillPasteAndCommit)
{
    const int n = Add(StartingPosition);
    Open(n);
    // A new starting position holds {1, 1, 1}: X 1, Y 1 and the top direction.
    EXPECT_EQ(Text("txtX"), "1");
    EXPECT_EQ(Text("txtY"), "1");
    EXPECT_EQ(CheckedName("optDirection(1)"), "optDirection(1)");
    EXPECT_FALSE(Button("cmdPaste")->isEnabled()) << "no paste position yet";

    TheDoc().PasteX = 5;
    TheDoc().PasteY = 17;
    // The paste button reads the paste position only when the editor opens.
    EXPECT_FALSE(Button("cmdPaste")->isEnabled()) << "enabled at the next opening only";
    Open(n);
    ASSERT_TRUE(Button("cmdPaste")->isEnabled());
    QTest::mouseClick(Button("cmdPaste"), Qt::LeftButton);
    // The click lands at (8, 8) so that it hits the button's indicator.
    QTest::mouseClick(Button("optDirection(4)"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(Text("txtX"), "5");
    EXPECT_EQ(Text("txtY"), "17");
    // Paste and the direction button change only the boxes and buttons; the bytes change at the
    // commit.
    EXPECT_EQ(Stored(n), (Bytes{1, 1, 1})) << "stored only at the commit";
    ActiveEditor()->CommitIfPending();
    EXPECT_EQ(Stored(n), (Bytes{5, 17, 4}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ValueEditors, DirectionButtonsTopBottomRightLeftStandForOneToFour)
{
    // The buttons are told apart by where they sit on the compass, not by name.
    const auto at = [this](int direction) {
        const auto options = ActiveEditor()->findChildren<QRadioButton*>();
        EXPECT_EQ(options.size(), 4);
        const auto pick = [&](auto less) { return *std::min_element(options.begin(), options.end(), less); };
        const auto y = [](const QWidget* w) { return w->geometry().center().y(); };
        const auto x = [](const QWidget* w) { return w->geometry().center().x(); };
        switch (direction) {
        case 1: return pick([&](auto* a, auto* b) { return y(a) < y(b); });
        case 2: return pick([&](auto* a, auto* b) { return y(a) > y(b); });
        case 3: return pick([&](auto* a, auto* b) { return x(a) > x(b); });
        default: return pick([&](auto* a, auto* b) { return x(a) < x(b); });
        }
    };
    for (std::uint8_t d = 1; d <= 4; ++d) {
        SCOPED_TRACE(int(d));
        // Each pass adds a new resource without a reset, and Open shows that new resource.
        const int n = Add(StartingPosition, Bytes{1, 1, d});
        Open(n);
        EXPECT_TRUE(at(d)->isChecked());
        // Moves on to the next direction and wraps around: d = 4 gives 1.
        const std::uint8_t next = d % 4 + 1;
        QTest::mouseClick(at(next), Qt::LeftButton, {}, QPoint(8, 8));
        ActiveEditor()->CommitIfPending();
        EXPECT_EQ(Stored(n), (Bytes{1, 1, next}));
    }
}

TEST_F(ValueEditors, StartingPositionKeepsWhatItCannotShowOrStore)
{
    // Two bytes from a file: the top button, and three bytes once the user
    // changes something.
    int n = Add(StartingPosition, Bytes{3, 4});
    Open(n);
    EXPECT_EQ(CheckedName("optDirection(1)"), "optDirection(1)");
    ActiveEditor()->CommitIfPending();
    EXPECT_EQ(Stored(n), (Bytes{3, 4}));
    Type("txtY", "5");
    ActiveEditor()->CommitIfPending();
    // Typing Y grows the data to three bytes, and the third byte is the direction the top button
    // shows.
    EXPECT_EQ(Stored(n), (Bytes{3, 5, 1}));

    // Values too long for the boxes and a direction without a button.
    n = Add(StartingPosition, Bytes{200, 150, 7});
    Open(n);
    EXPECT_EQ(Text("txtX"), "200");
    EXPECT_EQ(Text("txtY"), "150");
    // Direction 7 has no button, so no button of the group is checked.
    EXPECT_EQ(CheckedName("optDirection(1)"), "");
    ActiveEditor()->CommitIfPending();
    EXPECT_EQ(Stored(n), (Bytes{200, 150, 7}));
    Button("optDirection(2)")->click();
    ActiveEditor()->CommitIfPending();
    // Clicking a direction stores only the direction byte; X of 200 and Y of 150 stay as they
    // were.
    EXPECT_EQ(Stored(n), (Bytes{200, 150, 2}));
    EXPECT_TRUE(ui.messages.empty());

    // A box without a whole number 0..255 keeps the stored value, with a
    // warning; the other box is stored.
    for (const char* typed : {"", "-1", "a", "9.", "+3"}) {
        SCOPED_TRACE(typed);
        ui.messages.clear();
        Type("txtX", typed);
        Type("txtY", "9");
        ActiveEditor()->CommitIfPending();
        EXPECT_EQ(Stored(n), (Bytes{200, 9, 2}));
        ASSERT_EQ(ui.messages.size(), 1u);
        // Each invalid entry raises exactly one warning that names the field, even though Y is
        // stored in the same commit.
        EXPECT_EQ(ui.messages[0].text, "The value of this field is invalid.\r\nField: X");
        EXPECT_EQ(ui.messages[0].title, "Invalid value");
        EXPECT_EQ(ui.messages[0].icon, Icon::Warning);
    }
}

TEST_F(ValueEditors, TimesAreStoredAsAbsoluteWholeNumbers)
{
    struct Case {
        const char* typed;
        std::int16_t stored;
        bool warned;
    };
    // The cases show the rules: a minus sign is dropped, and halves round to the even neighbour
    // (2.5 to 2, 3.5 to 4). An empty box stores 0. Values past 16 bits, such as 9e4 or 1e5, keep
    // the 60 already stored and warn.
    for (const Case c : {Case{"-5", 5, false}, Case{"2.5", 2, false}, Case{"3.5", 4, false}, Case{"", 0, false},
                         Case{"999", 999, false}, Case{"9e4", 60, true}, Case{"1e5", 60, true}}) {
        SCOPED_TRACE(c.typed);
        ResetDocument();
        ui.messages.clear();
        const int n = Add(LevelTimes);
        Open(n);
        EXPECT_EQ(Text("txtStartTime"), "60");
        EXPECT_EQ(Text("txtTenseTime"), "30");
        Type("txtStartTime", c.typed);
        ActiveEditor()->CommitIfPending();
        EXPECT_EQ(Doc().GetWordLE(n, 0), c.stored);
        // The untouched tense time must keep its 30.
        EXPECT_EQ(Doc().GetWordLE(n, 2), 30);
        EXPECT_EQ(Titles(), c.warned ? "Invalid value" : "");
        if (c.warned) {
            EXPECT_EQ(ui.messages[0].text, "The value of this field is invalid.\r\nField: Starting time");
        }
    }
}

TEST_F(ValueEditors, TimesFromFilesTooLongForTheBoxAreKept)
{
    int n = Add(LevelTimes, Words(-1000, 1500));
    Open(n);
    EXPECT_EQ(Text("txtStartTime"), "-1000");
    EXPECT_EQ(Text("txtTenseTime"), "1500");
    ActiveEditor()->CommitIfPending();
    EXPECT_EQ(Stored(n), Words(-1000, 1500));
    // Once the user types over it, the usual reading applies.
    Type("txtStartTime", "-7");
    ActiveEditor()->CommitIfPending();
    // The typed text is read by the usual rule, so -7 is stored as 7 and the tense time is kept.
    EXPECT_EQ(Stored(n), Words(7, 1500));

    // Looked at only, a negative time stays as it is.
    n = Add(LevelTimes, Words(-5, -32768));
    Open(n);
    ActiveEditor()->CommitIfPending();
    // -32768 has no positive 16-bit counterpart, and left untyped it is kept as it is.
    EXPECT_EQ(Stored(n), Words(-5, -32768));

    // Short data from a file reads as zeros and grows once the user types.
    n = Add(LevelTimes, Bytes{10});
    Open(n);
    // The missing bytes read as zero: the low byte 10 gives a start time of 10 and a tense time of
    // 0.
    EXPECT_EQ(Text("txtStartTime"), "10");
    EXPECT_EQ(Text("txtTenseTime"), "0");
    ActiveEditor()->CommitIfPending();
    EXPECT_EQ(Stored(n), Bytes{10});
    Type("txtTenseTime", "3");
    ActiveEditor()->CommitIfPending();
    // The commit writes both words, so the data grows from one byte to four.
    EXPECT_EQ(Stored(n), Words(10, 3));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ValueEditors, MusicOpensOnItsButtonOrInTheHexBox)
{
    struct Case {
        Bytes data;
        const char* checked;
        const char* hex;
    };
    // Word 0x0CFE has no button and shows in hex as "CFE". Data {0, 0} shows as "0". A single byte
    // 0xFE reads with a high byte of zero and opens on the first button.
    for (const Case& c : {Case{{0xFE, 0x00}, "optMusicsel(0)", ""}, Case{{0xFE, 0x0F}, "optMusicsel(12)", ""},
                          Case{{0xFE, 0x0C}, "optOther", "CFE"}, Case{{0xFE, 0xFF}, "optOther", "FFFE"},
                          Case{{0x00, 0x00}, "optOther", "0"}, Case{{0xFE}, "optMusicsel(0)", ""}}) {
        SCOPED_TRACE(c.checked + std::string(" ") + c.hex);
        ResetDocument();
        const int n = Add(MusicSelection, c.data);
        Open(n);
        EXPECT_EQ(CheckedName("optOther"), c.checked);
        EXPECT_EQ(Text("txtHex"), c.hex);
        // The hex box can be typed in only when "other" is checked.
        EXPECT_EQ(Get("txtHex")->isEnabled(), std::string(c.checked) == "optOther");
        ActiveEditor()->CommitIfPending();
        EXPECT_EQ(Stored(n), c.data) << "looking changes nothing";
    }
}

TEST_F(ValueEditors, MusicTypedInHexadecimal)
{
    struct Case {
        const char* typed;
        std::int16_t stored;
    };
    // The hex text is read up to its first non-hex character, after any leading spaces: "12g4"
    // gives 0x12 and " 3 4" gives 3. "FFFF" is stored as the 16-bit -1.
    for (const Case c : {Case{"fe", 254}, Case{"", 0}, Case{"FFFF", -1}, Case{"12g4", 0x12}, Case{" 3 4", 3}}) {
        SCOPED_TRACE(c.typed);
        ResetDocument();
        const int n = Add(MusicSelection);
        Open(n);
        EXPECT_FALSE(Get("txtHex")->isEnabled());
        QTest::mouseClick(Button("optOther"), Qt::LeftButton, {}, QPoint(8, 8));
        ASSERT_TRUE(Get("txtHex")->isEnabled());
        Type("txtHex", c.typed);
        ActiveEditor()->CommitIfPending();
        EXPECT_EQ(Doc().GetWordLE(n, 0), c.stored);
    }
    // 254 typed opens on its own button next time.
    ResetDocument();
    const int n = Add(MusicSelection, Bytes{0, 0});
    Open(n);
    // The box is enabled here because data {0, 0} opened on "other".
    Type("txtHex", "fe");
    ActiveEditor()->CommitIfPending();
    Open(n);
    // Word 0x00FE is the value that opened on the first button in the case above.
    EXPECT_EQ(CheckedName("optOther"), "optMusicsel(0)");
}

TEST_F(ValueEditors, MusicListedButtonAfterOtherKeepsTheHexText)
{
    const int n = Add(MusicSelection, Bytes{0xFE, 0x0C});
    Open(n);
    Button("optMusicsel(3)")->click();
    EXPECT_FALSE(Get("txtHex")->isEnabled());
    // The disabled box keeps the text it was filled with.
    EXPECT_EQ(Text("txtHex"), "CFE");
    ActiveEditor()->CommitIfPending();
    // The button's value is stored, not the hex text: low byte 0xFE, high byte 3.
    EXPECT_EQ(Doc().GetWordLE(n, 0), 0x3FE);
}

} // namespace

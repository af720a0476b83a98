// Resource ▸ Import from Patch… driven through the main window.
#include "harness.h"

#include "document/level.h"
#include "document/patchfile.h"
#include "ui/main/mainwindow.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Builds a new resource whose first data byte is the given mark, so a check of at(0) shows whose
// copy of a resource survived an import.
Resource Marked(std::uint8_t kind, int level, std::uint8_t mark)
{
    Resource r = NewResource(kind, level);
    r.set(0, mark);
    return r;
}

class ImportPatchTest : public MainWindowFixture {
protected:
    // Ours: layout and password of level 3 (marked 1); the file: layout of
    // level 3 and times of level 7 (marked 2), an IPS patch and a description.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TheDoc().AddResources({Marked(LevelLayout, 3, 1), Marked(LevelPassword, 3, 1)}, "Add");
        // Clearing the history keeps the setup's own addition out of the undo steps, so each test
        // counts only what the import adds.
        TheDoc().History().Clear();
        Patch theirs;
        theirs.AppendRaw(Marked(LevelLayout, 3, 2));
        theirs.AppendRaw(Marked(LevelTimes, 7, 2));
        theirs.AppendRaw(NewResource(IpsPatch, 0));
        theirs.Description = "Their levels";
        // The file is written by the program's own saver, so the import reads it as any saved
        // patch.
        ASSERT_FALSE(SavePatchFile(theirs, Path("theirs.orl")).failed());
    }

    void Import(const QString& path)
    {
        // The scripted platform hands this path to the next file dialog; the menu action is then
        // found by object name and triggered as a user would.
        ui.files.push_back(path);
        main->findChild<QAction*>("mnuResourceImportPatch")->trigger();
    }

    std::vector<Resource> Resources() const { return TheDoc().Patch().Resources(); }
};

TEST_F(ImportPatchTest, CollisionsAreAskedOnceAndTheAnswerDecidesWhoseResourceStays)
{
    struct Case {
        Answer answer;
        std::uint8_t layoutMark; // of level 3's layout afterwards
        int resources;
    };
    // Yes lets the file's layout (mark 2) replace ours, No keeps ours (mark 1); either way the
    // file's other two resources are appended, so both cases end with 2 + 2 = 4.
    for (const Case& c : {Case{Answer::Yes, 2, 4}, Case{Answer::No, 1, 4}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Taken per case: the loop's end undoes the import and clears the history, so both cases
        // start from the setup's two resources.
        const std::vector<Resource> before = Resources();
        ui.messages.clear();
        ui.answers.push_back(c.answer);
        Import(Path("theirs.orl"));

        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNoCancel);
        EXPECT_TRUE(ui.messages[0].text.contains("level 3, level layout: theirs.orl replaces this patch"))
            << ui.messages[0].text.toStdString();
        // Only the layout collides; our password has no counterpart in the file and must not
        // appear in the question.
        EXPECT_FALSE(ui.messages[0].text.contains("password"));
        ASSERT_EQ(TheDoc().Patch().ResourceCount(), c.resources);
        EXPECT_EQ(TheDoc().Patch().Res(1).Kind, LevelLayout);
        EXPECT_EQ(TheDoc().Patch().Res(1).at(0), c.layoutMark);
        EXPECT_EQ(TheDoc().Patch().Res(2).Kind, LevelPassword);
        EXPECT_EQ(Rows(main->lstResources),
                  (QStringList{"level layout #3", "level password #3", "level times #7", "IPS patch #0"}));
        // The file's description is taken over whatever the answer.
        EXPECT_EQ(TheDoc().Patch().Description, "Their levels");

        // One step, named after the file, takes all of it back, rows too.
        EXPECT_EQ(TheDoc().History().StepCount(), 1u);
        EXPECT_EQ(TheDoc().History().UndoName(), "Import from theirs.orl");
        main->Undo();
        EXPECT_EQ(Resources(), before);
        EXPECT_EQ(TheDoc().Patch().Description, "");
        EXPECT_EQ(Rows(main->lstResources), (QStringList{"level layout #3", "level password #3"}));
        main->Redo();
        EXPECT_EQ(TheDoc().Patch().ResourceCount(), c.resources);
        // Undoing again and clearing the history return to the setup state for the next case.
        main->Undo();
        TheDoc().History().Clear();
    }
}

TEST_F(ImportPatchTest, CancelAtTheQuestionChangesNothing)
{
    const std::vector<Resource> before = Resources();
    // Cancel at the collision question abandons the whole import: no step is recorded and the
    // patch stays unmodified.
    ui.answers.push_back(Answer::Cancel);
    Import(Path("theirs.orl"));
    EXPECT_EQ(Resources(), before);
    EXPECT_EQ(TheDoc().History().StepCount(), 0u);
    EXPECT_FALSE(TheDoc().IsModified());
}

TEST_F(ImportPatchTest, WithoutCollisionsNothingIsAskedAndTheResourcesAreAppended)
{
    Patch other;
    other.AppendRaw(Marked(MusicSelection, 9, 5));
    ASSERT_FALSE(SavePatchFile(other, Path("other.orl")).failed());
    Import(Path("other.orl"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Rows(main->lstResources), (QStringList{"level layout #3", "level password #3", "music selection #9"}));
    // The appended resource becomes the selected row, zero-based, behind the setup's two.
    EXPECT_EQ(main->SelectedRow(), 2);
}

TEST_F(ImportPatchTest, PastTheResourceLimitIsRefusedWithTheCountAndNothingChanges)
{
    Patch big;
    // MaxResources - 1 resources on top of the setup's two come to MaxResources + 1, one past the
    // limit that the message states as 256 resources.
    for (int i = 0; i < MaxResources - 1; ++i)
        big.AppendRaw(NewResource(IpsPatch, 0));
    ASSERT_FALSE(SavePatchFile(big, Path("big.orl")).failed());
    const std::vector<Resource> before = Resources();
    Import(Path("big.orl"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Import from Patch");
    EXPECT_TRUE(ui.messages[0].text.contains("256 resources")) << ui.messages[0].text.toStdString();
    EXPECT_EQ(Resources(), before);
    EXPECT_EQ(TheDoc().History().StepCount(), 0u);

    // One fewer fits exactly.
    big.RemoveResource(1);
    // After the removal the file holds MaxResources - 2, which with the two already there makes
    // exactly MaxResources.
    ASSERT_FALSE(SavePatchFile(big, Path("big.orl")).failed());
    ui.messages.clear();
    Import(Path("big.orl"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), MaxResources);
}

TEST_F(ImportPatchTest, ADamagedFileGetsTheReadersMessageAndNothingChanges)
{
    const QString damaged = Path("damaged.orl");
    QByteArray bytes = ReadAll(Path("theirs.orl"));
    bytes.chop(5); // the last resource cut short
    WriteFile(damaged, bytes);
    // The reader's own verdict on the damaged file is kept so that the window's message can be
    // compared with it word for word.
    const LoadedPatch reader = LoadPatchFile(damaged);
    ASSERT_TRUE(reader.status.failed());

    const std::vector<Resource> before = Resources();
    Import(damaged);
    ASSERT_FALSE(ui.messages.empty());
    // Only the last message is compared, so the window may show others before it.
    EXPECT_EQ(ui.messages.back().text.toStdString(), reader.status.message().text);
    EXPECT_EQ(Resources(), before);
    EXPECT_EQ(TheDoc().History().StepCount(), 0u);
    EXPECT_FALSE(TheDoc().IsModified());
}

} // namespace

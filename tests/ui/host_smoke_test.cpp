#include "harness.h"
#include "ui/editors/resourceeditor.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

TEST(EditorHost, UnknownKindsOpenNoEditor)
{
    ScriptedPlatform ui;
    FakeMainWindow main;
    Resource r;
    // Kind 9 is appended raw, bypassing AddResource; the resource still becomes current even
    // though no editor opens.
    r.Kind = 9;
    TheDoc().PatchForUnconvertedCallers().AppendRaw(r);
    main.Rebuild(1);
    OpenResourceEditor(1);
    EXPECT_EQ(ActiveEditor(), nullptr);
    EXPECT_EQ(TheDoc().CurrentResource, 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Can't edit resource");
}

TEST(EditorHost, IndexCommitWarnsOutsideTheLevelsAndStoresAnyway)
{
    ScriptedPlatform ui;
    FakeMainWindow main;
    TheDoc().PatchForUnconvertedCallers().AddResource(LevelPassword);
    main.Rebuild(1);
    OpenResourceEditor(1);
    ASSERT_NE(ActiveEditor(), nullptr);
    auto* index = ActiveEditor()->findChild<QLineEdit*>("txtIndex");
    ASSERT_NE(index, nullptr);
    struct Case {
        long long typed;
        int stored;
        bool warned;
    };
    // 45 is stored silently and 46 with a warning; a typed -1 is stored as 255 with a warning.
    for (const Case c : {Case{5, 5, false}, Case{45, 45, false}, Case{46, 46, true}, Case{-1, 255, true}}) {
        ui.messages.clear();
        index->setText(QString::number(c.typed));
        CommitResourceEditor();
        EXPECT_EQ(TheDoc().Patch().Res(1).Index, c.stored);
        EXPECT_EQ(ui.messages.size(), c.warned ? 1u : 0u);
        // The row is relabelled through the Changed signal after every commit, warned or not.
        EXPECT_EQ(main.item(0)->text().toStdString(), "level password #" + std::to_string(c.stored));
    }
}

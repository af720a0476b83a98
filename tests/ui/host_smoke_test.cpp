#include "harness.h"
#include "ui/editors/resourceeditor.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

TEST(EditorHost, UnknownKindsOpenNoEditor)
{
    ResetProcessState();
    ScriptedPlatform ui;
    FakeMainWindow main;
    Resource r;
    r.Kind = 9;
    ProcessPatch().AppendRaw(r);
    main.Rebuild(1);
    OpenResourceEditor(1);
    EXPECT_EQ(ActiveEditor(), nullptr);
    EXPECT_EQ(CurrentResource, 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Can't edit resource");
}

TEST(EditorHost, IndexCommitWarnsOutsideTheLevelsAndStoresAnyway)
{
    ResetProcessState();
    ScriptedPlatform ui;
    FakeMainWindow main;
    ProcessPatch().AddResource(LevelPassword);
    main.Rebuild(1);
    struct Case {
        long long typed;
        int stored;
        bool warned;
    };
    for (const Case c : {Case{5, 5, false}, Case{45, 45, false}, Case{46, 46, true}, Case{-1, 255, true}}) {
        ui.messages.clear();
        CommitResourceIndex(1, c.typed);
        EXPECT_EQ(ProcessPatch().Res(1).Index, c.stored);
        EXPECT_EQ(ui.messages.size(), c.warned ? 1u : 0u);
        EXPECT_EQ(main.item(0)->text().toStdString(), "level password #" + std::to_string(c.stored));
    }
}

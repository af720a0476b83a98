// The check that follows an edit in the tables of edits the window tests
// run: it made one undo step of the name expected, or none at all, and
// undoing that step gives back what there was before.
#pragma once

#include "document/document.h"

#include <functional>
#include <gtest/gtest.h>

namespace romtest {

// `step` is the name the edit's undo step should have, or null when the edit
// should change nothing: then there is no step and the document is still
// unmodified. Otherwise the one step is undone with `undo` and `read` must
// give `before` back.
template <class Read, class Value>
void ExpectOneStepOrNone(const korvane::Document& doc, const char* step, const std::function<void()>& undo, Read read,
                         const Value& before)
{
    if (!step) {
        EXPECT_EQ(doc.History().StepCount(), 0u);
        EXPECT_FALSE(doc.IsModified());
        return;
    }
    EXPECT_EQ(doc.History().StepCount(), 1u);
    EXPECT_EQ(doc.History().UndoName(), step);
    undo();
    EXPECT_EQ(read(), before);
}

} // namespace romtest

// The common frame of every resource editor window and its contract with the
// host: a fill step when it opens, immediate edits, and a commit step each
// time it stops being the active window.
#pragma once

#include "document/patch.h"
#include "ui/common/twips.h"

#include <QWidget>

namespace korvane {

class ResourceEditor : public QWidget {
    Q_OBJECT
public:
    explicit ResourceEditor(QWidget* parent = nullptr);

    // Copies the resource's Index and Data into the controls, through the same
    // handlers as the user's edits.
    virtual void Fill() = 0;

    // The commit step, if it has not run since the editor was last active.
    void CommitIfPending();
    // The host calls this once the window is shown, so that the first
    // activation's work is done even where activation is reported late.
    void EnsureActivated();
    // Closing commits nothing: after this no commit step runs.
    void PrepareToClose() { closing_ = true; }
    // After an undo or redo changed the resource: the controls show its Index
    // and Data again. Showing them is no edit, so nothing waits to be committed.
    void Refill();

protected:
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    // What Refill shows; the fill step unless a window needs less.
    virtual void RefillControls() { Fill(); }
    // Call from handlers of user edits so that the edit is committed before the
    // next command even when no activation was reported.
    void MarkPending() { pending_ = true; }

    void changeEvent(QEvent* event) override;
    // The user cannot close an editor; some window managers offer a close
    // button or Alt+F4 whatever the window asks for.
    void closeEvent(QCloseEvent* event) override;

    static Patch& P() { return ProcessPatch(); }
    static int N();
    static Resource& Res();

    // Window sizes are given in twips (see twips.h).
    void SetFixedTwips(int width, int height);

private:
    bool pending_ = true;
    bool activatedOnce_ = false;
    bool closing_ = false;
};

} // namespace korvane

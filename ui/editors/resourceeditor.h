// The common frame of every resource editor window and its contract with the
// host: a fill step when it opens, immediate edits, and a commit step each
// time it stops being the active window.
#pragma once

#include "document/document.h"
#include "ui/common/twips.h"

#include <QWidget>

namespace korvane {

inline bool InRange(long long v, long long lo, long long hi) { return lo <= v && v <= hi; }

class ResourceEditor : public QWidget {
    Q_OBJECT
public:
    explicit ResourceEditor(Document& doc, QWidget* parent = nullptr);

    // Copies the resource's Index and Data into the controls, through the same
    // handlers as the user's edits. The host calls it through ShowResource.
    virtual void Fill() = 0;
    // The fill step as the host runs it: what the controls are given here is
    // no edit of the user's, so looking at a resource changes nothing.
    void ShowResource();

    // The commit step, if it has not run since the editor was last active.
    void CommitIfPending();
    // The host calls this once the window is shown, so that the first
    // activation's work is done even where activation is reported late.
    void EnsureActivated();
    // The window, `room` (the screen's available area less the frame) being
    // smaller, makes itself fit: where its content cannot shrink it scrolls.
    // Every editor but the layout editor fits a screen at any scale up to 2.
    virtual void FitToArea(QSize room) { (void)room; }
    // Closing commits nothing: after this no commit step runs.
    void PrepareToClose() { closing_ = true; }
    // After the resource changed elsewhere (an undo or redo): the controls
    // show its Index and Data again. Showing them is no edit, so nothing waits
    // to be committed.
    void Refill();

protected:
    // The window became active (or, where activation is reported late, was
    // shown for the first time).
    virtual void Activated() {}
    // Stores what the controls hold as one step: when another window of this
    // program becomes active, or before a command that reads the document.
    virtual void CommitEdits() {}
    // What Refill shows; the fill step unless a window needs less.
    virtual void RefillControls() { Fill(); }
    // Call from handlers of user edits so that the edit is committed before the
    // next command even when no activation was reported.
    void MarkPending() { pending_ = true; }
    // True while the controls are being given the resource's values (the
    // fill step, a refill): their change handlers then record no edit.
    bool Filling() const { return filling_; }
    bool Closing() const { return closing_; }
    // The controls show the resource anew: what the user typed before is gone.
    virtual void ForgetEdits() {}

    void changeEvent(QEvent* event) override;
    // The user cannot close an editor; some window managers offer a close
    // button or Alt+F4 whatever the window asks for.
    void closeEvent(QCloseEvent* event) override;

    Document& Doc() const { return doc_; }
    // What the editor shows; every edit goes through Doc() inside OwnEdit.
    const Patch& P() const { return doc_.Patch(); }
    // The resource shown, 1-based.
    int N() const { return doc_.CurrentResource; }
    const Resource& Res() const { return P().Res(N()); }
    // After an edit of the resource: every window that shows it follows.

    // Runs an edit this editor asks of the document: the announcement it
    // makes reaches every other window, and this one shows the edit already.
    template <class F> decltype(auto) OwnEdit(F&& edit)
    {
        struct Scope {
            bool& flag;
            explicit Scope(bool& f) : flag(f) { flag = true; }
            ~Scope() { flag = false; }
        } scope(editing_);
        return edit();
    }

    // Window sizes are given in twips (see twips.h).
    void SetFixedTwips(int width, int height);

private:
    // The document's notification: an undo, redo or another window changed
    // what this editor shows.
    void Follow(const DocumentChange& change);

    Document& doc_;
    bool editing_ = false;
    bool pending_ = true;
    bool activatedOnce_ = false;
    bool closing_ = false;
    bool filling_ = false;
};

} // namespace korvane

// What the editors with a level index box have in common: the index box
// itself, the change handler that marks the patch, the commit of the index,
// and text boxes whose typing limit does not cut a longer stored value.
#pragma once

#include "ui/editors/resourceeditor.h"

#include <QList>
#include <QSet>
#include <QString>

class QLabel;
class QLineEdit;

namespace korvane {

// The box accepts at most `limit` characters from the user.
void LimitTyping(QLineEdit* box, int limit);
// Sets the text as the program. A stored value longer than the typing limit
// (only patch files bring them) is shown whole; the limit holds again as soon
// as the user's edits bring the text within it, and until then the user can
// shorten the text but not lengthen it.
void ShowText(QLineEdit* box, const QString& text);

// Box text as the byte string the number readers take.
std::string BoxText(const QLineEdit* box);

class IndexBoxEditor : public ResourceEditor {
    Q_OBJECT
public:
    explicit IndexBoxEditor(Document& doc, QWidget* parent = nullptr);

protected:
    // "&Index:" at 120, top and the two-character index box at boxLeft, top.
    void CreateIndexBox(int boxLeft, int top = 120);
    QLabel* AddLabel(const QString& caption, const char* name, int left, int top, int width, int height,
                     QWidget* container = nullptr);
    QLineEdit* AddBox(const char* name, int limit, int left, int top, int width, int height);

    // Fill: the index box shows Index.
    void FillIndex();
    // Commit: the index box through the common index rule.
    void CommitIndex();

    // Every change and click handler: the patch is changed, and the typed
    // value must be committed before the next command. `control` names the
    // box or option group the user changed, so that the commit stores it;
    // without one the handler's edit is stored already. The fill step and
    // boxes the commit step rewrites itself ask for nothing.
    void Changed(const QObject* control = nullptr);
    // The user changed this box or option group since the last commit or
    // fill: only such values are stored, so that looking changes nothing.
    bool Touched(const QObject* control) const { return touched_.contains(control); }

    // "The value of this field is invalid." when boxes cannot be stored as
    // typed, one message naming them on a second line; each field keeps its
    // last stored value. Nothing when the list is empty.
    static void WarnInvalidValue(const QList<const QLineEdit*>& invalid);
    // The caption of the box's label without access key or colon.
    static QString FieldName(const QLineEdit* box);

    // Call at the end of the constructor: the window keeps the desktop's font
    // and grows until every caption fits (FitToFont).
    void FitCaptions();

    // The commit step of the window; it runs inside CommitEdits. Most
    // begin with CommitIndex(); the layout editor has a rule of its own.
    virtual void CommitStep() = 0;
    // The resource a commit step stores into, handed over by the document's
    // edit; only while CommitStep runs.
    Resource& Editing() const { return *editing_; }

    QLabel* lblIndex = nullptr;
    QLineEdit* txtIndex = nullptr;

    void ForgetEdits() override { touched_.clear(); }
    // Stores what the user typed and has not yet been stored, as a step of
    // its own, before another action of this window: so Ctrl+Z undoes the
    // last thing done first.
    void CommitTyped();

private:
    void CommitEdits() final;
    bool committing_ = false;
    Resource* editing_ = nullptr;
    QSet<const QObject*> touched_;
};

} // namespace korvane

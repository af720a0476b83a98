/*
 * Builds the Add levels from ROM dialog: a multi-select list of levels and one check box per level
 * kind, with OK enabled only while at least one level and one kind are chosen. Accept gathers the
 * selected rows and checked kinds. It asks about each level already in the patch with one of those
 * kinds and checks that the patch has room for every level-kind pair. Then it reads each resource
 * from the dialog's own copy of the image and hands them all to the main window in one call before
 * ending. A refusal, a lack of room or a failed read returns with the dialog still open.
 */
#include "ui/main/addlevelsdialog.h"

#include "document/patch.h"
#include "rom/levelreader.h"
#include "ui/main/mainwindow.h"
#include "ui/common/keyboard.h"
#include "ui/common/platform.h"
#include "ui/common/twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace korvane {

AddLevelsDialog::AddLevelsDialog(MainWindow* main, std::vector<std::uint8_t> image)
    : main_(main)
    , image_(std::move(image))
{
    setObjectName("frmAddLevels");
    MakeFixedDialogFrame(this);
    setWindowTitle("Add levels from ROM");
    SetFixedTwipSize(this, 5430, 3900);

    lblLevels = new QLabel("Le&vels:", this);
    lblLevels->setObjectName("lblLevels");
    Place(lblLevels, 120, 120, 1500, 255);
    lstLevels = new QListWidget(this);
    lstLevels->setObjectName("lstLevels");
    lstLevels->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The row index is the level number, from 0 to LevelCount - 1, and Accept relies on this when
    // it takes a selected row as its level.
    for (int level = 0; level < LevelCount; ++level)
        lstLevels->addItem(QString("Level %1").arg(level));
    Place(lstLevels, 120, 420, 1500, 3360);
    lblLevels->setBuddy(lstLevels);
    FirstDownSelectsFramedRow(lstLevels);

    // The Add dialog's captions and access keys for the same kinds.
    for (int k = 0; k < int(LevelKinds.size()); ++k) {
        const std::string_view caption = Kind(LevelKinds[std::size_t(k)]).caption;
        chkKind[k] = new QCheckBox(QString::fromLatin1(caption.data(), qsizetype(caption.size())), this);
        chkKind[k]->setObjectName(QString("chkKind(%1)").arg(k));
        chkKind[k]->setChecked(true);
        // The boxes step down 360 per kind from 120, so the third box (k = 2) sits at 840.
        Place(chkKind[k], 1800, 120 + 360 * k, 2200, 330);
        // Toggling any box, like a change of selection below, re-evaluates whether OK can be
        // pressed.
        connect(chkKind[k], &QCheckBox::toggled, this, &AddLevelsDialog::UpdateOK);
    }

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    Place(cmdOK, 4200, 120, 1095, 375);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    Place(cmdCancel, 4200, 600, 1095, 375);
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &AddLevelsDialog::Accept);
    connect(cmdCancel, &QPushButton::clicked, this, &AddLevelsDialog::Cancel);
    connect(lstLevels, &QListWidget::itemSelectionChanged, this, &AddLevelsDialog::UpdateOK);
    // Called once here so that OK reflects the starting state before any signal has fired.
    UpdateOK();

    FitToFont(this);
    CentreOnScreen(this, main);
}

void AddLevelsDialog::UpdateOK()
{
    // OK needs at least one checked kind and at least one selected level; either one alone leaves
    // it disabled.
    const bool anyKind = std::any_of(std::begin(chkKind), std::end(chkKind), [](QCheckBox* c) { return c->isChecked(); });
    cmdOK->setEnabled(anyKind && !lstLevels->selectedItems().isEmpty());
}

void AddLevelsDialog::Accept()
{
    // Ignored once the dialog has ended.
    if (Ended())
        return;
    std::vector<int> levels;
    // Rows are collected in row order, so the levels come out ascending whatever order the user
    // selected them in.
    for (int row = 0; row < lstLevels->count(); ++row)
        if (lstLevels->item(row)->isSelected())
            levels.push_back(row);
    std::vector<std::uint8_t> kinds;
    for (std::size_t k = 0; k < LevelKinds.size(); ++k)
        if (chkKind[k]->isChecked())
            kinds.push_back(LevelKinds[k]);
    // main_ is a QPointer and becomes null if the main window is destroyed; then nothing is added.
    if (levels.empty() || kinds.empty() || !main_)
        return;

    // A level taken twice would be patched twice over itself: the user says
    // whether that is meant, level by level.
    const Patch& patch = main_->Doc().Patch();
    std::vector<int> wanted;
    for (int level : levels) {
        bool present = false;
        // Resources are numbered from 1 to ResourceCount. A level counts as present only when some
        // resource has its index and one of the checked kinds; a resource of an unchecked kind
        // raises no question.
        for (int n = 1; n <= patch.ResourceCount() && !present; ++n)
            present = patch.Res(n).Index == level &&
                      std::find(kinds.begin(), kinds.end(), patch.Res(n).Kind) != kinds.end();
        // Any answer but Yes skips only this level; the others still go ahead.
        if (present && Ask(this, QString("Level %1 is already in this patch. Add it again?").arg(level),
                           windowTitle(), Icon::Question, Buttons::YesNo) != Answer::Yes)
            continue;
        wanted.push_back(level);
    }
    // If every level was declined, nothing is added and the dialog stays open.
    if (wanted.empty())
        return;
    levels = std::move(wanted);

    // Checked before anything is read or added; the dialog stays up with the
    // selection so the user can take fewer, knowing how many fewer.
    const std::size_t needed = levels.size() * kinds.size();
    const std::size_t room = std::size_t(MaxResources) - std::size_t(main_->Doc().Patch().ResourceCount());
    if (needed > room) {
        ShowMessage(this, Message{"The selection needs " + std::to_string(needed) + " resources, but only " +
                                      std::to_string(room) + " more fit in this patch.\r\n" +
                                      "Choose fewer levels or kinds.",
                                  MainWindow::ResourceLimitMessage().title, Icon::Warning});
        return;
    }
    // Everything is read before anything is appended, so a failure on any one resource adds none
    // of them and drops those already read.
    std::vector<Resource> read;
    read.reserve(levels.size() * kinds.size());
    for (int level : levels) {
        for (std::uint8_t kind : kinds) {
            Result<Resource> r = ReadLevelResource(image_, level, kind);
            if (r.failed()) {
                ShowMessage(this, r.message());
                return;
            }
            read.push_back(std::move(r).value());
        }
    }
    // One call appends the whole batch to the main window's patch.
    main_->AppendResources(std::move(read));
    // Success ends the dialog by the same path as the Cancel button.
    Cancel();
}

// Both the Cancel button and Dismiss end the dialog here.
void AddLevelsDialog::Cancel() { End(); }

} // namespace korvane

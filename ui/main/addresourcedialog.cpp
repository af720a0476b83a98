/*
 * Builds the Add resource dialog with one radio button per kind, grouped so that each button's id
 * is its kind, and the first one checked. Accept appends a resource of the checked kind through
 * the document, selects its row in the main list, opens it in its editor and ends the dialog.
 */
#include "ui/main/addresourcedialog.h"

#include "ui/common/twips.h"
#include "document/patch.h"
#include "ui/common/dialogs.h"
#include "ui/main/mainwindow.h"
#include "ui/main/editorhost.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace korvane {

AddResourceDialog::AddResourceDialog(MainWindow* main)
    : main_(main)
{
    setObjectName("frmAdd");
    MakeFixedDialogFrame(this);
    setWindowTitle("Add resource");
    SetFixedTwipSize(this, 3990, 2655);

    kinds_ = new QButtonGroup(this);
    for (int i = 0; i < KindCount; ++i) {
        optKind[i] = new QRadioButton(QString::fromLatin1(Kind(std::uint8_t(i)).caption.data(),
                                                         qsizetype(Kind(std::uint8_t(i)).caption.size())), this);
        optKind[i]->setObjectName(QString("optKind(%1)").arg(i));
        Place(optKind[i], 120, 120 + 360 * i, 2535, 330);
        // Button i gets id i, so checkedId() yields the kind number directly.
        kinds_->addButton(optKind[i], i);
    }
    // With the first kind checked, OK always has a kind to add.
    optKind[0]->setChecked(true);

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    Place(cmdOK, 2760, 120, 1095, 375);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    Place(cmdCancel, 2760, 600, 1095, 375);
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &AddResourceDialog::Accept);
    connect(cmdCancel, &QPushButton::clicked, this, &AddResourceDialog::Cancel);

    FitToFont(this);
    CentreOnScreen(this, main);
}

void AddResourceDialog::Accept()
{
    if (Ended())
        return;
    const int kind = kinds_->checkedId();
    // When the main window is gone, no kind is checked or the patch is full, the dialog just ends
    // without adding anything.
    if (!main_ || kind < 0 || main_->Doc().Patch().ResourceCount() >= MaxResources) {
        Cancel();
        return;
    }
    // The main list shows the new row as the document tells of it.
    const int n = main_->Doc().AddResource(static_cast<std::uint8_t>(kind));
    // AddResource returns the new resource's number, counted from 1; the main list's rows count
    // from 0, hence n - 1.
    main_->SelectRow(n - 1);
    // The editor is opened by resource number, not by row.
    OpenResourceEditor(n);
    Cancel();
}

void AddResourceDialog::Cancel() { End(); }

} // namespace korvane

#include "ui/editors/ipseditor.h"

#include "document/history.h"
#include "document/resourceops.h"
#include "ui/common/filedrop.h"
#include "document/savefile.h"
#include "rom/ips.h"
#include "ui/common/windows.h"
#include "ui/common/platform.h"

#include <QLabel>
#include <QPushButton>

namespace korvane {

namespace {
// The largest file whose body fits a resource.
constexpr std::size_t MaxImportSize = MaxResourceLength;

constexpr auto IpsFilter = "IPS (*.ips)|*.ips";

const Message NotIps{"This is not an IPS patch file.", "File rejected", Icon::Error};
} // namespace

IpsEditor::IpsEditor(Document& doc, QWidget* parent)
    : ResourceEditor(doc, parent)
{
    setObjectName("frmIPS");
    SetFixedTwips(2055, 975);

    lblSize = new QLabel(this);
    lblSize->setObjectName("lblSize");
    Place(lblSize, 120, 120, 1335, 255);
    SetWidestText(lblSize, QStringLiteral("Size: %1 bytes").arg(MaxResourceLength));
    cmdImport = new QPushButton("&Import…", this);
    cmdImport->setObjectName("cmdImport");
    Place(cmdImport, 120, 480, 855, 375);
    cmdExport = new QPushButton("&Export…", this);
    cmdExport->setObjectName("cmdExport");
    Place(cmdExport, 1080, 480, 855, 375);
    cmdExport->setEnabled(false);
    connect(cmdImport, &QPushButton::clicked, this, &IpsEditor::ImportIps);
    connect(cmdExport, &QPushButton::clicked, this, &IpsEditor::ExportIps);

    ShowIpsSize();
    AcceptFileDrops(this, ".ips", QStringLiteral("an IPS file (.ips)"), [this](const QString& path) { ImportFile(path); });
    FitToFont(this);
}

void IpsEditor::Fill()
{
    if (InRange(N(), 1, P().ResourceCount()) && Res().Length != 0)
        cmdExport->setEnabled(true);
}

void IpsEditor::RefillControls()
{
    ShowIpsSize();
    Fill();
}

void IpsEditor::ShowIpsSize()
{
    const int length = InRange(N(), 1, P().ResourceCount()) ? Res().Length : 0;
    lblSize->setText(QString("Size: %1 bytes").arg(length));
}

void IpsEditor::ImportIps()
{
    if (const auto path = ChooseFileAfresh(this, false, "Import IPS…", IpsFilter, ".ips"))
        ImportFile(*path);
}

void IpsEditor::ImportFile(const QString& path)
{
    // The body is read whole before the resource is touched, so a read that
    // fails half-way leaves it as it was. A file that cannot be opened or
    // read (a FIFO or a device among them, which are never waited on) ends
    // the command without a word.
    const ips::BodyRead read = ips::ReadBodyFile(path, MaxImportSize);
    switch (read.outcome) {
    case ips::BodyRead::NotIps: ShowMessage(MainWidget(), NotIps); return;
    case ips::BodyRead::TooLarge:
        ShowMessage(MainWidget(),
                    Message{"This file is too large to be imported into a single resource.\r\n"
                            "Please split it into multiple files and import each as a separate resource.",
                            "File rejected", Icon::Warning});
        return;
    case ips::BodyRead::CannotRead: return;
    case ips::BodyRead::Read: break;
    }
    OwnEdit([&] {
        return Doc().Edit(N(), "Import IPS", [&](Resource& r) {
            StoreBody(r, read.body);
            return true;
        });
    });
    Doc().MarkChanged();
    ShowIpsSize();
    cmdExport->setEnabled(true);
}

void IpsEditor::ExportIps()
{
    const auto path = ChooseFileAfresh(this, true, "Export IPS…", IpsFilter, ".ips");
    if (!path)
        return;
    const Resource& r = Res();
    const std::size_t length = ContentLength(r);
    const auto failure = SaveFileBytes(*path, ips::FileFromBody({r.Data.data(), length}));
    if (!failure)
        return;
    // Without a word the user would take the file for written.
    ShowMessage(MainWidget(), Message{("The IPS file could not be written.\r\n" + *failure).toStdString(),
                                      "Can't save file", Icon::Error});
}

} // namespace korvane

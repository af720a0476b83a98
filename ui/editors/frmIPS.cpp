/*
 * Shows and edits a resource holding the body of an IPS patch. Import checks a file's "PATCH"
 * header and size, then stores the bytes between that header and the three-byte trailer as the
 * resource's body through the history. Export writes the header, the stored body and "EOF" back
 * out. Both use the shared file dialog, which PrepareDialog resets first. The size label and the
 * Export button follow the resource each time the window is refilled.
 */
#include "ui/editors/frmIPS.h"

#include "document/history.h"
#include "document/resourceops.h"
#include "ui/main/filedrop.h"
#include "ui/main/modsplosno.h"
#include "ui/main/platform.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>

namespace korvane {

namespace {
constexpr char Header[] = "PATCH";
constexpr char Trailer[] = "EOF";
constexpr qint64 HeaderSize = 5;
constexpr qint64 FrameSize = 8; // header and trailer
// The largest file whose body fits a resource.
constexpr qint64 MaxImportSize = MaxResourceLength;

void PrepareDialog(const char* title)
{
    ExtDialog& dlg = extDialog();
    dlg.DefaultExt = ".ips";
    dlg.DialogTitle = title;
    dlg.Filter = "IPS (*.ips)|*.ips";
    // The name field is emptied so the last file chosen by another command, of another kind, is
    // not offered here.
    dlg.FileName.clear();
}

const Message NotIps{"This is not an IPS patch file.", "File rejected", Icon::Error};
} // namespace

frmIPS::frmIPS(QWidget* parent)
    : ResourceEditor(parent)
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
    connect(cmdImport, &QPushButton::clicked, this, &frmIPS::cmdImport_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmIPS::cmdExport_Click);

    ShowIpsSize();
    AcceptFileDrops(this, ".ips", [this](const QString& path) { ImportFile(path); });
    FitToFont(this);
}

void frmIPS::Fill()
{
    // Export needs a resource in range with a non-zero length. It starts disabled in the
    // constructor, and Fill never disables it.
    if (InRange(N(), 1, P().ResourceCount()) && Res().Length != 0)
        cmdExport->setEnabled(true);
}

void frmIPS::RefillControls()
{
    ShowIpsSize();
    Fill();
}

void frmIPS::ShowIpsSize()
{
    // Out of range, the label shows 0 bytes without reading Res().
    const int length = InRange(N(), 1, P().ResourceCount()) ? Res().Length : 0;
    lblSize->setText(QString("Size: %1 bytes").arg(length));
}

void frmIPS::cmdImport_Click()
{
    PrepareDialog("Import IPS…");
    if (!extDialog().ShowOpen(this))
        return;
    ImportFile(extDialog().FileName);
}

void frmIPS::ImportFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The first five bytes must read "PATCH". A file shorter than that reads fewer bytes and is
    // rejected too.
    if (file.read(HeaderSize) != QByteArray(Header)) {
        ShowMessage(MainWidget(), NotIps);
        return;
    }
    const qint64 size = file.size();
    if (size > MaxImportSize) {
        ShowMessage(MainWidget(),
                    Message{"This file is too large to be imported into a single resource.\r\n"
                            "Please split it into multiple files and import each as a separate resource.",
                            "File rejected", Icon::Warning});
        return;
    }
    // "PATCH" with no room for a trailer has no body to speak of: a length
    // below zero would follow.
    if (size < FrameSize) {
        ShowMessage(MainWidget(), NotIps);
        return;
    }
    // The whole body is read before the resource is touched, so a read that
    // fails half-way leaves it as it was.
    const qint64 bodySize = size - FrameSize;
    const QByteArray body = file.read(bodySize);
    if (body.size() != bodySize)
        return;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.constData()),
                                              static_cast<std::size_t>(body.size()));
    // The store runs inside ProcessHistory().Edit for resource N(), under the name "Import IPS".
    ProcessHistory().Edit(N(), "Import IPS", [&] { StoreBody(Res(), bytes); });
    ShowIpsSize();
    cmdExport->setEnabled(true);
    P().Modified = true;
}

void frmIPS::cmdExport_Click()
{
    PrepareDialog("Export IPS…");
    if (!extDialog().ShowSave(this))
        return;
    const Resource& r = Res();
    // A negative Length counts as 0, and no more bytes are written than Data holds.
    const int length = std::max<int>(r.Length, 0);
    QByteArray bytes(Header);
    bytes.append(reinterpret_cast<const char*>(r.Data.data()), std::min<qsizetype>(length, r.Data.size()));
    bytes.append(Trailer);
    QSaveFile file(extDialog().FileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return;
    const QString reason = file.errorString();
    file.cancelWriting();
    // Without a word the user would take the file for written.
    ShowMessage(MainWidget(),
                Message{("The IPS file could not be written.\r\n" + reason).toStdString(), "Can't save file", Icon::Error});
}

} // namespace korvane

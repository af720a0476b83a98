/*
 * Builds a fixed-size About box with the icon, a centred plain-text caption from AboutText and an
 * OK button. OK, Esc and a window close all end the dialog through Accept.
 */
#include "ui/info/aboutdialog.h"

#include "korvane_version.h"
#include "ui/common/twips.h"
#include "ui/info/appicon.h"
#include "ui/common/dialogs.h"
#include "ui/common/windows.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace korvane {

QString AboutDialog::AboutText()
{
    return QStringLiteral("Korvane, the Ombrelane editor\n"
                          "Version " KORVANE_VERSION "\n"
                          "\n"
                          "Written by the Korvane developers\n"
                          "\n"
                          "Released 15 December 2026\n"
                          "\n"
                          "Thanks to everyone who makes and shares level packs");
}

AboutDialog::AboutDialog(QWidget* parent)
    : ProtocolDialog(parent)
{
    setObjectName("frmAbout");
    MakeFixedDialogFrame(this);
    setWindowTitle("About Korvane");
    // The size is given in twips and may grow later through FitToFont.
    SetFixedTwipSize(this, 4710, 2910);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName("imgIcon");
    imgIcon->setPixmap(KorvaneIconPixmap(32));
    Place(imgIcon, 2100, 120, 480, 480);
    // The label stays at the 32 pixels the pixmap was drawn for.
    KeepPixelSize(imgIcon, QSize(32, 32));

    lblAbout = new QLabel(this);
    lblAbout->setObjectName("lblAbout");
    // With plain text, nothing in the caption can be taken as markup.
    lblAbout->setTextFormat(Qt::PlainText);
    lblAbout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblAbout->setWordWrap(true);
    Place(lblAbout, 120, 720, 4455, 1575);
    // Plain text shows an ampersand as itself, so the caption's "&&" is one.
    lblAbout->setText(AboutText());

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    Place(cmdOK, 1920, 2400, 855, 375);
    // As the default button, OK is pressed by Enter.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &AboutDialog::Accept);

    // The box was laid out for a small system font; the window grows until
    // every line shows.
    FitToFont(this);
    // Centring comes after FitToFont, so the window is centred at its grown size.
    CentreOnScreen(this, MainWidget());
}

// Dismiss routes Esc and a window close here as well.
void AboutDialog::Accept() { End(); }

} // namespace korvane

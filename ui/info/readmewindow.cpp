#include "ui/info/readmewindow.h"

#include "ui/common/dialogs.h"
#include "ui/common/platform.h"
#include "ui/common/twips.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringDecoder>

#include <algorithm>

#include "document/charset.h"

namespace korvane {

namespace {
QString g_folder;

// The readme ships as plain ASCII; a copy someone re-saved in UTF-8 reads as
// UTF-8, anything else as the single-byte set of the program's files.
QString DecodeLine(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return FromAnsi(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
} // namespace

QString ReadmeWindow::Folder() { return g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder; }
void ReadmeWindow::SetFolder(const QString& folder) { g_folder = folder; }

ReadmeWindow::ReadmeWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmReadme");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Readme");
    txtReadme = new QPlainTextEdit(this);
    txtReadme->setObjectName("txtReadme");
    txtReadme->setReadOnly(true);
    txtReadme->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With only a vertical scroll bar, long lines wrap instead of hiding
    // their ends off to the right.
    txtReadme->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtReadme->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The window was drawn for a fixed font of 8 pixels a character, 80 to a
    // line; a wider desktop font widens it (and KeepOnScreen keeps it on the
    // screen).
    const double scale = std::max(1.0, txtReadme->fontMetrics().horizontalAdvance(QLatin1Char('M')) / 8.0);
    setFixedSize(ScaledPx(9645, scale), ScaledPx(5700, scale));
    txtReadme->setGeometry(0, 0, width(), height());
}

void ReadmeWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReadmeWindow::Load(QWidget* main)
{
    CentreOnScreen(this, main);
    if (ReadFile() && Place(main))
        return;
    ShowMessage(main, Message{"The Readme.txt file cannot be found in the folder you installed Korvane to.",
                              "Readme file missing", Icon::Warning});
}

bool ReadmeWindow::ReadFile()
{
    QFile file(Folder() + "/Readme.txt");
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            break;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Every line, the last one too, ends with a line break.
        text += DecodeLine(line) + '\n';
    }
    txtReadme->setPlainText(text);
    return file.error() == QFileDevice::NoError;
}

bool ReadmeWindow::Place(QWidget* main)
{
    if (!main)
        return true;
    QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect area = screen->geometry();
    const QRect frame = main->frameGeometry();
    const QSize size = frameGeometry().size();
    int left = frame.x() + frame.width();
    if (left >= area.width())
        left = area.width() / 2 - size.width() / 2;
    int top = frame.y();
    if (top >= area.height())
        top = area.height() / 2 - size.height() / 2;
    move(left, top);
    KeepOnScreen(this, main, true);
    txtReadme->setGeometry(0, 0, width(), height());
    return true;
}

} // namespace korvane

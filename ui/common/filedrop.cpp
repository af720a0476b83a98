/*
 * Decides which drags a window takes and hands the one dropped file to its command. DroppedFile is
 * the test for taking a drag, and DropRefusal explains, in a fixed order of checks, why a drag was
 * not taken. FileDropFilter is owned by the window and answers its drag and drop events. It
 * accepts a drag only as a copy or link, and runs the command through the event queue after the
 * drop.
 */
#include "ui/common/filedrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>
#include <QWidget>

namespace korvane {

QString DroppedFile(const QMimeData* data, const QString& suffix)
{
    // Null data counts as a drag with no file and gives an empty path.
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    const QString path = urls.first().toLocalFile();
    // A path with the right suffix is still refused when it names a folder, a device or nothing.
    if (!path.endsWith(suffix, Qt::CaseInsensitive) || !QFileInfo(path).isFile())
        return {};
    return path;
}

QString DropRefusal(const QMimeData* data, const QString& suffix, const QString& what, Qt::DropActions actions,
                    bool windowFree)
{
    // A busy window is reported before anything about the file, since no file would be taken then.
    if (!windowFree)
        return QStringLiteral("Close the open dialog first, then drop the file again.");
    // Null data is treated as an empty list of addresses, which gives the "from this computer"
    // note.
    const QList<QUrl> urls = data && data->hasUrls() ? data->urls() : QList<QUrl>();
    if (urls.size() > 1)
        return QStringLiteral("Drop one file at a time.");
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return QStringLiteral("Only %1 from this computer can be dropped here.").arg(what);
    const QString path = urls.first().toLocalFile();
    const QFileInfo info(path);
    if (!path.endsWith(suffix, Qt::CaseInsensitive)) {
        QString why = QStringLiteral("Only %1 can be dropped here.").arg(what);
        // A dropped ".vb" file gets a pointer to the menu commands that read one.
        if (path.endsWith(QLatin1String(".vb"), Qt::CaseInsensitive))
            why += QStringLiteral(" A ROM is chosen in File ▸ Patch ROM… or Resource ▸ Add Levels from ROM….");
        return why;
    }
    if (!info.exists())
        return QStringLiteral("%1 cannot be found.").arg(info.fileName());
    if (!info.isFile())
        return QStringLiteral("%1 is a folder, a device or a pipe, not a file.").arg(info.fileName());
    // This check follows the same test as Answer: a drag offering only Move is refused even for a
    // good file.
    if (!(actions & (Qt::CopyAction | Qt::LinkAction)))
        return QStringLiteral("The file can only be moved from where it comes from; Korvane only reads a copy.");
    return {};
}

namespace {

class FileDropFilter : public QObject {
public:
    FileDropFilter(QWidget* window, const QString& suffix, const QString& what,
                   std::function<void(const QString&)> open)
        : QObject(window)
        , window_(window)
        , suffix_(suffix)
        , what_(what)
        , open_(std::move(open))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events of any other object pass through untouched.
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // The note is shown on entry only, not again at each move of the pointer.
            if (!Answer(drag) && event->type() == QEvent::DragEnter) {
                // The cursor alone does not say why; the note stays a while
                // after the button is let go.
                const QString why = DropRefusal(drag->mimeData(), suffix_, what_, drag->possibleActions(),
                                                window_->isEnabled() && !QApplication::activeModalWidget());
                QToolTip::showText(window_->mapToGlobal(drag->position().toPoint()), why, window_);
            }
            // Enter and move are consumed whether taken or refused.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!Answer(drop))
                return true;
            // The command may ask questions; it runs once the drop is over so
            // that the program the file came from is not kept waiting.
            QMetaObject::invokeMethod(
                window_, [open = open_, path = DroppedFile(drop->mimeData(), suffix_)] { open(path); },
                Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Takes the drag as a copy, or refuses it. A move is never accepted: the
    // file manager would then delete the user's file.
    bool Answer(QDropEvent* event) const
    {
        // This is the same window-free test as the one passed to DropRefusal, so the cursor and
        // the note agree.
        const bool wanted = window_->isEnabled() && !QApplication::activeModalWidget()
                            && !DroppedFile(event->mimeData(), suffix_).isEmpty();
        Qt::DropAction action = Qt::IgnoreAction;
        // Copy is preferred over link. For example, a drag offering Copy|Move is taken as Copy,
        // while one offering only Move gets IgnoreAction.
        if (event->possibleActions() & Qt::CopyAction)
            action = Qt::CopyAction;
        else if (event->possibleActions() & Qt::LinkAction)
            action = Qt::LinkAction;
        if (!wanted || action == Qt::IgnoreAction) {
            event->ignore();
            return false;
        }
        event->setDropAction(action);
        event->accept();
        return true;
    }

    QWidget* window_;
    QString suffix_;
    QString what_;
    std::function<void(const QString&)> open_;
};

} // namespace

void AcceptFileDrops(QWidget* window, const QString& suffix, const QString& what,
                     std::function<void(const QString&)> open)
{
    window->setAcceptDrops(true);
    // The filter is a child of the window and is destroyed with it.
    window->installEventFilter(new FileDropFilter(window, suffix, what, std::move(open)));
}

} // namespace korvane

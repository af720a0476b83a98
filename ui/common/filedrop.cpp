#include "ui/common/filedrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace korvane {

QString DroppedFile(const QMimeData* data, const QString& suffix)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    const QString path = urls.first().toLocalFile();
    if (!path.endsWith(suffix, Qt::CaseInsensitive) || !QFileInfo(path).isFile())
        return {};
    return path;
}

namespace {

class FileDropFilter : public QObject {
public:
    FileDropFilter(QWidget* window, const QString& suffix, std::function<void(const QString&)> open)
        : QObject(window)
        , window_(window)
        , suffix_(suffix)
        , open_(std::move(open))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            Answer(static_cast<QDropEvent*>(event));
            return true;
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
        const bool wanted = window_->isEnabled() && !QApplication::activeModalWidget()
                            && !DroppedFile(event->mimeData(), suffix_).isEmpty();
        Qt::DropAction action = Qt::IgnoreAction;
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
    std::function<void(const QString&)> open_;
};

} // namespace

void AcceptFileDrops(QWidget* window, const QString& suffix, std::function<void(const QString&)> open)
{
    window->setAcceptDrops(true);
    window->installEventFilter(new FileDropFilter(window, suffix, std::move(open)));
}

} // namespace korvane

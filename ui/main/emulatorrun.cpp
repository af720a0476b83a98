#include "ui/main/emulatorrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <vector>

namespace korvane {

EmulatorCommand EmulatorFromEnvironment()
{
    const QString command = qEnvironmentVariable(EmulatorVariable).trimmed();
    if (command.isEmpty())
        return EmulatorCommand{DefaultEmulator, {}, false};
    QStringList words = QProcess::splitCommand(command);
    EmulatorCommand e;
    e.fromVariable = true;
    if (!words.isEmpty())
        e.program = words.takeFirst();
    e.arguments = words;
    return e;
}

QString FindProgram(const QString& program, const QString& path, const QStringList& extraFolders)
{
    if (program.isEmpty())
        return {};
    if (program.contains('/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    QStringList folders = path.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    folders += extraFolders;
    return QStandardPaths::findExecutable(program, folders);
}

EmulatorRun::EmulatorRun(QObject* parent) : QObject(parent) {}

EmulatorRun::~EmulatorRun()
{
    // QProcess ends its process when it goes; one still running is let go
    // instead, to run on after this program.
    if (Running()) {
        process_->disconnect();
        // Kept, never destroyed, where the leak checker sees it is meant to
        // last: destroying it would end the emulator.
        static auto* const letGo = new std::vector<QProcess*>;
        letGo->push_back(process_.release());
    }
}

bool EmulatorRun::Running() const { return process_ && process_->state() != QProcess::NotRunning; }

qint64 EmulatorRun::ProcessId() const { return Running() ? process_->processId() : 0; }

void EmulatorRun::End()
{
    if (!process_)
        return;
    if (Running()) {
        process_->disconnect(this);
        process_->terminate();
        if (!process_->waitForFinished(PoliteEndMs)) {
            process_->kill();
            process_->waitForFinished(PoliteEndMs);
        }
    }
    process_.reset();
    if (!folder_.isEmpty())
        QDir(folder_).removeRecursively();
    folder_.clear();
}

bool EmulatorRun::Start(const QString& program, const QStringList& arguments, const QString& folder)
{
    End();
    process_ = std::make_unique<QProcess>();
    folder_ = folder;
    // Mednafen writes its log, and the reason it gives up, to standard
    // output. A file rather than a pipe: the emulator outlives this program,
    // and a pipe nobody reads would stop it.
    log_ = QDir(folder).filePath("emulator.log");
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(log_);
    process_->setStandardInputFile(QProcess::nullDevice());
    connect(process_.get(), &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { Finished(code, status == QProcess::CrashExit); });
    started_.start();
    process_->start(program, arguments);
    if (!process_->waitForStarted()) {
        process_.reset();
        return false;
    }
    return true;
}

void EmulatorRun::Finished(int exitCode, bool crashed)
{
    if ((exitCode != 0 || crashed) && started_.elapsed() < EarlyEndMs)
        emit EndedEarly(crashed ? -1 : exitCode, LastLines(log_, LogLines));
}

QString LastLines(const QString& path, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A log can be long; its end is what says why.
    constexpr qint64 tail = 16384;
    if (f.size() > tail)
        f.seek(f.size() - tail);
    QStringList all = QString::fromLocal8Bit(f.readAll()).split('\n');
    while (!all.isEmpty() && all.back().trimmed().isEmpty())
        all.removeLast();
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join('\n');
}

} // namespace korvane

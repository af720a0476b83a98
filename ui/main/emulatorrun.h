// Finding the emulator that test-play starts, and running one at a time: a
// new test ends the emulator the last one started, and an emulator that
// gives up at once says why.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace korvane {

// Debian installs games outside the usual PATH: /usr/games/mednafen.
inline const QStringList GamesFolders = {QStringLiteral("/usr/games")};
inline constexpr char EmulatorVariable[] = "KORVANE_EMULATOR";
inline constexpr char DefaultEmulator[] = "mednafen";

// The command test-play runs: KORVANE_EMULATOR split as a shell would (the
// ROM is added at its end), or mednafen when it is unset or blank.
struct EmulatorCommand {
    QString program;
    QStringList arguments;
    bool fromVariable = false;
};
EmulatorCommand EmulatorFromEnvironment();

// The program's full path, or empty when there is none: a name holding a
// slash is taken as it is; a bare name is looked for in the folders of
// `path` (as PATH lists them), then in `extraFolders`.
QString FindProgram(const QString& program, const QString& path, const QStringList& extraFolders);

// The emulator this run of the program started last, if it still runs.
class EmulatorRun : public QObject {
    Q_OBJECT
public:
    explicit EmulatorRun(QObject* parent = nullptr);
    // An emulator still running is left alone: closing the program does not
    // end the game being played.
    ~EmulatorRun() override;

    // Ends the emulator started last, if it still runs, and removes its
    // folder; then starts `program` with `arguments` in `folder`, its output
    // going to a log there. False, and nothing running, when it cannot be
    // started.
    bool Start(const QString& program, const QStringList& arguments, const QString& folder);
    // Ends the emulator started last: asked to stop, then forced after
    // about two seconds. Only that process, by its id.
    void End();

    bool Running() const;
    qint64 ProcessId() const;

    // How long an emulator may run and still count as having failed to start
    // when it ends with an error.
    static constexpr int EarlyEndMs = 4000;
    static constexpr int PoliteEndMs = 2000;
    // How many of its last lines a failure shows: mednafen's reason is its
    // last line, and more of its long build lines would make the message
    // taller than a 768-pixel screen at twice the size.
    static constexpr int LogLines = 6;

signals:
    // It ended with an error status within EarlyEndMs of its start; `log` is
    // the last lines it wrote.
    void EndedEarly(int exitCode, const QString& log);

private:
    void Finished(int exitCode, bool crashed);

    std::unique_ptr<QProcess> process_;
    QString folder_;
    QString log_;
    QElapsedTimer started_;
};

// The last `lines` lines of the text file at `path`.
QString LastLines(const QString& path, int lines);

} // namespace korvane

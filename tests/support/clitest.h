// Running korvane-cli as a whole process, for the tests of its commands and
// the benchmarks that time them.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace romtest {

struct CliRun {
    int exitCode = -1; // -1 when the program crashed or did not end in time
    std::string out, err;
};

// `program` run to its end with `input` on its standard input; standard
// output is collected, or goes to `stdoutFile` when one is named (opened with
// `stdoutMode`: QIODevice::Append for ">>").
inline CliRun RunProcess(const QString& program, const QStringList& args, const QString& stdoutFile = {},
                         const QByteArray& input = {}, QIODevice::OpenMode stdoutMode = QIODevice::Truncate)
{
    QProcess p;
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile, stdoutMode);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    CliRun r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// `argv` (the program first) run to its end with its arguments as raw bytes,
// which QProcess cannot pass: it takes text. Standard output and error go to
// the files named (/dev/null drops them). The exit status, or -1 when the
// program did not exit by itself.
inline int SpawnProcess(std::vector<std::string> argv, const char* outFile, const char* errFile)
{
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

#ifdef KORVANE_CLI_PATH
// The tool of this build.
inline CliRun Cli(const QStringList& args, const QString& stdoutFile = {}, const QByteArray& input = {},
                  QIODevice::OpenMode stdoutMode = QIODevice::Truncate)
{
    return RunProcess(QStringLiteral(KORVANE_CLI_PATH), args, stdoutFile, input, stdoutMode);
}
#endif

} // namespace romtest

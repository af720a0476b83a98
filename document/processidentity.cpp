#include "document/processidentity.h"

#include "document/savefile.h"

#include <QList>
#include <QSysInfo>
#include <cerrno>
#include <climits>
#include <csignal>
#include <optional>
#include <unistd.h>

namespace korvane {

namespace {

// The state of a process and its start time, from /proc/<pid>/stat. The
// command name may hold spaces and parentheses, so the fields are counted
// from the last ')'.
struct ProcStat {
    char state = '?';
    quint64 startTime = 0;
};

std::optional<ProcStat> ReadProcStat(qint64 pid)
{
    const QByteArray text = ReadSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Field 3 (state) comes first after the name; field 22 is the start time.
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20 || fields[0].isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields[19].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ProcStat{fields[0][0], start};
}

} // namespace

ProcessIdentity ThisProcess()
{
    ProcessIdentity me;
    me.pid = ::getpid();
    if (auto st = ReadProcStat(me.pid))
        me.startTime = st->startTime;
    me.bootId = QString::fromLatin1(ReadSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
    me.host = QSysInfo::machineHostName();
    return me;
}

bool IsRunning(const ProcessIdentity& who)
{
    static const ProcessIdentity me = ThisProcess();
    if (!who.host.isEmpty() && !me.host.isEmpty() && who.host != me.host)
        return true;
    if (!who.bootId.isEmpty() && !me.bootId.isEmpty() && who.bootId != me.bootId)
        return false;
    if (who.pid <= 0 || who.pid > INT_MAX)
        return false;
    if (::kill(static_cast<pid_t>(who.pid), 0) != 0 && errno == ESRCH)
        return false;
    const auto st = ReadProcStat(who.pid);
    // A process this user may not look into (/proc mounted with hidepid):
    // when in doubt what it left is left alone.
    if (!st)
        return true;
    // A zombie has ended; only its parent has not yet collected it.
    if (st->state == 'Z' || st->state == 'X')
        return false;
    return st->startTime == who.startTime;
}

} // namespace korvane

// Which process is which, across pid reuse and reboots: the recovery copies
// name their writer with it, and test play tells its own folders from those
// of programs still running.
#pragma once

#include <QString>
#include <QtGlobal>

namespace korvane {

// The pid alone is not enough: pids are reused, so the start time (clock
// ticks after boot, from /proc/<pid>/stat) and the boot the process ran in
// are kept with it.
struct ProcessIdentity {
    qint64 pid = 0;
    quint64 startTime = 0;
    QString bootId; // /proc/sys/kernel/random/boot_id; empty when unknown
    QString host;   // empty when unknown

    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

ProcessIdentity ThisProcess();

// True while the process that `who` names is still running. A process of
// another host cannot be looked at from here, so it counts as running: what
// it left is left alone rather than taken from a program someone still uses.
bool IsRunning(const ProcessIdentity& who);

} // namespace korvane

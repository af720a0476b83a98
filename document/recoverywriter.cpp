/*
 * Runs one worker thread that does this program's recovery-copy writes and removals in the order
 * they were posted. Submit and Remove queue a Request under the mutex and wake the worker. Run
 * takes the whole queue at once, acts only on its last request with the lock released, and keeps
 * busy_ set meanwhile, so that Flush waits until the queue is empty and no batch is in progress.
 * Fail keeps only the first reason, which TakeFailure hands out once. The destructor sets
 * stopping_ and joins, but Run empties the queue before it leaves.
 */
#include "document/recoverywriter.h"

#include <utility>

namespace korvane {

RecoveryWriter::RecoveryWriter(const QString& folder) : self_(ThisProcess()), paths_(NewRecoveryCopyPaths(folder, self_))
{
    // Started in the body so that every member the worker reads, the mutex and paths_ among them,
    // already exists.
    worker_ = std::thread([this] { Run(); });
}

RecoveryWriter::~RecoveryWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void RecoveryWriter::Submit(std::shared_ptr<const Patch> snapshot, const QString& documentPath,
                            const QDateTime& lastChange)
{
    Request r;
    r.kind = Request::Snapshot;
    r.snapshot = std::move(snapshot);
    r.documentPath = documentPath;
    r.lastChange = lastChange;
    Post(std::move(r));
}

void RecoveryWriter::Submit(const Patch& patch, const QString& documentPath, const QDateTime& lastChange)
{
    Submit(std::make_shared<const Patch>(patch), documentPath, lastChange);
}

void RecoveryWriter::Remove()
{
    Request r;
    r.kind = Request::Removal;
    Post(std::move(r));
}

void RecoveryWriter::Flush()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && !busy_; });
}

std::optional<QString> RecoveryWriter::TakeFailure()
{
    std::lock_guard lock(mutex_);
    return std::exchange(failure_, std::nullopt);
}

void RecoveryWriter::Post(Request request)
{
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void RecoveryWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        // Nothing pending after a wake means stopping_ is set, so the loop ends only once every
        // request is done.
        if (pending_.empty())
            break;
        // Requests posted while a write runs pile up and are handled together by the next batch.
        std::vector<Request> batch = std::exchange(pending_, {});
        busy_ = true;
        // Released so that Submit and Remove never wait for the disk.
        lock.unlock();
        // Of the writes and removals waiting only the last counts.
        const Request* last = batch.empty() ? nullptr : &batch.back();
        if (last && last->kind == Request::Removal) {
            if (auto failure = RemoveRecoveryCopy(paths_.copy))
                Fail(*failure);
        } else if (last) {
            if (auto failure =
                    WriteRecoveryCopy(paths_, *last->snapshot, last->documentPath, last->lastChange, self_))
                Fail(*failure);
        }
        // The snapshots are let go before the lock is taken again, so freeing a large patch does
        // not hold up Post.
        batch.clear();
        lock.lock();
        busy_ = false;
        if (pending_.empty())
            idle_.notify_all();
    }
    idle_.notify_all();
}

void RecoveryWriter::Fail(const QString& reason)
{
    {
        std::lock_guard lock(mutex_);
        // failed_ stays set after TakeFailure empties failure_, so later failures are neither kept
        // nor reported.
        if (failed_)
            return;
        failed_ = true;
        failure_ = reason;
    }
    // Called outside the lock, so a handler that calls TakeFailure does not deadlock on the
    // non-recursive mutex.
    if (onFailure_)
        onFailure_();
}

} // namespace korvane

#pragma once

#include "tools/reg/FileOps.h"

#include <cerrno>

// The real file calls, except that the disk fills up after `budget` bytes (the call that crosses it
// writes what still fits, then fails with ENOSPC, as a full disk does), or that call number
// `failCall` (counting every call from 0) fails with `failError` without doing anything.
class FaultyFileOps : public FileOps {
public:
    qint64 budget = -1; // unlimited
    int failCall = -1;  // none
    int failError = ENOSPC;

    int calls = 0;
    qint64 written = 0;

    int open(const QByteArray& path, int flags, int mode) override {
        return injected() ? -1 : FileOps::open(path, flags, mode);
    }
    qint64 write(int fd, const char* data, qint64 size) override {
        if (injected())
            return -1;
        const qint64 allowed = room(size);
        if (allowed > 0 && FileOps::write(fd, data, allowed) != allowed)
            return -1;
        return account(allowed, size);
    }
    qint64 copy(int from, qint64 offset, int to, qint64 size) override {
        if (injected())
            return -1;
        const qint64 allowed = room(size);
        if (allowed > 0 && FileOps::copy(from, offset, to, allowed) != allowed)
            return -1;
        return account(allowed, size);
    }
    int sync(int fd) override { return injected() ? -1 : FileOps::sync(fd); }
    int close(int fd) override {
        if (injected()) {
            FileOps::close(fd); // a failed close still releases the descriptor
            errno = failError;
            return -1;
        }
        return FileOps::close(fd);
    }
    int rename(const QByteArray& from, const QByteArray& to) override {
        return injected() ? -1 : FileOps::rename(from, to);
    }

private:
    bool injected() {
        if (calls++ != failCall)
            return false;
        errno = failError;
        return true;
    }
    qint64 room(qint64 size) const {
        return budget < 0 ? size : std::min(size, std::max<qint64>(0, budget - written));
    }
    qint64 account(qint64 allowed, qint64 size) {
        written += allowed;
        if (allowed == size)
            return size;
        errno = ENOSPC;
        return -1;
    }
};

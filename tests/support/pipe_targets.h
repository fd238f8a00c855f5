// SPDX-License-Identifier: GPL-3.0-or-later
// Targets of a save that are not files, made in a test's own folder: a
// named pipe that a thread drains, and a character device with the null
// device's numbers (1, 3). A named pipe that nobody reads is a plain
// ::mkfifo.
#pragma once

#include <cerrno>
#include <string>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ruvo::test {

// A named pipe at `path` whose read end is open from the start, so that a
// writer finds its reader at once, and a thread that takes everything the
// writer puts in until the writer closes the pipe.
class DrainedPipe
{
public:
    explicit DrainedPipe(const std::string& path)
    {
        if (::mkfifo(path.c_str(), 0600) != 0 || ::pipe2(mWake, O_CLOEXEC) != 0)
            return;
        // Non-blocking: the open does not wait for a writer.
        mFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (mFd >= 0)
            mThread = std::thread([this] { drain(); });
    }
    ~DrainedPipe()
    {
        if (mThread.joinable()) {
            // No writer came (the pipe may have been replaced): the wait ends.
            const char byte = 0;
            [[maybe_unused]] const ssize_t written = ::write(mWake[1], &byte, 1);
            mThread.join();
        }
        for (int fd : mWake)
            if (fd >= 0)
                ::close(fd);
    }
    DrainedPipe(const DrainedPipe&) = delete;
    DrainedPipe& operator=(const DrainedPipe&) = delete;

    bool ready() const { return mFd >= 0; }
    // All that the writer put in; waits until it closed the pipe. Asked only
    // while the pipe is still a pipe that a writer opened.
    std::string bytes()
    {
        if (mThread.joinable())
            mThread.join();
        return mBytes;
    }

private:
    void drain()
    {
        // Before any writer came, a read finds none and gives 0: the wait
        // for the first writer (its data, or its close) comes first.
        pollfd wait[2] = {{mFd, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        while (::poll(wait, 2, -1) < 0 && errno == EINTR) {
        }
        if (wait[0].revents != 0) {
            const int flags = ::fcntl(mFd, F_GETFL);
            ::fcntl(mFd, F_SETFL, flags & ~O_NONBLOCK);
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::read(mFd, buffer, sizeof buffer);
                if (got > 0)
                    mBytes.append(buffer, static_cast<std::size_t>(got));
                else if (got < 0 && errno == EINTR)
                    continue;
                else
                    break;
            }
        }
        ::close(mFd);
    }

    int mFd = -1;
    int mWake[2] = {-1, -1};
    std::string mBytes;
    std::thread mThread;
};

// Makes a character device with the null device's numbers at `path`: true
// when it is there and can be written (only root may make one; a file
// system mounted without devices refuses to open it).
inline bool makeNullDevice(const std::string& path)
{
    if (::geteuid() != 0 || ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The kind of what is under `path` without following a link: S_IFIFO,
// S_IFCHR, S_IFREG...; 0 when nothing is there.
inline mode_t fileKind(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

}  // namespace ruvo::test

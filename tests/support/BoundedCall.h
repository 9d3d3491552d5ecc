// Runs a call that must not wait on a pipe, and bounds the test's own wait for it: when the
// call has not returned after the time given, a writer opens the pipe so that the call ends,
// and the caller learns that it had to. Linux only.
#pragma once

#ifndef _WIN32
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace odoline::test {

// A named pipe at path, for a call that must not wait on it; false when it cannot be made.
inline bool MakePipe(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// True when call returned by itself within limit.
inline bool ReturnsWithoutWaitingOnPipe(const std::function<void()>& call, const std::filesystem::path& pipe,
                                        std::chrono::seconds limit = std::chrono::seconds(10))
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool returned = done.wait_for(limit) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // releases a reader stuck in open()
        if (fd >= 0)
            ::close(fd);  // and one stuck in read(): end of file
    }
    runner.join();
    return returned;
}

}  // namespace odoline::test
#endif

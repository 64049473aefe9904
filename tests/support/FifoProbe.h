#pragma once
// A FIFO standing where a file is expected, and a watchdog that tells whether
// a reader got stuck on it. When the reader has not returned after the wait,
// the watchdog opens the FIFO's write end (which frees a reader blocked in
// open) and closes it again (which ends a blocked read), so that a reader
// that blocks fails its test instead of hanging it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

class FifoProbe {
public:
    explicit FifoProbe(std::string path) : path_(std::move(path)) { made_ = ::mkfifo(path_.c_str(), 0600) == 0; }
    ~FifoProbe() { ::unlink(path_.c_str()); }
    FifoProbe(const FifoProbe&) = delete;
    FifoProbe& operator=(const FifoProbe&) = delete;

    bool Made() const { return made_; }
    const std::string& Path() const { return path_; }

    // Runs read(); true when it returned by itself within the wait, false
    // when the watchdog had to free it.
    template <class F>
    bool ReturnsWithoutBlocking(F&& read, std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) {
        std::atomic<bool> done{false}, freed{false};
        std::thread watchdog([&] {
            const auto until = std::chrono::steady_clock::now() + wait;
            while (!done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            while (!done) {
                // Fails with ENXIO while no reader holds the FIFO open.
                const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    freed = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        read();
        done = true;
        watchdog.join();
        return !freed;
    }

private:
    std::string path_;
    bool made_ = false;
};

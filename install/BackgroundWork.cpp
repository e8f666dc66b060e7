#include "install/BackgroundWork.h"

#include <chrono>
#include <future>
#include <thread>

namespace quorw::install {

namespace {

constexpr std::chrono::milliseconds kEventInterval{15};

// The work reads the caller's buffers, so it must be over before they go,
// also when handling events throws.
class JoinOnExit {
public:
    explicit JoinOnExit(std::thread& worker) : worker_(worker) {}
    ~JoinOnExit()
    {
        if (worker_.joinable())
            worker_.join();
    }
    JoinOnExit(const JoinOnExit&) = delete;
    JoinOnExit& operator=(const JoinOnExit&) = delete;

private:
    std::thread& worker_;
};

} // namespace

void runWhileHandlingEvents(InstallHost& host, const std::function<void()>& work,
                            const std::function<void()>& afterEvents)
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    JoinOnExit joinOnExit(worker);
    while (done.wait_for(kEventInterval) != std::future_status::ready) {
        host.ProcessMessages();
        afterEvents();
    }
    worker.join();
    done.get();
}

} // namespace quorw::install

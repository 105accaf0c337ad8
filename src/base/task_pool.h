// The worker pool that runs command tasks (standalone Asio).
#pragma once

#include <functional>
#include <memory>

namespace kestrium {

class TaskPool {
public:
    explicit TaskPool(unsigned threads = 0);  // 0: one per core, at least 4
    ~TaskPool();                              // waits for running tasks
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void post(std::function<void()> task);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrium

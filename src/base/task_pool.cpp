/*
 * Runs posted tasks on a fixed number of Asio threads, held behind Impl so that task_pool.h needs
 * no Asio header.
 */
#include "base/task_pool.h"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <thread>

namespace kestrium {

struct TaskPool::Impl {
    explicit Impl(unsigned n) : pool(n) {}
    asio::thread_pool pool;
};

TaskPool::TaskPool(unsigned threads) {
    // hardware_concurrency may return 0 when the count is unknown; the minimum of 4 covers that
    // too.
    if (threads == 0) threads = std::max(4u, std::thread::hardware_concurrency());
    impl_ = std::make_unique<Impl>(threads);
}

// Defined here because unique_ptr needs the complete Impl to delete it; join also waits for tasks
// still queued.
TaskPool::~TaskPool() { impl_->pool.join(); }

void TaskPool::post(std::function<void()> task) { asio::post(impl_->pool, std::move(task)); }

}  // namespace kestrium

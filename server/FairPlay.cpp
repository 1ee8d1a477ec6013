/*
 * Hands replay checks from blocked callers to a fixed set of worker threads. One mutex guards the
 * queue, the stop flag and the verdicts. The verifier itself runs outside it, so checks can
 * overlap.
 */
#include "server/FairPlay.h"

#include <algorithm>
#include <exception>

namespace server {

// Lives on the stack of the Verify call that made it; the queue holds only a pointer, valid
// because Verify waits for the verdict.
struct ReplayVerifierPool::Job {
    ReplayRequest request;
    std::optional<ReplayVerdict> verdict;
    std::condition_variable done;
};

ReplayVerifierPool::ReplayVerifierPool(ReplayVerifier verifier, int workers, int maxQueued)
    : verifier_(std::move(verifier)), maxQueued_(static_cast<std::size_t>(std::max(1, maxQueued))) {
    for (int i = 0; i < std::max(1, workers); ++i) threads_.emplace_back([this] { Work(); });
}

ReplayVerifierPool::~ReplayVerifierPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
    // Callers still waiting get a refusal.
    std::lock_guard<std::mutex> lock(mutex_);
    for (Job* job : queue_) {
        job->verdict = ReplayVerdict{false, -1, 0, 0, "the server is stopping; the replay was not checked"};
        job->done.notify_all();
    }
    queue_.clear();
}

std::optional<ReplayVerdict> ReplayVerifierPool::Verify(ReplayRequest request) {
    Job job;
    job.request = std::move(request);
    std::unique_lock<std::mutex> lock(mutex_);
    // The limit counts waiting jobs only, not those a worker has already taken.
    if (stopping_ || queue_.size() >= maxQueued_) return std::nullopt;
    queue_.push_back(&job);
    wake_.notify_one();
    job.done.wait(lock, [&] { return job.verdict.has_value(); });
    return std::move(job.verdict);
}

std::size_t ReplayVerifierPool::Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void ReplayVerifierPool::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // Stopping comes before the queue: jobs not yet started are left for the destructor to
        // refuse.
        if (stopping_) return;
        Job* job = queue_.front();
        queue_.pop_front();
        lock.unlock();
        ReplayVerdict verdict;
        try {
            verdict = verifier_(job->request);
        } catch (const std::exception& e) {
            verdict = ReplayVerdict{false, -1, 0, 0, std::string("the replay could not be checked: ") + e.what()};
        }
        lock.lock();
        // Set and notified under the mutex, so the waiting caller cannot return and destroy the
        // Job in between.
        job->verdict = std::move(verdict);
        job->done.notify_all();
    }
}

}  // namespace server

#include "server/FairPlay.h"

#include <algorithm>
#include <exception>

namespace server {

struct ReplayVerifierPool::Job {
    ReplayRequest request;
    std::optional<ReplayVerdict> verdict;
    std::condition_variable done;
};

ReplayVerifierPool::ReplayVerifierPool(ReplayVerifier verifier, int workers, int maxQueued, int maxQueuedPerPlayer)
    : verifier_(std::move(verifier)),
      maxQueued_(static_cast<std::size_t>(std::max(1, maxQueued))),
      maxPerPlayer_(static_cast<std::size_t>(std::max(1, maxQueuedPerPlayer))) {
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
    for (auto& [player, jobs] : waiting_)
        for (Job* job : jobs) {
            job->verdict = ReplayVerdict{false, -1, 0, 0, "the server is stopping; the replay was not checked", {}};
            job->done.notify_all();
        }
    waiting_.clear();
    turns_.clear();
    queued_ = 0;
}

std::optional<ReplayVerdict> ReplayVerifierPool::Verify(ReplayRequest request, const std::string& player) {
    Job job;
    job.request = std::move(request);
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_ || queued_ >= maxQueued_) return std::nullopt;
    auto& mine = waiting_[player];
    if (mine.size() >= maxPerPlayer_) return std::nullopt;
    if (mine.empty()) turns_.push_back(player);
    mine.push_back(&job);
    ++queued_;
    wake_.notify_one();
    job.done.wait(lock, [&] { return job.verdict.has_value(); });
    return std::move(job.verdict);
}

std::size_t ReplayVerifierPool::Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_;
}

void ReplayVerifierPool::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || queued_ > 0; });
        if (stopping_) return;
        // The player whose turn it is gives one check, then goes to the back of the line.
        const std::string player = std::move(turns_.front());
        turns_.pop_front();
        auto it = waiting_.find(player);
        Job* job = it->second.front();
        it->second.pop_front();
        if (it->second.empty())
            waiting_.erase(it);
        else
            turns_.push_back(player);
        --queued_;
        lock.unlock();
        ReplayVerdict verdict;
        try {
            verdict = verifier_(job->request);
        } catch (const std::exception& e) {
            verdict = ReplayVerdict{false, -1, 0, 0, std::string("the replay could not be checked: ") + e.what(), {}};
        }
        lock.lock();
        job->verdict = std::move(verdict);
        job->done.notify_all();
    }
}

}  // namespace server

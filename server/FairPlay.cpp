/*
 * Checks replays on a fixed set of threads and shares them out by how much CPU each player used
 * lately. Verify queues a job under its player and blocks; a Work thread picks a job, runs the
 * verifier without the lock, charges the cost to the player and wakes the caller. mutex_ guards
 * the queues, the turn list, the spending table and the stop flag. A player stands in turns_ once
 * while having waiting jobs, and queued_ is the total over the players' queues, so the three must
 * change together.
 */
#include "server/FairPlay.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace server {

// Lives on the stack of Verify, while the queues hold plain pointers to it. That works because
// Verify does not return before verdict or dropped is set under the mutex.
struct ReplayVerifierPool::Job {
    ReplayRequest request;
    std::optional<ReplayVerdict> verdict;
    bool dropped = false;  // its place went to a player who spent less: the caller is told busy
    std::condition_variable done;
};

// Limits below 1 are raised to 1, so a setting of 0 still allows one waiting check.
ReplayVerifierPool::ReplayVerifierPool(ReplayVerifier verifier, int workers, int maxQueued, int maxQueuedPerPlayer)
    : verifier_(std::move(verifier)),
      maxQueued_(static_cast<std::size_t>(std::max(1, maxQueued))),
      maxPerPlayer_(static_cast<std::size_t>(std::max(1, maxQueuedPerPlayer))) {
    // With two or more, one thread checks only for players who spent little lately.
    const int n = std::max(1, workers);
    // With 4 workers, thread 0 is the light one and three take any job. A single worker is never
    // light, or heavy jobs would wait forever.
    for (int i = 0; i < n; ++i) threads_.emplace_back([this, light = n >= 2 && i == 0] { Work(light); });
}

ReplayVerifierPool::~ReplayVerifierPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The mutex is released before joining because workers need it to see the flag and leave. A
    // check already running finishes first. After the join no worker can take a job, so what is
    // left in waiting_ is answered here.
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

// Gives nullopt when stopping, when the player has too many checks waiting, or when the queue is
// full and this check gets or keeps no place. Otherwise blocks until there is a verdict.
std::optional<ReplayVerdict> ReplayVerifierPool::Verify(ReplayRequest request, const std::string& player) {
    Job job;
    job.request = std::move(request);
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) return std::nullopt;
    // Counts waiting checks; one that a worker has already taken is no longer included.
    if (auto it = waiting_.find(player); it != waiting_.end() && it->second.size() >= maxPerPlayer_)
        return std::nullopt;
    if (queued_ >= maxQueued_) {
        // Full: the last waiting check of the player who spent the most lately gives its place,
        // when that is more than this player spent.
        const auto now = std::chrono::steady_clock::now();
        const double mine = SpentNow(player, now);
        const std::string* heaviest = nullptr;
        // Starting from the caller's own spending makes the comparison strict: with 2 s spent, a
        // player at 9 s loses a place before one at 5 s, but if the others spent 2 s or less the
        // newcomer is refused.
        double most = mine;
        for (const std::string& t : turns_)
            if (const double spent = SpentNow(t, now); spent > most) most = spent, heaviest = &t;
        if (!heaviest) return std::nullopt;
        auto it = waiting_.find(*heaviest);
        // The newest check goes, so the player's older ones keep their order.
        Job* out = it->second.back();
        it->second.pop_back();
        if (it->second.empty()) {
            // heaviest points into turns_ and is invalid after this erase, so the map entry is
            // removed through the iterator.
            turns_.erase(std::find(turns_.begin(), turns_.end(), *heaviest));
            waiting_.erase(it);
        }
        --queued_;
        out->dropped = true;
        out->done.notify_all();
    }
    auto& mine = waiting_[player];
    // Joining the line just for the first waiting job keeps the player in it once.
    if (mine.empty()) turns_.push_back(player);
    mine.push_back(&job);
    ++queued_;
    // Wakes every worker, because a single wake-up could land on the light thread, which may have
    // to pass this job over.
    wake_.notify_all();
    job.done.wait(lock, [&] { return job.verdict.has_value() || job.dropped; });
    if (job.dropped) return std::nullopt;
    return std::move(job.verdict);
}

// Halves the recorded CPU time for each minute passed: 8 s becomes 1 s after three minutes. It
// stores the decayed value and its time, so the caller must hold mutex_ and repeated calls do not
// decay the same minutes twice. An unknown player counts as 0 and gets no entry.
double ReplayVerifierPool::SpentNow(const std::string& player, std::chrono::steady_clock::time_point now) {
    auto it = spent_.find(player);
    if (it == spent_.end()) return 0;
    const double minutes = std::chrono::duration<double>(now - it->second.at).count() / 60;
    it->second.cpu *= std::exp2(-minutes);
    it->second.at = now;
    return it->second.cpu;
}

std::size_t ReplayVerifierPool::Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_;
}

void ReplayVerifierPool::Work(bool light) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The player who spent the least lately gives one check, then goes to the back of the line.
        auto pick = turns_.end();
        // True when stopping or when pick is set; false sends the thread back to waiting.
        const auto choose = [&] {
            if (stopping_ || queued_ == 0) return stopping_;
            const auto now = std::chrono::steady_clock::now();
            const auto fits = [&](const std::string& t) {
                const double s = waiting_.find(t)->second.front()->request.gameSeconds;
                // The light thread looks at the player's first waiting check: both its game length
                // and the player's recent spending must be small.
                return !light || (s <= kLightRunSeconds && SpentNow(t, now) < kLightCpuSeconds);
            };
            pick = turns_.end();
            double least = 0;
            for (auto t = turns_.begin(); t != turns_.end(); ++t)
                if (fits(*t))
                    if (const double spent = SpentNow(*t, now); pick == turns_.end() || spent < least)
                        least = spent, pick = t;
            return pick != turns_.end();
        };
        // What another player spent decays while the light thread waits: it looks again now and then.
        while (!choose()) wake_.wait_for(lock, std::chrono::milliseconds(200));
        if (stopping_) return;
        // Taken out before the erase destroys the element; the name is needed again for the queue
        // and the charge.
        const std::string player = std::move(*pick);
        turns_.erase(pick);
        auto it = waiting_.find(player);
        Job* job = it->second.front();
        it->second.pop_front();
        if (it->second.empty())
            waiting_.erase(it);
        else
            turns_.push_back(player);
        --queued_;
        // The verifier runs unlocked so others can queue and work. The job has left waiting_, so
        // it can no longer be dropped, and its caller keeps it alive by waiting.
        lock.unlock();
        ReplayVerdict verdict;
        try {
            verdict = verifier_(job->request);
        } catch (const std::exception& e) {
            // An exception becomes a failed verdict; otherwise it would end the thread's function
            // and the process, and the caller would get no answer.
            verdict = ReplayVerdict{false, -1, 0, 0, std::string("the replay could not be checked: ") + e.what(), {}};
        }
        lock.lock();
        Spent& spent = spent_[player];
        // Earlier spending decays before the new cost is added: 4 s from a minute ago plus 3 s now
        // makes 5 s.
        spent.cpu = SpentNow(player, std::chrono::steady_clock::now()) + verdict.cpuSeconds;
        spent.at = std::chrono::steady_clock::now();
        // The sweep may erase the entry that spent refers to, so spent must not be used after it.
        if (spent_.size() > 4096)  // forget the players who spent nothing lately
            for (auto it = spent_.begin(); it != spent_.end();)
                it = it->second.cpu < 1e-3 && !waiting_.count(it->first) ? spent_.erase(it) : std::next(it);
        // Set under the lock and touched last: once the lock is released, the caller may return
        // and the job is gone.
        job->verdict = std::move(verdict);
        job->done.notify_all();
    }
}

}  // namespace server

#pragma once

#include "CatalogueFixtures.h"

#include <QDeadlineTimer>
#include <QThread>

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Requests `targets` round and round on keep-alive connections of their own
// until stopped: counts the requests that fail and keeps each target's
// distinct answers.
class Load {
public:
    Load(int port, std::vector<std::string> targets, int connections)
        : targets_(std::move(targets))
        , seen_(targets_.size()) {
        for (int i = 0; i < connections; ++i)
            threads_.emplace_back([this, port, i] { run(port, i); });
    }
    ~Load() { stop(); }

    void stop() {
        stopping_ = true;
        for (std::thread& thread : threads_) {
            if (thread.joinable())
                thread.join();
        }
    }
    long requests() const { return requests_; }
    int failures() const { return failures_; }
    std::string firstFailure() const {
        const std::lock_guard lock(mutex_);
        return firstFailure_;
    }
    std::set<std::string> seen(std::size_t target) const {
        const std::lock_guard lock(mutex_);
        return seen_[target];
    }
    // Waits up to a minute for `more` requests beyond those made so far.
    bool awaitMore(long more) const {
        const long goal = requests_ + more;
        const QDeadlineTimer deadline(60000);
        while (requests_ < goal && !deadline.hasExpired())
            QThread::msleep(10);
        return requests_ >= goal;
    }

private:
    void run(int port, int offset) {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_read_timeout(30, 0);
        for (std::size_t i = std::size_t(offset); !stopping_; ++i) {
            const std::size_t target = i % targets_.size();
            const httplib::Result result = client.Get(targets_[target]);
            const std::lock_guard lock(mutex_);
            ++requests_;
            if (!result || (result->status != 200 && result->status != 404)) {
                if (failures_++ == 0)
                    firstFailure_ = targets_[target] + ": "
                                    + (result ? std::to_string(result->status)
                                              : httplib::to_string(result.error()));
                continue;
            }
            seen_[target].insert(
                AnswerText(result->status, result->get_header_value("Content-Type"), result->body));
        }
    }

    const std::vector<std::string> targets_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};
    std::atomic<long> requests_{0};
    std::atomic<int> failures_{0};
    mutable std::mutex mutex_;
    std::string firstFailure_;
    std::vector<std::set<std::string>> seen_;
};

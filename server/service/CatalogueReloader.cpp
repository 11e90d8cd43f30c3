/*
 * Runs one background thread that waits with poll on three descriptors (an eventfd that ends it, a
 * signalfd for SIGHUP and the change feed's) and reloads the catalogue into the shared
 * ServedCatalogue when either of the last two fires. The constructor opens both descriptors before
 * it starts the thread. The destructor signals the eventfd and joins before closing them, so run
 * never polls a closed descriptor. SIGHUP must already be blocked, as BlockHangUp does, for the
 * signalfd to receive it instead of the signal's default action.
 */
#include "CatalogueReloader.h"

#include "ServiceManager.h"

#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <utility>

namespace {

// The set holding only SIGHUP, built the same way for the thread mask and for the signalfd so that
// both name the same signal.
sigset_t hangUp() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    return set;
}

// Reads until the nonblocking descriptor has nothing left, so that poll stops reporting the queued
// signal information; several SIGHUPs before one wake-up lead to a single reload.
void drain(int descriptor) {
    char buffer[256];
    while (::read(descriptor, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

void CatalogueReloader::BlockHangUp() {
    const sigset_t set = hangUp();
    // Blocks SIGHUP for the calling thread; threads created afterwards inherit this mask.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

CatalogueReloader::CatalogueReloader(CatalogueSource source,
                                     std::unique_ptr<CatalogueDatabase::ChangeFeed> feed,
                                     ServedCatalogue& served, ServiceStatus& status,
                                     ServiceOptionsReader readOptions, ServiceOptions options)
    : source_(std::move(source))
    , feed_(std::move(feed))
    , watched_(feed_ != nullptr)
    , served_(served)
    , status_(status)
    , readOptions_(std::move(readOptions))
    , options_(std::move(options)) {
    const sigset_t set = hangUp();
    hangUp_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Closes whichever of the two descriptors opened, since no destructor runs for a constructor
    // that throws.
    if (hangUp_ < 0 || stop_ < 0) {
        for (const int descriptor : {hangUp_, stop_}) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
        throw std::runtime_error("cannot wait for SIGHUP");
    }
    // Started last, once every member that run reads is set.
    thread_ = std::thread([this] { run(); });
}

CatalogueReloader::~CatalogueReloader() {
    const std::uint64_t one = 1;
    // A count of one wakes run's poll on stop_; the write's result is ignored because the join
    // follows regardless.
    [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(hangUp_);
    ::close(stop_);
}

void CatalogueReloader::run() {
    using Clock = std::chrono::steady_clock;
    bool wanted = false;
    bool optionsWanted = false;
    // A read that failed is tried again, a little later each time.
    int failures = 0;
    auto retryAt = Clock::time_point::max();
    for (;;) {
        // A feed lost after an error is reopened here; watched_ records that the reloader began
        // with a feed, so a reloader given none never watches.
        if (watched_ && !feed_) {
            try {
                feed_ = source_.watch();
                std::fprintf(stderr, "catalogue-server: watching the catalogue again\n");
                wanted = true; // a change may have come while it was lost
            } catch (const std::exception&) {
            }
        }
        if (wanted || Clock::now() >= retryAt) {
            wanted = false;
            retryAt = Clock::time_point::max();
            // On success the backoff resets. On failure the wait is 1 << min(failures, 6) seconds:
            // 1, 2, 4, 8, 16, 32, then 64 s from the seventh consecutive failure on.
            if (reload(std::exchange(optionsWanted, false)))
                failures = 0;
            else
                retryAt = Clock::now() + std::chrono::seconds(1 << std::min(failures++, 6));
        }
        // A timeout of -1 makes poll wait without limit. While a feed should exist but does not,
        // poll wakes each second to reopen it. A pending retry shortens the wait to its due time,
        // rounded up so that poll does not wake just before it.
        auto timeout = std::chrono::milliseconds(watched_ && !feed_ ? 1000 : -1);
        if (retryAt != Clock::time_point::max()) {
            const auto untilRetry = std::chrono::ceil<std::chrono::milliseconds>(
                std::max(retryAt - Clock::now(), Clock::duration::zero()));
            timeout = timeout.count() < 0 ? untilRetry : std::min(timeout, untilRetry);
        }
        pollfd waits[] = {{stop_, POLLIN, 0},
                          {hangUp_, POLLIN, 0},
                          {feed_ ? feed_->Descriptor() : -1, POLLIN, 0}};
        // A failed poll, such as an interrupted one, just goes round the loop again.
        if (::poll(waits, std::size(waits), int(timeout.count())) < 0)
            continue;
        // Stopping takes precedence over any other event reported in the same poll.
        if (waits[0].revents)
            return;
        if (waits[1].revents) {
            // SIGHUP rereads the options as well as the catalogue.
            drain(hangUp_);
            wanted = true;
            optionsWanted = true;
        }
        if (feed_ && waits[2].revents) {
            try {
                // A reload already wanted from earlier in this pass stays wanted even when the
                // feed reports no change.
                wanted = feed_->TakeChanges() || wanted;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "catalogue-server: %s; serving the catalogue as it was\n",
                             error.what());
                // Dropping the feed keeps the served catalogue and makes the top of the loop try
                // to reopen it once a second.
                feed_.reset();
            }
        }
    }
}

bool CatalogueReloader::reload(bool withOptions) {
    using Clock = std::chrono::steady_clock;
    ServiceManager::Reloading();
    // Ready again whether the new catalogue is served or the old one stays.
    const auto ready = qScopeGuard([] { ServiceManager::Ready(); });
    std::optional<std::string> optionsProblem;
    if (withOptions) {
        try {
            // A failed read leaves options_ as it was, and the catalogue is still read with those
            // options.
            options_ = readOptions_();
        } catch (const std::exception& error) {
            optionsProblem = error.what();
            std::fprintf(stderr, "catalogue-server: %s; the designation tables stay as they were\n",
                         error.what());
        }
    }
    try {
        const Clock::time_point begun = Clock::now();
        std::optional<CatalogueContents> contents = source_.read();
        if (!contents)
            throw std::runtime_error("the store holds no catalogue");
        auto next = std::make_shared<const CatalogueService>(std::move(*contents), options_);
        const qint64 count = next->productCount();
        std::shared_ptr<const CatalogueService> previous = served_.Replace(std::move(next));
        status_.Loaded(count, std::chrono::duration<double>(Clock::now() - begun).count(), true);
        // The options' problem is told to status after Loaded, so both reach it, in that order.
        if (optionsProblem)
            status_.ReloadFailed(*optionsProblem);
        std::fprintf(stderr, "catalogue-server: serving the new catalogue (%lld products)\n",
                     static_cast<long long>(count));
        // Freed here once the requests still answering from it are done,
        // rather than on a request's thread.
        for (int i = 0; i < 100 && previous.use_count() > 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    } catch (const std::exception& error) {
        // The old catalogue stays served; returning false starts run's retry backoff.
        status_.ReloadFailed(error.what());
        std::fprintf(stderr, "catalogue-server: cannot read the new catalogue: %s\n", error.what());
        return false;
    }
}

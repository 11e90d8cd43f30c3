#include "Notices.h"

#include "app/MessageService.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// One piece of work that a worker hands to the GUI thread and waits for.
struct PendingCall;
using CallPointer = std::shared_ptr<PendingCall>;

struct PendingCall {
    enum class State { Waiting, Running, Done, Abandoned };
    // Runs on the GUI thread; marks the call done itself, at once or later
    // (a box that stays up until the user closes it).
    std::function<void(const CallPointer&)> work;
    NoticeHandle target = 0;
    State state = State::Waiting;
    // A message box stops holding its worker when the application quits; a
    // notice handler that runs is always waited for, since it reads the
    // sender's data.
    bool endsAtShutdown = false;

    bool settled() const { return state == State::Done || state == State::Abandoned; }
};

// The process-wide registry of notice targets and the queue of calls for the
// GUI thread. One mutex guards it all, so that everything a worker hands over
// passes through it; the GUI thread holds it only briefly, never while a
// handler runs.
class Registry {
public:
    // Never destroyed: workers may still use it while the process exits.
    static Registry& instance() {
        static Registry* const registry = new Registry;
        return *registry;
    }

    NoticeHandle add(NoticeTarget* target) {
        const std::lock_guard lock(mutex_);
        const NoticeHandle handle = ++lastHandle_;
        targets_.emplace(handle, target);
        return handle;
    }

    void remove(NoticeHandle handle) {
        const std::lock_guard lock(mutex_);
        targets_.erase(handle);
        abandon([handle](const PendingCall& call) {
            return call.state == PendingCall::State::Waiting && call.target == handle;
        });
    }

    void shutdown() {
        const std::lock_guard lock(mutex_);
        shuttingDown_ = true;
        abandon([](const PendingCall& call) {
            return call.state == PendingCall::State::Waiting
                   || (call.state == PendingCall::State::Running && call.endsAtShutdown);
        });
    }

    // Runs `handle` on the target on the GUI thread and waits for it.
    bool send(NoticeHandle target, const std::function<void(NoticeTarget&)>& handle);
    void showMessageAndWait(const QString& caption, const QString& text);

private:
    static bool onGuiThread() {
        const QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }

    template <typename Predicate>
    void abandon(Predicate matches) {
        for (const CallPointer& call : waiting_) {
            if (matches(*call))
                call->state = PendingCall::State::Abandoned;
        }
        changed_.notify_all();
    }

    // Queues `call` for the GUI thread and waits until it is settled; true
    // when it was done rather than abandoned.
    bool runOnGuiThread(const CallPointer& call, std::unique_lock<std::mutex>& lock);
    // On the GUI thread: runs every queued call that is still waiting.
    void drain();

    void finish(const CallPointer& call) {
        const std::lock_guard lock(mutex_);
        if (call->state == PendingCall::State::Running)
            call->state = PendingCall::State::Done;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<NoticeHandle, NoticeTarget*> targets_;
    std::deque<CallPointer> queue_;    // not yet taken by the GUI thread
    std::vector<CallPointer> waiting_; // every call whose worker waits
    NoticeHandle lastHandle_ = 0;
    bool shuttingDown_ = false;
};

bool Registry::runOnGuiThread(const CallPointer& call, std::unique_lock<std::mutex>& lock) {
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app)
        return false;
    queue_.push_back(call);
    waiting_.push_back(call);
    // The post carries no data: the GUI thread takes the call from the queue
    // under the registry's mutex. Posted while that mutex is held, so that a
    // shutdown cannot slip between the caller's check and the post.
    QMetaObject::invokeMethod(
        app, [] { instance().drain(); }, Qt::QueuedConnection);
    changed_.wait(lock, [&call] { return call->settled(); });
    std::erase(waiting_, call);
    return call->state == PendingCall::State::Done;
}

void Registry::drain() {
    for (;;) {
        CallPointer call;
        {
            const std::lock_guard lock(mutex_);
            while (!queue_.empty() && !call) {
                call = std::move(queue_.front());
                queue_.pop_front();
                if (call->state != PendingCall::State::Waiting)
                    call.reset();
            }
            if (!call)
                return;
            call->state = PendingCall::State::Running;
        }
        call->work(call);
    }
}

bool Registry::send(NoticeHandle handle, const std::function<void(NoticeTarget&)>& notice) {
    std::unique_lock lock(mutex_);
    if (shuttingDown_)
        return false;
    const auto found = targets_.find(handle);
    if (found == targets_.end())
        return false;

    if (onGuiThread()) {
        NoticeTarget* const target = found->second;
        lock.unlock();
        notice(*target);
        return true;
    }

    auto call = std::make_shared<PendingCall>();
    call->target = handle;
    // The notice, and the data it refers to, outlive the call: the sender
    // waits until the call is settled.
    call->work = [this, handle, &notice](const CallPointer& running) {
        // Marked done even when the handler throws, so that the sender never
        // waits for a handler that has ended.
        const auto finish = qScopeGuard([this, &running] { this->finish(running); });
        NoticeTarget* target = nullptr;
        {
            const std::lock_guard guard(mutex_);
            const auto it = targets_.find(handle);
            if (it != targets_.end())
                target = it->second;
        }
        if (target)
            notice(*target);
    };
    return runOnGuiThread(call, lock);
}

void Registry::showMessageAndWait(const QString& caption, const QString& text) {
    std::unique_lock lock(mutex_);
    if (shuttingDown_)
        return;
    if (onGuiThread()) {
        // The GUI thread cannot wait for itself; a modal box waits instead.
        lock.unlock();
        if (MessageService* const service = MessageService::Instance())
            service->Show(caption, text, MessageService::Icon::None);
        return;
    }
    auto call = std::make_shared<PendingCall>();
    call->endsAtShutdown = true;
    call->work = [this, caption, text](const CallPointer& shown) {
        MessageService* const service = MessageService::Instance();
        if (!service) {
            finish(shown);
            return;
        }
        service->ShowNonModal(caption, text, [this, shown] { finish(shown); });
    };
    runOnGuiThread(call, lock);
}

} // namespace

NoticeTarget::NoticeTarget()
    : handle_(Registry::instance().add(this)) {}

NoticeTarget::~NoticeTarget() {
    Registry::instance().remove(handle_);
}

bool SendFade(NoticeHandle target, int alpha) {
    return Registry::instance().send(target,
                                     [alpha](NoticeTarget& window) { window.FadeNotice(alpha); });
}

bool SendTaskStarted(NoticeHandle target) {
    return Registry::instance().send(target,
                                     [](NoticeTarget& window) { window.TaskStartedNotice(); });
}

bool SendTaskData(NoticeHandle target, const QString& text) {
    return Registry::instance().send(
        target, [&text](NoticeTarget& window) { window.TaskDataNotice(text); });
}

bool SendTaskFailed(NoticeHandle target) {
    return Registry::instance().send(target,
                                     [](NoticeTarget& window) { window.TaskFailedNotice(); });
}

void ShowMessageAndWait(const QString& caption, const QString& text) {
    Registry::instance().showMessageAndWait(caption, text);
}

void ShutdownNotices() {
    Registry::instance().shutdown();
}

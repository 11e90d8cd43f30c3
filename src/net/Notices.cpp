#include "Notices.h"

#include "MessageService.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// One cross-thread call that a worker waits for.
struct PendingCall {
    enum class State { Waiting, Running, Done, Abandoned };
    NoticeHandle target = 0;
    State state = State::Waiting;
    // A message box stops holding its worker when the application quits; a
    // notice handler that runs is always waited for, since it reads the
    // sender's data.
    bool endsAtShutdown = false;
};

// The process-wide registry of notice targets and of the calls waiting on the
// GUI thread. One mutex guards it all; the GUI thread holds it only briefly,
// never while a handler runs.
class Registry {
public:
    static Registry& instance() {
        static Registry registry;
        return registry;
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
        for (const CallPointer& call : pending_) {
            if (call->state == PendingCall::State::Waiting && call->target == handle)
                call->state = PendingCall::State::Abandoned;
        }
        changed_.notify_all();
    }

    void shutdown() {
        const std::lock_guard lock(mutex_);
        shuttingDown_ = true;
        for (const CallPointer& call : pending_) {
            if (call->state == PendingCall::State::Waiting
                || (call->state == PendingCall::State::Running && call->endsAtShutdown))
                call->state = PendingCall::State::Abandoned;
        }
        changed_.notify_all();
    }

    bool send(NoticeHandle handle, uint message, quintptr wParam, qintptr lParam);
    void showMessageAndWait(const QString& caption, const QString& text);

private:
    using CallPointer = std::shared_ptr<PendingCall>;

    // Posts `work` to the GUI thread as `call` and waits until it has run or
    // was abandoned. `work` gets the call to mark done itself when it finishes
    // later than its own return (a box that stays up). False when abandoned.
    bool runOnGuiThread(const CallPointer& call, std::function<void(const CallPointer&)> work,
                        std::unique_lock<std::mutex>& lock);

    // Runs `work` for `call` on the GUI thread unless it has been abandoned.
    void deliver(const CallPointer& call, const std::function<void(const CallPointer&)>& work);

    void finish(const CallPointer& call) {
        const std::lock_guard lock(mutex_);
        if (call->state == PendingCall::State::Running)
            call->state = PendingCall::State::Done;
        changed_.notify_all();
    }

    static bool onGuiThread() {
        const QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<NoticeHandle, NoticeTarget*> targets_;
    std::vector<CallPointer> pending_;
    NoticeHandle lastHandle_ = 0;
    bool shuttingDown_ = false;
};

bool Registry::runOnGuiThread(const CallPointer& call, std::function<void(const CallPointer&)> work,
                              std::unique_lock<std::mutex>& lock) {
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app)
        return false;
    pending_.push_back(call);
    // Posted while the registry is locked, so a shutdown cannot slip between
    // the check of the caller and the post.
    QMetaObject::invokeMethod(
        app, [this, call, work = std::move(work)] { deliver(call, work); }, Qt::QueuedConnection);
    changed_.wait(lock, [&call] {
        return call->state == PendingCall::State::Done
               || call->state == PendingCall::State::Abandoned;
    });
    std::erase(pending_, call);
    return call->state == PendingCall::State::Done;
}

void Registry::deliver(const CallPointer& call,
                       const std::function<void(const CallPointer&)>& work) {
    {
        const std::lock_guard lock(mutex_);
        if (call->state != PendingCall::State::Waiting)
            return;
        call->state = PendingCall::State::Running;
    }
    work(call);
}

bool Registry::send(NoticeHandle handle, uint message, quintptr wParam, qintptr lParam) {
    std::unique_lock lock(mutex_);
    if (shuttingDown_)
        return false;
    const auto found = targets_.find(handle);
    if (found == targets_.end())
        return false;

    if (onGuiThread()) {
        NoticeTarget* const target = found->second;
        lock.unlock();
        target->NoticeEvent(message, wParam, lParam);
        return true;
    }

    auto call = std::make_shared<PendingCall>();
    call->target = handle;
    return runOnGuiThread(
        call,
        [this, handle, message, wParam, lParam](const CallPointer& running) {
            // The call is marked done even when the handler throws, so that
            // the sender never waits for a handler that has ended.
            struct Finish {
                Registry* registry;
                const CallPointer& call;
                ~Finish() { registry->finish(call); }
            } finish{this, running};
            NoticeTarget* target = nullptr;
            {
                const std::lock_guard guard(mutex_);
                const auto it = targets_.find(handle);
                if (it != targets_.end())
                    target = it->second;
            }
            if (target)
                target->NoticeEvent(message, wParam, lParam);
        },
        lock);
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
    runOnGuiThread(
        call,
        [this, caption, text](const CallPointer& shown) {
            MessageService* const service = MessageService::Instance();
            if (!service) {
                finish(shown);
                return;
            }
            service->ShowNonModal(caption, text, [this, shown] { finish(shown); });
        },
        lock);
}

} // namespace

NoticeTarget::NoticeTarget()
    : handle_(Registry::instance().add(this)) {}

NoticeTarget::~NoticeTarget() {
    Registry::instance().remove(handle_);
}

bool SendNotice(NoticeHandle target, uint message, quintptr wParam, qintptr lParam) {
    return Registry::instance().send(target, message, wParam, lParam);
}

void ShowMessageAndWait(const QString& caption, const QString& text) {
    Registry::instance().showMessageAndWait(caption, text);
}

void ShutdownNotices() {
    Registry::instance().shutdown();
}

namespace {
std::atomic<MessageService*> messageService{nullptr};
}

MessageService* MessageService::Instance() {
    return messageService.load();
}

MessageService* MessageService::SetInstance(MessageService* service) {
    return messageService.exchange(service);
}

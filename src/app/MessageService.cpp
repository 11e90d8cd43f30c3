#include "MessageService.h"

#include <atomic>

namespace {

std::atomic<MessageService*> messageService{nullptr};

} // namespace

MessageService* MessageService::Instance() {
    return messageService.load();
}

MessageService* MessageService::SetInstance(MessageService* service) {
    return messageService.exchange(service);
}

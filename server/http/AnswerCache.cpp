/*
 * Each Answer builds both heads once and estimates its own memory, and the cache measures every
 * entry with bytesOf. Keep evicts the oldest entries, in the order held by order_, until a new
 * entry fits within the limit, and stores the running total in bytes_ for other threads to read.
 */
#include "AnswerCache.h"

#include <boost/beast/http/status.hpp>

namespace http = boost::beast::http;

namespace {

// What the allocator keeps beside each block it hands out.
constexpr std::size_t PerAllocation = 16;

std::size_t heapOf(const std::string& text) {
    // A string short enough for the empty string's inline buffer takes no heap. A longer one
    // counts its capacity, its terminating null and the allocator's 16 bytes: capacity 30 counts
    // as 47.
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 + PerAllocation : 0;
}

} // namespace

Answer::Answer(int answerStatus, std::string_view contentType, QByteArray answerBody,
               std::string_view fields)
    : status(answerStatus)
    , body(std::move(answerBody)) {
    for (const bool keepAlive : {true, false}) {
        std::string& out = keepAlive ? keepAliveHead : closeHead;
        out.reserve(160);
        out += "HTTP/1.1 ";
        out += std::to_string(status);
        out += ' ';
        const auto phrase = http::obsolete_reason(http::int_to_status(unsigned(status)));
        out.append(phrase.data(), phrase.size());
        out += "\r\n";
        // Only the head for a closing connection names it. Without that line, a client would wait
        // for another answer.
        if (!keepAlive)
            out += "Connection: close\r\n";
        out += "Content-Length: ";
        out += std::to_string(body.size());
        out += "\r\n";
        if (!contentType.empty()) {
            out += "Content-Type: ";
            out += contentType;
            out += "\r\n";
        }
        out += fields;
        if (keepAlive)
            out += "Keep-Alive: timeout=5, max=1000\r\n";
        // Asks to give back what the 160-byte reserve left unused, so that bytes() counts only
        // what the head holds.
        out.shrink_to_fit();
    }
}

std::size_t Answer::bytes() const {
    // The answer with its shared count in one block; the body's header
    // before its bytes.
    constexpr std::size_t SharedCount = 2 * sizeof(long);
    constexpr std::size_t BodyHeader = 16;
    return sizeof(Answer) + SharedCount + PerAllocation + heapOf(keepAliveHead) + heapOf(closeHead)
           + (body.capacity() > 0 ? BodyHeader + std::size_t(body.capacity()) + 1 + PerAllocation
                                  : 0);
}

std::size_t AnswerCache::bytesOf(const Answers::value_type& entry) {
    // A node holds the entry, the next node and the key's hash.
    constexpr std::size_t Node = sizeof(Answers::value_type) + 2 * sizeof(void*) + PerAllocation;
    // A bucket or two (the table grows by doubling), a place in the order.
    constexpr std::size_t BucketAndOrder = 3 * sizeof(void*);
    return Node + heapOf(entry.first) + BucketAndOrder + entry.second->bytes();
}

SharedAnswer AnswerCache::Find(std::string_view target) {
    const auto found = answers_.find(target);
    if (found == answers_.end()) {
        misses_.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    hits_.fetch_add(1, std::memory_order_relaxed);
    return found->second;
}

void AnswerCache::Keep(std::string_view target, SharedAnswer answer) {
    if (answers_.contains(target))
        return;
    Answers::value_type entry(std::string(target), std::move(answer));
    const std::size_t bytes = bytesOf(entry);
    // With a limit of 8 MiB, an entry over 1 MiB is never kept, so no single answer can clear most
    // of the cache.
    if (bytes > limit_ / 8)
        return;
    std::size_t kept = Bytes();
    while (kept + bytes > limit_ && !order_.empty()) {
        const auto oldest = answers_.find(*order_.front());
        kept -= bytesOf(*oldest);
        answers_.erase(oldest);
        order_.pop_front();
        evictions_.fetch_add(1, std::memory_order_relaxed);
    }
    const auto added = answers_.insert(std::move(entry)).first;
    // The key inside the map's node stays at one address through rehashing, so this pointer holds
    // until the entry is erased.
    order_.push_back(&added->first);
    bytes_.store(kept + bytesOf(*added), std::memory_order_relaxed);
}

void AnswerCache::Clear() {
    answers_.clear();
    order_.clear();
    bytes_.store(0, std::memory_order_relaxed);
}

#pragma once

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// An answer as it goes on the wire: a head for a connection that stays and
// one for a connection that closes, each up to its Date line, then the body.
// Made once, and then written as often as it is asked for. `fields` are
// further lines of the head, each ending in CR LF.
struct Answer {
    Answer(int status, std::string_view contentType, QByteArray body, std::string_view fields = {});

    int status = 0;
    std::string keepAliveHead;
    std::string closeHead;
    QByteArray body;

    // What the answer takes of memory: itself, its heads and its body, each
    // allocation with the allocator's own bookkeeping.
    std::size_t bytes() const;
};
using SharedAnswer = std::shared_ptr<const Answer>;

// The answers of one served catalogue kept whole, by their request's
// target, up to a number of bytes that counts all they take, target and
// bookkeeping included; the oldest go first. A search's answer
// costs a lookup where it cost a search, a body and a head. Used by one
// thread; its counts may be read by another as they stand.
class AnswerCache {
public:
    explicit AnswerCache(std::size_t limit)
        : limit_(limit) {}

    // The answer kept for `target`, or null; counted as a hit or a miss.
    SharedAnswer Find(std::string_view target);
    // Keeps `answer` for `target`, unless it would take more than an eighth
    // of the room; the oldest answers make room for it.
    void Keep(std::string_view target, SharedAnswer answer);
    void Clear();

    std::size_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }
    std::size_t Count() const { return answers_.size(); }
    std::uint64_t Hits() const { return hits_.load(std::memory_order_relaxed); }
    std::uint64_t Misses() const { return misses_.load(std::memory_order_relaxed); }
    // Answers dropped to make room for others.
    std::uint64_t Evictions() const { return evictions_.load(std::memory_order_relaxed); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    using Answers = std::unordered_map<std::string, SharedAnswer, Hash, std::equal_to<>>;

    // What an entry takes: its node, key and answer, its bucket and place
    // in the order.
    static std::size_t bytesOf(const Answers::value_type& entry);

    const std::size_t limit_;
    Answers answers_;
    // The keys of answers_, oldest first; a key stays where it is until its
    // answer is dropped.
    std::deque<const std::string*> order_;
    std::atomic<std::size_t> bytes_{0};
    std::atomic<std::uint64_t> hits_{0};
    std::atomic<std::uint64_t> misses_{0};
    std::atomic<std::uint64_t> evictions_{0};
};

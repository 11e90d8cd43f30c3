// The whole answers a loop keeps: found by their target, within their room,
// the oldest dropped first.

#include "http/AnswerCache.h"

#include <gtest/gtest.h>

namespace {

SharedAnswer answerOf(std::size_t bodyBytes) {
    return std::make_shared<const Answer>(200, "text/plain; charset=utf-8",
                                          QByteArray(qsizetype(bodyBytes), 'x'));
}

TEST(AnswerCache, KeepsAnswersWithinItsRoomTheOldestGoingFirst) {
    AnswerCache cache(100'000);
    const SharedAnswer first = answerOf(9'000);
    cache.Keep("/a", first);
    EXPECT_EQ(cache.Find("/a"), first);
    EXPECT_EQ(cache.Find("/b"), nullptr);
    EXPECT_EQ(cache.Hits(), 1u);
    EXPECT_EQ(cache.Misses(), 1u);
    for (int i = 0; i < 30; ++i)
        cache.Keep("/n" + std::to_string(i), answerOf(9'000));
    EXPECT_LE(cache.Bytes(), 100'000u);
    EXPECT_GE(cache.Count(), 9u);
    EXPECT_EQ(cache.Find("/a"), nullptr);
    EXPECT_NE(cache.Find("/n29"), nullptr);
    // An answer of more than an eighth of the room is not kept.
    cache.Keep("/large", answerOf(20'000));
    EXPECT_EQ(cache.Find("/large"), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(AnswerCache, AnAnswerIsWrittenWithTheHeadsItHad) {
    const Answer answer(404, "", QByteArray());
    EXPECT_EQ(answer.keepAliveHead,
              "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nKeep-Alive: timeout=5, max=1000\r\n");
    EXPECT_EQ(answer.closeHead,
              "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n");
}

} // namespace

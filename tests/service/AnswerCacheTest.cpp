// The whole answers a loop keeps: found by their target, within their room,
// the oldest dropped first.

#include "http/AnswerCache.h"

#include <gtest/gtest.h>

#include <malloc.h>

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

TEST(AnswerCache, ItsRoomBoundsAllItTakesOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator keeps no malloc statistics";
#endif
    // Small answers to long targets, the case where what an entry costs
    // beside its body matters most.
    constexpr std::size_t Room = 8 << 20;
    const std::size_t before = mallinfo2().uordblks;
    {
        AnswerCache cache(Room);
        for (int i = 0; i < 100'000; ++i) {
            const std::string target =
                "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model="
                + std::to_string(i) + "&InnerDia=0&OuterDia=0&Thickness=0";
            cache.Keep(target, answerOf(82));
        }
        const std::size_t taken = mallinfo2().uordblks - before;
        EXPECT_LE(cache.Bytes(), Room);
        EXPECT_LE(taken, Room + Room / 10) << cache.Count() << " answers";
        EXPECT_GE(taken, Room - Room / 5) << "the count is far above what the answers take";
    }
}

TEST(AnswerCache, AnAnswerIsWrittenWithTheHeadsItHad) {
    const Answer answer(404, "", QByteArray());
    EXPECT_EQ(answer.keepAliveHead,
              "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nKeep-Alive: timeout=5, max=1000\r\n");
    EXPECT_EQ(answer.closeHead,
              "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n");
}

} // namespace

#include "support/RecordedAnswers.h"

#include "support/QtPrinters.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

// The page tests are served the answers recorded under tests/answers; the
// live service must still give every one of them, byte for byte.
TEST(RecordedAnswers, AreWhatTheServiceAnswersToday) {
    const std::vector<RecordedAnswers::Recording> recordings = RecordedAnswers::All();
    ASSERT_FALSE(recordings.empty());
    const ServerProcess server({QStringLiteral("--quiet")});
    ASSERT_TRUE(server.started());
    for (const RecordedAnswers::Recording& recording : recordings) {
        ASSERT_FALSE(recording.answer.isEmpty()) << recording.name.toStdString();
        EXPECT_EQ(RecordedAnswers::LiveAnswer(server.port(), recording.request), recording.answer)
            << recording.name.toStdString() << ": "
            << recording.request.left(recording.request.indexOf('\r')).toStdString();
    }
}

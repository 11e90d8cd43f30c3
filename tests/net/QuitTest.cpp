#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Quitting with requests hanging, trickling, failing behind an open box and
// answering after the quit ends the process at once with exit code 0, and no
// box appears after the quit.
TEST(Quit, WithRequestsInFlightEndsCleanly) {
    QProcess probe;
    probe.start(QStringLiteral(QUIT_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QByteArray output = probe.readAllStandardOutput();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(output, "box\nin flight: yes\nquit, workers ended: yes\n")
        << probe.readAllStandardError().toStdString();
}

} // namespace

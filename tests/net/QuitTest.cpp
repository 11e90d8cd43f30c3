#include <QProcess>

#include <gtest/gtest.h>

#include <string>

namespace {

// Quitting with requests hanging, trickling, failing behind an open box and
// answering after the quit ends the process at once with exit code 0, and no
// box appears after the quit.
TEST(Quit, WithRequestsInFlightEndsCleanly) {
    QProcess probe;
    probe.start(QStringLiteral(QUIT_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QByteArray output = probe.readAllStandardOutput();
    // A sanitizer's report, if any, says why the probe failed.
    const std::string errors = probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(probe.exitCode(), 0) << errors;
    EXPECT_EQ(output, "box\nin flight: yes\nquit, workers ended: yes\n") << errors;
}

} // namespace

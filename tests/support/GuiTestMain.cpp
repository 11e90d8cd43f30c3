#include "EndWorkers.h"
#include "app/Application.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The off-screen platform cannot fade windows and says so at every step.
void quietFades(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(u"does not support setting window opacity"))
        return;
    qt_message_output(type, context, message);
}

// Each test starts on the application as a fresh one is: a test that ended
// the program leaves it running again.
class FreshApplication : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        if (Application::instance()->Terminated())
            Application::instance()->Resume();
    }
};

} // namespace

// GUI tests run on the client's own application object; under CTest each
// test runs in a process of its own, and all in one process pass as well.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Off-screen unless a display is asked for, so that listing the tests
    // works on a machine without one too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", VESZTA_OFFSCREEN);
    // The browser's sandbox cannot run as root, which CI is.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    qInstallMessageHandler(quietFades);
    Application app(argc, argv);
    app.Title = Application::DefaultTitle;
    testing::AddGlobalTestEnvironment(new EndWorkers);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshApplication);
    return RUN_ALL_TESTS();
}

#include "EndWorkers.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests that need an event loop run with an application object on the main
// thread, which is then the GUI thread of the notices.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    testing::AddGlobalTestEnvironment(new EndWorkers);
    return RUN_ALL_TESTS();
}

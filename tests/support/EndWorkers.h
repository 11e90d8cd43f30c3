#pragma once

#include "net/TaskThread.h"

#include <gtest/gtest.h>

// Workers a test left behind end, and are freed, before the process does.
class EndWorkers : public testing::Environment {
public:
    void TearDown() override { QuitTasks(std::chrono::seconds(10)); }
};

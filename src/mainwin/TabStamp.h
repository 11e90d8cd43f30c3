#pragma once

#include <QString>

// The name stamp of a new page: the local date and time, "yyyyMMddHHmmsszzz".
// Two stamps taken within one tick of the clock still differ: a stamp never
// repeats or goes back, it moves on by a millisecond instead.
QString TakeTabStamp();

#include "platform/report/report.h"
#include <gtest/gtest.h>
TEST(ReportEngine, Builds) { SUCCEED(); }

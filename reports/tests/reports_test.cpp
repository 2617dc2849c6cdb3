/*
 * Holds one empty test, so building it checks the header compiles.
 */
#include "reports/Global_Crystal_Reports.h"
#include <gtest/gtest.h>
TEST(R, B){}

#include <gtest/gtest.h>
#include "core/table.h"
TEST(Table, Placeholder) { EXPECT_EQ(amp2db(1.0), 0.0); }

#pragma once
// Names the rows of a TEST_P table after their `name` field, so that ctest and --gtest_filter
// show "Cases/Suite.Test/RowName" instead of a row number.

#include <gtest/gtest.h>

#include <string>

namespace orvane::testing {

struct RowName {
    template <class Row> std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return std::string(row.param.name);
    }
};

} // namespace orvane::testing

#pragma once

#include <gtest/gtest.h>

#include <string>

namespace velmarinx::testing {

// Names each case of a parameterised test after its `label` field.
struct ParamLabel {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
        return param.param.label;
    }
};

}  // namespace velmarinx::testing

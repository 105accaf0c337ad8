#include "base/json_nesting.h"

#include <gtest/gtest.h>

namespace kestrium {
namespace {

TEST(JsonNesting, CountsBracketsOutsideTextsAndNamesTheOneTooDeep) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::optional<std::string> fault;
    } cases[] = {
        {"[[1]]", 2, std::nullopt},
        {"[[[1]]]", 2, "nesting deeper than 2 levels at line 1, column 3"},
        {R"({"a": {"b": [1]}})", 2, "nesting deeper than 2 levels at line 1, column 13"},
        {"[[1], [2], {\"x\": 3}]", 2, std::nullopt},  // siblings do not add up
        {R"(["[[[", "]]]", "\"[[["])", 1, std::nullopt},  // brackets and escaped quotes inside texts
        {"[\n  [\n    [1]\n  ]\n]", 2, "nesting deeper than 2 levels at line 3, column 5"},
        {"]]]][[", 2, std::nullopt},  // unbalanced closers do not lower the count below zero
        {"", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json_nesting_fault(c.text, c.limit), c.fault);
    }
    EXPECT_EQ(json_nesting_fault(std::string(256, '[')), std::nullopt);
    EXPECT_EQ(json_nesting_fault(std::string(257, '[')), "nesting deeper than 256 levels at line 1, column 257");
}

}  // namespace
}  // namespace kestrium

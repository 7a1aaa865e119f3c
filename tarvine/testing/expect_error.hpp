#pragma once

// Checks of the errors the engine raises, for the tests of every module.

#include "tarvine/core/error.hpp"

#include <gtest/gtest.h>
#include <boost/exception/get_error_info.hpp>

#include <functional>
#include <string>

namespace tarvine::testing {

// The value of one error info of `e`; `fallback` when the error carries none.
template <class Info>
typename Info::value_type info_or(const boost::exception& e, typename Info::value_type fallback) {
    const auto* value = boost::get_error_info<Info>(e);
    return value ? *value : fallback;
}

// Runs `call` and checks that it raises `Error` whose description is `description`.
template <class Error>
void expect_error(const std::function<void()>& call, const std::string& description) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << description;
    } catch (const Error& e) {
        const std::string* text = boost::get_error_info<error_description>(e);
        ASSERT_TRUE(text) << "no description, expected: " << description;
        EXPECT_EQ(description, *text);
    }
}

}  // namespace tarvine::testing

#pragma once

#include "tarvine/core/error.hpp"

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvine::test {

// Runs `call` and checks that it raises `Error` whose description is `description`.
template <class Error>
void expect_error(const std::function<void()>& call, const std::string& description)
{
  try {
    call();
    ADD_FAILURE() << "no exception, expected: " << description;
  } catch (const Error& e) {
    const std::string* text = boost::get_error_info<error_description>(e);
    ASSERT_TRUE(text) << "no description, expected: " << description;
    EXPECT_EQ(description, *text);
  }
}

} // namespace tarvine::test

#pragma once

// A managed object for tests: two handle members, a count of its finalizations, an optional
// action run by finalize, and a counter it raises when destroyed.

#include <functional>

#include "tarvine/core/managed_object.hpp"

namespace tarvine::testing {

struct test_node : managed_object {
    explicit test_node(int* destroyed = nullptr) : destroyed(destroyed) {}
    ~test_node() override {
        if (destroyed != nullptr)
            ++*destroyed;
    }
    void visit_references(reference_visitor visit) override {
        visit(&first);
        visit(&second);
    }
    void finalize() override {
        ++finalized;
        if (on_finalize)
            on_finalize();
        managed_object::finalize();
    }

    managed_ptr first;
    managed_ptr second;
    int finalized = 0;
    int* destroyed;
    std::function<void()> on_finalize;
};

}  // namespace tarvine::testing

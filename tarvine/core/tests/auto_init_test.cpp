/*
 * Checks the order in which a registry starts and stops its objects, what it logs, and how it
 * recovers from a failed start. Objects join the registry through their base constructor, so
 * construction order is registration order. Their init and shutdown append to one shared list,
 * which a test must clear before the run it wants to compare. The last test covers the holder that
 * creates and destroys an object of its own.
 */
#include "tarvine/core/auto_init.hpp"

#include "tarvine/testing/log_capture.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarvine {
namespace {

std::vector<std::string> events;

class recording_singleton : public auto_init {
public:
    // The base receives the label as passed, null included, while label_ needs a substitute
    // because a std::string cannot be built from null.
    recording_singleton(const char* label, int priority, auto_init_registry& registry,
                        bool fail = false)
        : auto_init(label, priority, registry), fail(fail), label_(label ? label : "unnamed") {}

    void init() override {
        // Throws before the event is recorded, so a failed start leaves no trace in the list.
        if (fail)
            throw std::runtime_error("cannot start");
        events.push_back("start " + label_);
    }
    void shutdown() override { events.push_back("stop " + label_); }

    bool fail;

private:
    std::string label_;
};

TEST(AutoInitTest, AscendingPriorityLaterRegisteredFirstAndReverseStop) {
    auto_init_registry registry;
    // Registered with priorities 2, 1, 2: "one" starts first, then of the two equals the later
    // registered "second two" goes ahead of "first two".
    recording_singleton first_two("first two", 2, registry);
    recording_singleton one("one", 1, registry);
    recording_singleton second_two("second two", 2, registry);

    // The second round shows that a shutdown makes the objects startable again, in the same order.
    for (int round = 0; round < 2; ++round) {
        events.clear();
        log_capture capture;
        registry.init_all();
        registry.shutdown_all();
        EXPECT_EQ(events,
                  (std::vector<std::string>{"start one", "start second two", "start first two",
                                            "stop first two", "stop second two", "stop one"}));
        EXPECT_EQ(
            capture.texts(),
            (std::vector<std::string>{"Initializing one...", "Initializing second two...",
                                      "Initializing first two...", "All systems initialized.\n",
                                      "Uninitializing first two...", "Uninitializing second two...",
                                      "Uninitializing one...", "All systems shut down.\n"}));
        for (const auto& line : capture.lines())
            EXPECT_EQ(line.level, 2);
    }
}

TEST(AutoInitTest, UnnamedAndEmpty) {
    auto_init_registry registry;
    {
        log_capture capture;
        registry.init_all();
        registry.shutdown_all();
        EXPECT_EQ(capture.texts(), (std::vector<std::string>{"All systems initialized.\n",
                                                             "All systems shut down.\n"}));
    }
    // With a null label the object is still started and stopped, but gets no log lines of its own.
    recording_singleton quiet(nullptr, 5, registry);
    events.clear();
    log_capture capture;
    registry.init_all();
    registry.shutdown_all();
    EXPECT_EQ(events, (std::vector<std::string>{"start unnamed", "stop unnamed"}));
    EXPECT_EQ(capture.texts(),
              (std::vector<std::string>{"All systems initialized.\n", "All systems shut down.\n"}));
}

TEST(AutoInitTest, FailedStartLeavesTheRestPending) {
    auto_init_registry registry;
    recording_singleton a("a", 1, registry);
    recording_singleton b("b", 2, registry, true);
    recording_singleton c("c", 3, registry);
    events.clear();
    {
        log_capture capture;
        // The line for b is logged before its init throws; c is not reached and the closing line
        // is missing.
        EXPECT_THROW(registry.init_all(), std::runtime_error);
        EXPECT_EQ(capture.texts(),
                  (std::vector<std::string>{"Initializing a...", "Initializing b..."}));
        // Stops just a, the one object whose start succeeded.
        registry.shutdown_all();
    }
    EXPECT_EQ(events, (std::vector<std::string>{"start a", "stop a"}));

    // The failing one waits at the head of the pending list, in front of those after it.
    b.fail = false;
    events.clear();
    // The earlier shutdown put a back in front of b and c, so all three start in priority order.
    registry.init_all();
    registry.shutdown_all();
    EXPECT_EQ(events, (std::vector<std::string>{"start a", "start b", "start c", "stop c", "stop b",
                                                "stop a"}));
}

struct owned_object {
    // Counts live instances, so the test sees both creation and destruction without touching the
    // object.
    static inline int alive = 0;
    owned_object() { ++alive; }
    ~owned_object() { --alive; }
    int value = 7;
};

TEST(AutoInitTest, PointerFormOwnsItsObjectWhileStarted) {
    auto_init_registry registry;
    auto_init_ptr<owned_object> holder("owned", 1, registry);
    EXPECT_EQ(holder.get(), nullptr);
    registry.init_all();
    ASSERT_NE(holder.get(), nullptr);
    EXPECT_EQ(holder->value, 7);
    EXPECT_EQ(owned_object::alive, 1);
    registry.shutdown_all();
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(owned_object::alive, 0);
}

}  // namespace
}  // namespace tarvine

#pragma once

#include "tarvine/core/intrusive_registry.hpp"

namespace tarvine {

class auto_init_registry;

// An engine singleton: made with static storage, started after the log files open and stopped
// before they close. A null name starts and stops without log lines. Destroying it at exit
// neither stops nor unlinks it, because the lists themselves may already be gone.
class auto_init {
public:
    auto_init(const char* name, int priority);
    auto_init(const char* name, int priority, auto_init_registry& registry);
    auto_init(const auto_init&) = delete;
    auto_init& operator=(const auto_init&) = delete;
    virtual ~auto_init() {}

    virtual void init() {}
    virtual void shutdown() {}

    static void init_all();
    static void shutdown_all() noexcept;

    const char* name() const { return name_; }
    int priority() const { return priority_; }

private:
    friend class auto_init_registry;
    auto_init* next_ = nullptr;
    int priority_;
    const char* name_;
};

// The two lists of engine singletons: those waiting to start, by ascending priority with the
// later registered first among equals, and those started, the most recent first. The engine
// has one global registry; tests make their own.
class auto_init_registry {
public:
    constexpr auto_init_registry() = default;
    auto_init_registry(const auto_init_registry&) = delete;
    auto_init_registry& operator=(const auto_init_registry&) = delete;

    static auto_init_registry& global();

    // Starts every pending singleton. An exception from a start leaves at once: the failing
    // singleton and those after it stay pending.
    void init_all();
    // Stops every started singleton, the most recently started first.
    void shutdown_all() noexcept;

private:
    friend class auto_init;
    using list = intrusive_registry<auto_init, &auto_init::next_>;
    list pending_;
    list started_;
};

inline void auto_init::init_all() {
    auto_init_registry::global().init_all();
}

inline void auto_init::shutdown_all() noexcept {
    auto_init_registry::global().shutdown_all();
}

// A singleton owning one T, made with T's default constructor at start and destroyed at stop.
// Reach the object only between the engine's start-up and shut-down.
template <class T>
class auto_init_ptr : public auto_init {
public:
    using auto_init::auto_init;

    void init() override { object_ = new T(); }
    void shutdown() override {
        delete object_;
        object_ = nullptr;
    }

    T* get() const { return object_; }
    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }

private:
    T* object_ = nullptr;
};

}  // namespace tarvine

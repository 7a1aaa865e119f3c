#pragma once

// The root of everything a script can hold by reference: lists, strings and the world's entities.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <typeinfo>

#include <boost/intrusive_ptr.hpp>

#include "game/script/script_heap.hpp"
#include "tarvine/core/qstring.hpp"

namespace tarvine::corvel {

class serializer;
class deserializer;
class value;
class held_visitor;

class object {
public:
    // Made at run time: the count starts at 0 and the first counted reference makes it 1.
    object() noexcept = default;
    // The loading constructor's base part: the object takes the place that the stream reserved
    // for it before any of its own items are read, so back-references to it resolve.
    explicit object(deserializer& in);

    // What the classes that can hold other objects pass to the base: such an object is known to
    // the cycle collector (cycle_collector.hpp) from its construction to its end, and names what
    // it holds through visit_held.
    struct holds_others_t {
        explicit holds_others_t() = default;
    };
    static constexpr holds_others_t holds_others{};
    explicit object(holds_others_t);
    object(deserializer& in, holds_others_t);

    object(const object&) = delete;
    object& operator=(const object&) = delete;
    // Inline: an object deleted by its count, as nearly every one is, needs only the test.
    virtual ~object() {
        if (holder_ || count_ != 0) [[unlikely]]
            deleted_out_of_turn();
    }

    // Writes the registered class name; classes with fields call this first, then add theirs.
    virtual void serialize(serializer& out) const;
    virtual value call_method(const qstring& name, std::span<const value> args);
    virtual void set_attribute(const qstring& name, const value& v);
    virtual value get_item(const value& index);
    virtual std::string to_string() const;
    virtual value add(const value& other);
    virtual bool equals(const value& other) const;

    // For the cycle collector, on the classes made with holds_others: every counted reference
    // the object holds to another object, each one as often as it is held (a reference not named
    // only keeps what it holds alive); and letting go of them all, which leaves the object as a
    // script could still meet it, only empty.
    virtual void visit_held(held_visitor& visit) const;
    virtual void drop_held() noexcept;

    void retain() noexcept {
        counted_here();
        ++count_;
    }
    void release() noexcept {
        if (--count_ == 0) {
            destroy(this);
        } else {
            counted_here();
            if (holder_)
                ++holders_let_go_;
        }
    }
    std::int32_t reference_count() const noexcept { return count_; }
    // Whether the cycle collector knows the object, and its place in its heap's list.
    bool is_holder() const noexcept { return holder_; }
    std::size_t holder_place() const noexcept { return place_.holder; }
    // The number of the script heap the object was made under (script_heap), 0 for none.
    std::uint16_t heap_number() const noexcept { return heap_; }

protected:
    // Made under the heap given, which is the one installed: for a class that has it at hand.
    explicit object(const script_heap& heap) noexcept : heap_(heap.number()) {}

    // Marks the walks over objects set while inside one, so that meeting it again they know.
    // They sit where the base has room to spare: a list of a large game is one of millions.
    static constexpr std::uint8_t printing_mark = 1;
    // Set as it is made on an object that holds no counted reference (a string): deleting it
    // releases nothing, so it is deleted at once even while another object is being deleted.
    static constexpr std::uint8_t leaf_mark = 2;
    // Set on a holder made while its heap counts apart from the game (a reader's count carried
    // from one part to the next, script_memory::apart): a collection looks only at the holders
    // made under the kind of count that stands as it runs (cycle_collector), so that what it
    // frees goes back where it was counted.
    static constexpr std::uint8_t counted_apart_mark = 4;
    bool marked(std::uint8_t mark) const noexcept { return (marks_ & mark) != 0; }
    void mark(std::uint8_t mark, bool on) const noexcept {
        marks_ = static_cast<std::uint8_t>(on ? marks_ | mark : marks_ & ~mark);
    }

private:
    friend class cycle_collector;
    friend class script_heap;
    static void destroy(object* o) noexcept;
    // The count is plain: changed on another thread than its heap's, it races with that thread.
    // The last release there is refused in every build (destroy); any other change is reported
    // in the debug and sanitised builds, where the check costs a load and a comparison.
    void counted_here() const noexcept {
#ifndef NDEBUG
        if (heap_ != script_heap::installed_number()) [[unlikely]]
            counted_on_another_thread();
#endif
    }
    [[gnu::cold, gnu::noinline]] void counted_on_another_thread() const noexcept;
    // What the destructor does for an object deleted other than by its count.
    [[gnu::cold]] void deleted_out_of_turn() noexcept;
    // For an object of another heap than the one installed: takes it out of its heap's
    // collector, or refuses, false, when its heap is another thread's.
    [[gnu::cold]] static bool leave_other_heap(object& o) noexcept;
    // Deletes the object with its own heap installed, so that what it gives back as it goes is
    // its heap's.
    static void delete_in_its_heap(object* o) noexcept {
        if (o->heap_ == script_heap::installed_number()) [[likely]]
            delete o;
        else
            delete_in_other_heap(o);
    }
    [[gnu::cold]] static void delete_in_other_heap(object* o) noexcept;

    // The holders whose count fell and stayed above 0 on this thread: only such a fall can leave
    // holders that nothing reaches, so without one since a heap's last collection another would
    // find nothing there.
    static constinit thread_local std::uint64_t holders_let_go_;

    // Plain, not atomic: a script object belongs to the thread of its heap.
    std::int32_t count_ = 0;
    mutable std::uint8_t marks_ = 0;
    // Set while the cycle collector's list of its heap holds the object, at place_.holder.
    bool holder_ = false;
    std::uint16_t heap_ = script_heap::number_for_new_object();
    // A holder leaves the collector's list as its count reaches 0, before it waits to be
    // deleted: the two uses never meet, and share the room, so a list is no larger for being
    // known to the collector.
    union place {
        std::size_t holder;
        // Links the objects waiting to be deleted while another one is, so that releasing
        // needs no memory.
        object* next_to_delete;
    } place_{.next_to_delete = nullptr};
};

inline void intrusive_ptr_add_ref(object* o) noexcept {
    o->retain();
}
inline void intrusive_ptr_release(object* o) noexcept {
    o->release();
}

using object_ref = boost::intrusive_ptr<object>;

// A readable (demangled) name of a run-time type, for messages and the default text form.
std::string type_display_name(const std::type_info& type);

}  // namespace tarvine::corvel

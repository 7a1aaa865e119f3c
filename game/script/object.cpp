#include "game/script/object.hpp"

#include <boost/core/demangle.hpp>

#include "game/script/cycle_collector.hpp"
#include "game/script/script_heap.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/value.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

// A list of a large game is one of millions: the heap's number sits in what the count and the
// marks leave of a word.
static_assert(sizeof(object) == 3 * sizeof(void*));

constinit thread_local std::uint64_t object::holders_let_go_ = 0;

object::object(deserializer& in) : count_(1) {
    in.set_current_object(this);
    // The stream's object table now holds the object; the constructor's own count goes.
    --count_;
}

object::object(holds_others_t) {
    cycle_collector::enter(*this);
}

object::object(deserializer& in, holds_others_t) : object(in) {
    cycle_collector::enter(*this);
}

void object::deleted_out_of_turn() noexcept {
    // Deleted other than by its count (a loading constructor that failed): it leaves the
    // collector's list here.
    if (holder_)
        cycle_collector::leave(*script_heap::of(heap_), *this);
    // Normal deletion happens at count 0. A count left here means a loading constructor failed
    // after the object entered the stream's table; the table must forget it before its memory
    // goes, together with whatever was read inside it and may still refer to it.
    if (count_ != 0)
        deserializer::abandon_loading_object(this);
}

namespace {
// Releasing the head of a long chain of objects (a list holding a list holding a list ...) must
// not recurse once per link: objects that reach count 0 while another is being deleted wait
// here and are deleted one after another.
thread_local bool deleting = false;
thread_local object* pending_deletes = nullptr;

// Its heap's list and counts belong to another thread, which may be using them: the object is
// left as it is, count 0 and all, rather than taken out of a list under that thread's feet.
[[gnu::cold, gnu::noinline]] void object_released_on_another_thread(const object& o) noexcept {
    log_message(4,
                "A script value (%s) made on one thread was let go of on another, which does not "
                "own its script heap: it is left as it is",
                type_display_name(typeid(o)));
}
}  // namespace

void object::destroy(object* o) noexcept {
    // Nothing holds it any more: the collector has nothing to look at in it, and its place's
    // room serves the queue below.
    const bool other_heap = o->heap_ != script_heap::installed_number_;
    if (other_heap) [[unlikely]] {
        if (!leave_other_heap(*o))
            return;
    } else if (o->holder_) {
        cycle_collector::leave(*script_heap::installed_, *o);
    }
    if (deleting) {
        if (!other_heap && o->marked(leaf_mark)) {
            delete o;
            return;
        }
        o->place_.next_to_delete = pending_deletes;
        pending_deletes = o;
        return;
    }
    deleting = true;
    if (other_heap) [[unlikely]]
        delete_in_other_heap(o);
    else
        delete o;
    while (pending_deletes) {
        object* next = pending_deletes;
        pending_deletes = next->place_.next_to_delete;
        delete_in_its_heap(next);
    }
    deleting = false;
}

void object::counted_on_another_thread() const noexcept {
    // Another heap of this thread's, or none, its heap ended: the count is this thread's alone.
    const script_heap* const heap = script_heap::of(heap_);
    if (heap && !heap->on_this_thread())
        log_message(4,
                    "A script value (%s) made on one thread was counted on another, which does "
                    "not own its script heap: the two threads race on its count",
                    type_display_name(typeid(*this)));
}

bool object::leave_other_heap(object& o) noexcept {
    script_heap* const heap = script_heap::of(o.heap_);
    if (heap && !heap->on_this_thread()) {
        object_released_on_another_thread(o);
        return false;
    }
    if (o.holder_)
        cycle_collector::leave(*heap, o);
    return true;
}

void object::delete_in_other_heap(object* o) noexcept {
    // Another heap of this thread's, or none, its heap ended.
    script_heap* const installed = script_heap::installed_;
    script_heap::install(script_heap::of(o->heap_));
    delete o;
    script_heap::install(installed);
}

void object::visit_held(held_visitor&) const {}

void object::drop_held() noexcept {}

void object::serialize(serializer& out) const {
    out.write_class_id(*this);
}

value object::call_method(const qstring& name, std::span<const value>) {
    throw scripting_error(format_string("Cannot call method: %s on %s", name.str(), to_string()));
}

void object::set_attribute(const qstring&, const value&) {
    throw scripting_error("Cannot set attribute");
}

value object::get_item(const value&) {
    throw scripting_error("Not a sequence");
}

std::string object::to_string() const {
    return "<object of class " + type_display_name(typeid(*this)) + ">";
}

value object::add(const value&) {
    throw scripting_error("Addition not defined");
}

bool object::equals(const value&) const {
    return false;
}

std::string type_display_name(const std::type_info& type) {
    const char* name = type.name();
    // GCC marks the names of file-local types with a leading '*'.
    if (*name == '*')
        ++name;
    return boost::core::demangle(name);
}

}  // namespace tarvine::corvel

#include "game/script/object.hpp"

#include <boost/core/demangle.hpp>

#include "game/script/cycle_collector.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/value.hpp"
#include "tarvine/core/format.hpp"

namespace tarvine::corvel {

constinit thread_local bool object::holder_let_go_ = false;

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

object::~object() {
    // Deleted other than by its count (a loading constructor that failed): it leaves the
    // collector's list here.
    if (holder_)
        cycle_collector::leave(*this);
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
}  // namespace

void object::destroy(object* o) noexcept {
    // Nothing holds it any more: the collector has nothing to look at in it, and its place's
    // room serves the queue below.
    if (o->holder_)
        cycle_collector::leave(*o);
    if (deleting) {
        o->place_.next_to_delete = pending_deletes;
        pending_deletes = o;
        return;
    }
    deleting = true;
    delete o;
    while (pending_deletes) {
        object* next = pending_deletes;
        pending_deletes = next->place_.next_to_delete;
        delete next;
    }
    deleting = false;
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

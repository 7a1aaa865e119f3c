/*
 * Implements the helpers and sample classes that the serialization tests share. The sample classes
 * read their fields in a constructor and, where they can be written, write them in serialize; both
 * must keep the same order and names. Registration records at the end are linked into the global
 * list during static initialisation, so a registry started later finds these classes.
 */
#include "tarvine/serialization/tests/serialization_test_support.hpp"

#include <stdexcept>

#include <boost/exception/get_error_info.hpp>

#include "tarvine/core/error.hpp"

namespace tarvine::serialization_test {

std::string error_text(const std::function<void()>& call) {
    try {
        call();
    } catch (const tarvine::error& e) {
        // get_error_info gives null when the exception carries no description, so that case gets a
        // text of its own.
        const std::string* text = boost::get_error_info<error_description>(e);
        return text ? *text : std::string("error without description");
    } catch (const std::exception& e) {
        // The prefix keeps a foreign exception from matching an expected description: a
        // runtime_error "faulty" gives "other: faulty".
        return std::string("other: ") + e.what();
    }
    return "no error";
}

node::node(object_reader& in) : serializable(in) {
    in.read("value", value).read("next", next);
}

void node::serialize(object_writer& out) const {
    out.write("value", value).write("next", next);
}

record::record() : message("") {}

record::record(object_reader& in) : serializable(in), message("") {
    in.read("flag", flag).read("wide", wide).read("narrow", narrow).read("symbol", symbol);
    in.read("text", text).read("small", small).read("medium", medium).read("count", count);
    in.read("byte", byte).read("matrix", matrix);
    in.expect_field_name("direction");
    // `down` is the last enumerator; one added after it must be named here as well.
    in.read_enum(direction, facing::down);
    in.read("message", message).read("object", object);
}

void record::serialize(object_writer& out) const {
    out.write("flag", flag).write("wide", wide).write("narrow", narrow).write("symbol", symbol);
    out.write("text", text).write("small", small).write("medium", medium).write("count", count);
    out.write("byte", byte).write("matrix", matrix);
    out.write_name("direction").write_enum(direction);
    out.write("message", message).write("object", object);
}

fragile::fragile(object_reader& in) : serializable(in) {
    in.read(held);
    // Set before the flag is read, so that a throw below happens while the object already holds a
    // handle to itself. The destructor of fragile does not run then, only those of its members and
    // base.
    self = this;
    bool fail = false;
    in.read(fail);
    if (fail)
        throw std::runtime_error("fragile");
}

// Shared by all late objects and kept between tests, so a test that checks the order must start
// from a cleared log.
std::vector<int> late::log;

late::late(object_reader& in) : serializable(in) {
    in.read("id", id);
}

void late::serialize(object_writer& out) const {
    out.write("id", id);
}

void late::after_deserialize(object_reader& in) {
    // Logged before the extra read, so the id is recorded even if that read raises.
    log.push_back(id);
    // Reads on past the end of the stream: the object it meets joins the table and is visited.
    if (id == 99)
        extra = in.read_object_reference();
}

void faulty::serialize(object_writer& out) const {
    out.write("half", 1);
    throw std::runtime_error("faulty");
}

nest::nest(object_reader& in) : serializable(in) {
    bool more = false;
    in.read(more);
    // The stream sets the depth: each true flag nests another constructor call, and the first
    // false ends the chain.
    if (more)
        read_new_serializable(inner, in);
}

void break_cycles(const managed_ptr& start) {
    for (managed_ptr at = start; at;) {
        auto* n = dynamic_cast<node*>(at.get());
        if (n == nullptr)
            break;
        // The link is copied before it is cleared, or the rest of the chain would be lost. With a
        // -> b -> a the walk clears a, then b, comes back to a, finds its link empty and stops. An
        // object that is not a node ends the walk early.
        managed_ptr next = n->next;
        n->next.reset();
        at = next;
    }
}

namespace {

// The list links these records themselves, so they need static storage. They are defined before
// `registered`, whose initialiser fills them in.
serializable_registration node_registration, record_registration, fragile_registration,
    late_registration, faulty_registration, nest_registration;

[[maybe_unused]] const bool registered =
    (register_serializable_class<node>(node_registration, "node"),
     register_serializable_class<record>(record_registration, "record"),
     register_serializable_class<fragile>(fragile_registration, "fragile"),
     register_serializable_class<late>(late_registration, "late"),
     register_serializable_class<faulty>(faulty_registration, "faulty"),
     register_serializable_class<nest>(nest_registration, "nest"), true);

}  // namespace

}  // namespace tarvine::serialization_test

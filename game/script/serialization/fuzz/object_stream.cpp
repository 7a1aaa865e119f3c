// Feeds arbitrary bytes to the object-stream reader, as a saved game dropped on the window would.
// The first byte picks whether the rest is the whole stream, or the items after a valid header
// (so that the search does not stall on the header). Whatever loads is written back, given up,
// read again and written again: the two written streams must be identical. A stream that would
// take more than the scripts may keep is refused, as the game refuses it; what was read once is
// given up, cycles and all, before it is read again, so that only one copy counts.
//
//   fuzz_object_stream -max_total_time=60 CORPUS game/script/serialization/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/script/list_object.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/string_object.hpp"

namespace {

using namespace tarvine::corvel;

// Every kind of item the stream has, in one class.
struct record : object {
    explicit record(deserializer& in) : object(in) {
        in.read_bool(flag)
            .read_char(c)
            .read_char(uc)
            .read_short(s)
            .read_short(us)
            .read_int(i)
            .read_int(u);
        in.read_string(text).read_held(held).read_held(list).then([this](deserializer& rest) {
            run_length = rest.read_byte() % 9;
            rest.read_bytes(run, run_length);
        });
    }
    void serialize(serializer& out) const override {
        object::serialize(out);
        out.write_bool(flag)
            .write_char(c)
            .write_char(uc)
            .write_short(s)
            .write_short(us)
            .write_int(i)
            .write_uint(u);
        out.write_string(text).write_value(held).write_object(list);
        out.write_byte(static_cast<std::uint8_t>(run_length))
            .write_bytes(run, static_cast<std::int32_t>(run_length));
    }
    bool flag = false;
    char c = 0;
    unsigned char uc = 0;
    std::int16_t s = 0;
    std::uint16_t us = 0;
    std::int32_t i = 0;
    std::uint32_t u = 0;
    std::string text;
    value held;
    boost::intrusive_ptr<list_object> list;
    std::size_t run_length = 0;
    char run[8] = {};
};

// Fails after reading a value when the next byte says so, holding whatever the value brought.
struct fragile : object {
    explicit fragile(deserializer& in) : object(in) {
        in.read_held(held).then([this](deserializer& rest) {
            marker = rest.read_byte();
            if (marker == 0xEE)
                throw std::runtime_error("fragile");
        });
    }
    void serialize(serializer& out) const override {
        object::serialize(out);
        out.write_value(held).write_byte(marker);
    }
    value held;
    std::uint8_t marker = 0;
};

// A count, then that many objects (or nulls) in a set, then a plain item: the shape of a bolt and
// the creatures it struck.
struct struck_set : object {
    explicit struck_set(deserializer& in) : object(in) {
        std::int32_t count = 0;
        in.read_int(count);
        if (count < 0)
            throw deserializer::error(deserializer::past_end);
        in.read_held_objects(members, static_cast<std::size_t>(count))
            .then([this](deserializer& rest) { rest.read_int(age); });
    }
    void serialize(serializer& out) const override {
        object::serialize(out);
        out.write_uint(static_cast<std::uint32_t>(members.size()));
        for (const object_ref& o : members)
            out.write_object(o);
        out.write_int(age);
    }
    std::vector<object_ref> members;
    std::int32_t age = 0;
};

class_registration record_registration, fragile_registration, struck_registration;
[[maybe_unused]] const auto registered =
    (register_class<record>(record_registration, "record"),
     register_class<fragile>(fragile_registration, "fragile"),
     register_class<struck_set>(struck_registration, "struck_set"));

// Empties every holder the values reach, so that what they hold goes even where it holds itself.
// A stack, not a recursion: a chain is as deep as the stream allows.
void give_up(std::vector<value>& values) {
    std::vector<object_ref> holders;
    std::unordered_set<const object*> seen;
    std::vector<object*> to_visit;
    const auto meet = [&](const object_ref& o) {
        if (o && seen.insert(o.get()).second) {
            holders.push_back(o);
            to_visit.push_back(o.get());
        }
    };
    for (const value& v : values)
        meet(v.object);
    while (!to_visit.empty()) {
        object* o = to_visit.back();
        to_visit.pop_back();
        if (auto* l = dynamic_cast<list_object*>(o)) {
            for (const value& v : l->elements)
                meet(v.object);
        } else if (auto* r = dynamic_cast<record*>(o)) {
            meet(r->held.object);
            meet(r->list);
        } else if (auto* f = dynamic_cast<fragile*>(o)) {
            meet(f->held.object);
        } else if (auto* s = dynamic_cast<struck_set*>(o)) {
            for (const object_ref& m : s->members)
                meet(m);
        }
    }
    values.clear();
    for (const object_ref& o : holders) {
        if (auto* l = dynamic_cast<list_object*>(o.get())) {
            l->elements.clear();
        } else if (auto* r = dynamic_cast<record*>(o.get())) {
            r->held = value();
            r->list.reset();
        } else if (auto* f = dynamic_cast<fragile*>(o.get())) {
            f->held = value();
        } else if (auto* s = dynamic_cast<struck_set*>(o.get())) {
            s->members.clear();
        }
    }
    // Newest last in the walk: released in turn, none holding another any more.
    while (!holders.empty())
        holders.pop_back();
}

constexpr std::size_t max_values = 64;

std::vector<value> read_values(const std::string& bytes, std::size_t limit) {
    deserializer in(bytes, "savegame");
    std::vector<value> values;
    while (in.bytes_left() > 0 && values.size() < limit) {
        value v;
        in.read_value(v);
        values.push_back(std::move(v));
    }
    return values;
}

std::string write_values(const std::vector<value>& values) {
    serializer out("savegame");
    for (const value& v : values)
        out.write_value(v);
    return out.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string bytes;
    if ((data[0] & 1) == 0) {
        serializer header("savegame");
        bytes = header.bytes();
    }
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<value> values;
    try {
        values = read_values(bytes, max_values);
    } catch (const deserializer::error&) {
        return 0;
    } catch (const scripting_error&) {  // more than the scripts may keep
        return 0;
    } catch (const std::runtime_error&) {  // the fragile class's own error
        return 0;
    }
    for (const value& v : values)
        (void)v.to_string();
    const std::size_t count = values.size();
    const std::string first = write_values(values);
    give_up(values);
    // What was read once reads again: a refusal now is a finding.
    std::vector<value> again;
    try {
        again = read_values(first, count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "What was written is refused: %s\n", e.what());
        std::abort();
    }
    const std::string second = write_values(again);
    give_up(again);
    if (first != second) {
        std::fprintf(stderr, "Written, read and written again, the streams differ\n");
        std::abort();
    }
    return 0;
}

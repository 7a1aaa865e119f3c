// Feeds arbitrary bytes to the object-stream reader, as a saved game dropped on the window would.
// The first byte picks whether the rest is the whole stream, or the items after a valid header
// (so that the search does not stall on the header). Whatever loads is written back, given up,
// read again and written again: the two written streams must be identical. A stream that would
// take more than the scripts may keep is refused, as the game refuses it; what was read once is
// given up, cycles and all (the cycle collector), before it is read again, so that only one copy
// counts, and nothing is left to LeakSanitizer.
//
//   fuzz_object_stream -max_total_time=60 CORPUS game/script/serialization/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/script/cycle_collector.hpp"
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
    explicit record(deserializer& in) : object(in, holds_others) {
        in.read_bool(flag)
            .read_char(c)
            .read_char(uc)
            .read_short(s)
            .read_short(us)
            .read_int(i)
            .read_int(u);
        in.read_string(text).read_held(held).read_held(list).then(
            *this, [](record& r, deserializer& rest) {
                r.run_length = rest.read_byte() % 9;
                rest.read_bytes(r.run, r.run_length);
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
    void visit_held(held_visitor& visit) const override {
        visit(held);
        visit(list.get());
    }
    void drop_held() noexcept override {
        const value gone = std::exchange(held, value());
        const boost::intrusive_ptr<list_object> gone_list = std::move(list);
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
    explicit fragile(deserializer& in) : object(in, holds_others) {
        in.read_held(held).then(*this, [](fragile& f, deserializer& rest) {
            f.marker = rest.read_byte();
            if (f.marker == 0xEE)
                throw std::runtime_error("fragile");
        });
    }
    void serialize(serializer& out) const override {
        object::serialize(out);
        out.write_value(held).write_byte(marker);
    }
    void visit_held(held_visitor& visit) const override { visit(held); }
    void drop_held() noexcept override { const value gone = std::exchange(held, value()); }
    value held;
    std::uint8_t marker = 0;
};

// A count, then that many objects (or nulls) in a set, then a plain item: the shape of a bolt and
// the creatures it struck.
struct struck_set : object {
    explicit struck_set(deserializer& in) : object(in, holds_others) {
        std::int32_t count = 0;
        in.read_int(count);
        if (count < 0)
            throw deserializer::error(deserializer::past_end);
        in.read_held_objects(members, static_cast<std::size_t>(count))
            .then(age, [](std::int32_t& age_read, deserializer& rest) { rest.read_int(age_read); });
    }
    void serialize(serializer& out) const override {
        object::serialize(out);
        out.write_uint(static_cast<std::uint32_t>(members.size()));
        for (const object_ref& o : members)
            out.write_object(o);
        out.write_int(age);
    }
    void visit_held(held_visitor& visit) const override {
        for (const object_ref& o : members)
            visit(o.get());
    }
    void drop_held() noexcept override { const auto gone = std::exchange(members, {}); }
    std::vector<object_ref> members;
    std::int32_t age = 0;
};

class_registration record_registration, fragile_registration, struck_registration;
[[maybe_unused]] const auto registered =
    (register_class<record>(record_registration, "record"),
     register_class<fragile>(fragile_registration, "fragile"),
     register_class<struck_set>(struck_registration, "struck_set"));

// What the values held goes, cycles too, as the game gives it back.
void give_up(std::vector<value>& values) {
    values.clear();
    cycle_collector::collect();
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

// Feeds arbitrary bytes to the object-stream reader, as a saved game dropped on the window would.
// The first byte picks whether the rest is the whole stream, or the items after a valid header
// (so that the search does not stall on the header). Whatever loads is written back, read again
// and written again: the two written streams must be identical.
//
// Counted references never free cycles, so leak checks are off:
//   ASAN_OPTIONS=detect_leaks=0 fuzz_object_stream -max_total_time=60 CORPUS
//   game/script/serialization/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/script/list_object.hpp"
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

class_registration record_registration, fragile_registration;
[[maybe_unused]] const auto registered = (register_class<record>(record_registration, "record"),
                                          register_class<fragile>(fragile_registration, "fragile"));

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
    } catch (const std::runtime_error&) {  // the fragile class's own error
        return 0;
    }
    for (const value& v : values)
        (void)v.to_string();
    const std::string first = write_values(values);
    const std::string second = write_values(read_values(first, values.size()));
    if (first != second)
        std::abort();
    return 0;
}

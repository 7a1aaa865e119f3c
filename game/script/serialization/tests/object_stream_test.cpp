#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/cycle_collector.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/string_object.hpp"
#include "tarvine/testing/allocation_tracker.hpp"
#include "tarvine/testing/bounded_child.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// A string item as the stream holds it (names here are shorter than 64 bytes).
std::string item(std::string_view text) {
    return static_cast<char>(text.size()) + std::string(text);
}

const std::string version_20 = bytes({0, 0, 0, 20});
std::string header(std::string_view id) {
    return std::string(object_stream::build_name) + version_20 + item(id);
}
std::string stream(const std::string& body) {
    return header("test") + body;
}

// What the serializer appended after its header.
std::string body_of(const serializer& out) {
    return out.bytes().substr(header("test").size());
}

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const deserializer::error& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other error: ") + e.what();
    }
    return "no error";
}

struct varint_case {
    std::int64_t number;
    std::string encoded;
};

TEST(ObjectStream, VarintsWrittenAndReadBack) {
    const varint_case cases[] = {
        {0, bytes({0x00})},
        {1, bytes({0x01})},
        {63, bytes({0x3F})},
        {64, bytes({0xC0, 0x00})},
        {127, bytes({0xFF, 0x00})},
        {128, bytes({0x80, 0x01})},
        {300, bytes({0xAC, 0x02})},
        {8192, bytes({0x80, 0xC0, 0x00})},
        {65535, bytes({0xFF, 0xFF, 0x03})},
        {INT32_MAX, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07})},
        {-1, bytes({0x7F})},
        {-64, bytes({0x40})},
        {-65, bytes({0xBF, 0x7F})},
        {-128, bytes({0x80, 0x7F})},
        {-8192, bytes({0x80, 0x40})},
        {INT32_MIN, bytes({0x80, 0x80, 0x80, 0x80, 0x78})},
    };
    for (const varint_case& c : cases) {
        serializer out("test");
        out.write_int(static_cast<std::int32_t>(c.number));
        out.write_int64(c.number);
        if (c.number >= 0) {
            out.write_uint(static_cast<std::uint32_t>(c.number));
            out.write_uint64(static_cast<std::uint64_t>(c.number));
        }
        const int copies = c.number >= 0 ? 4 : 2;
        std::string expected;
        for (int i = 0; i < copies; ++i)
            expected += c.encoded;
        EXPECT_EQ(body_of(out), expected) << c.number;

        deserializer in(out.bytes(), "test");
        for (int i = 0; i < copies; ++i) {
            std::int32_t s = 0;
            in.read_int(s);
            EXPECT_EQ(s, c.number);
        }
        EXPECT_EQ(in.bytes_left(), 0u);
    }
}

TEST(ObjectStream, ShortReadsKeepTheLow16Bits) {
    struct short_case {
        std::string encoded;
        std::int16_t as_signed;
        std::uint16_t as_unsigned;
    };
    const short_case cases[] = {
        {bytes({0x80, 0x7F}), -128, 65408}, {bytes({0xFF, 0xFF, 0x03}), -1, 65535},
        {bytes({0x7F}), -1, 65535},         {bytes({0xC0, 0x00}), 64, 64},
        {bytes({0x80, 0x80, 0x04}), 0, 0},  // 65536
    };
    for (const short_case& c : cases) {
        const std::string data = stream(c.encoded + c.encoded);
        deserializer in(data, "test");
        std::int16_t s = 0;
        std::uint16_t u = 0;
        in.read_short(s).read_short(u);
        EXPECT_EQ(s, c.as_signed);
        EXPECT_EQ(u, c.as_unsigned);
    }
    serializer out("test");
    out.write_short(std::int16_t{-128}).write_short(std::uint16_t{65535});
    EXPECT_EQ(body_of(out), bytes({0x80, 0x7F, 0xFF, 0xFF, 0x03}));
}

TEST(ObjectStream, PlainItems) {
    serializer out("test");
    const char raw[] = {'\x01', '\xFE', '\x00'};
    out.write_bool(true).write_bool(false).write_char('x').write_char(
        static_cast<unsigned char>(0xE9));
    out.write_byte(0xAB).write_bytes(raw, 3).write_string("").write_string("hé");
    out.write_object(nullptr).write_value(value(-1)).write_value(value(0)).write_value(value(5));
    EXPECT_EQ(body_of(out), bytes({1,   0,    'x',  0xE9, 0xAB, 1,    0xFE, 0, 0, 3,
                                   'h', 0xC3, 0xA9, 0,    0,    0x7F, 0,    0, 0, 5}));

    // Any non-zero byte is true.
    const std::string data = stream(bytes({2}) + body_of(out).substr(1));
    deserializer in(data, "test");
    bool t = false, f = true;
    char c = 0;
    unsigned char uc = 0;
    char run[3] = {};
    std::string empty = "x", text;
    object_ref none(new list_object);
    value minus_one, zero(7), five;
    in.read_bool(t).read_bool(f).read_char(c).read_char(uc);
    EXPECT_EQ(in.read_byte(), 0xAB);
    in.read_bytes(run, 3).read_string(empty).read_string(text).read_object(none);
    in.read_value(minus_one).read_value(zero).read_value(five);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(uc, 0xE9);
    EXPECT_EQ(std::string(run, 3), std::string(raw, 3));
    EXPECT_EQ(empty, "");
    EXPECT_EQ(text, "hé");
    EXPECT_FALSE(none);
    EXPECT_EQ(minus_one.integer, -1);
    EXPECT_FALSE(zero.is_object());
    EXPECT_EQ(zero.integer, 0);
    EXPECT_EQ(five.integer, 5);
    EXPECT_EQ(error_of([&] { in.read_byte(); }), deserializer::past_end);
}

TEST(ObjectStream, SerializerReplacesTheOutputWithTheHeader) {
    std::string output = "left over";
    serializer out(output, "savegame");
    EXPECT_EQ(output, std::string("harrowmere_demo") + bytes({0, 0, 0, 0x14, 8}) + "savegame");
    EXPECT_EQ(&out.bytes(), &output);
}

struct header_case {
    const char* name;
    std::string data;
    std::string error;  // empty: accepted
    std::int32_t version;
};

TEST(ObjectStream, HeaderCases) {
    const std::string name(object_stream::build_name);
    const std::string id = item("savegame");
    const header_case cases[] = {
        {"plain", name + version_20 + id, "", 20},
        {"with suffix", name + "_demo" + version_20 + id, "", 20},
        {"version 0", name + bytes({0, 0, 0, 0}) + id, "", 0},
        {"suffix and nothing else", name + "_demo", deserializer::illegal_version, 0},
        {"version 21", name + bytes({0, 0, 0, 0x15}) + id, deserializer::illegal_version, 0},
        {"version with top bit", name + bytes({0x80, 0, 0, 0}) + id, deserializer::illegal_version,
         0},
        {"ends inside the name", name.substr(0, 10), deserializer::past_end, 0},
        {"empty", "", deserializer::past_end, 0},
        {"other first byte", std::string("X").append(name.substr(1)) + version_20 + id,
         deserializer::missing_header, 0},
        {"ends inside the version", name + bytes({0, 0}), deserializer::past_end, 0},
        {"other id", name + version_20 + item("state_snapshot"), deserializer::id_mismatch, 0},
        {"id cut short", name + version_20 + bytes({8}) + "save", deserializer::past_end, 0},
    };
    for (const header_case& c : cases) {
        std::int32_t version = -1;
        const std::string error = error_of([&] {
            deserializer in(c.data, "savegame");
            version = in.version;
            EXPECT_EQ(in.object_count(), 0u);
            // Only the header: the next item runs past the end.
            EXPECT_EQ(error_of([&] { in.read_byte(); }), deserializer::past_end);
        });
        EXPECT_EQ(error, c.error.empty() ? "no error" : c.error) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(version, c.version) << c.name;
        }
    }
}

TEST(ObjectStream, ListExampleByteForByte) {
    const value list(new list_object({7}));
    serializer out("test");
    out.write_value(list).write_value(list);
    EXPECT_EQ(body_of(out), bytes({0x01, 0x0B}) + "list_object" + bytes({0x01, 0x00, 0x07, 0x01}));

    const value text("ab");
    serializer out2("test");
    out2.write_value(text);
    EXPECT_EQ(body_of(out2), bytes({0x01, 0x0D}) + "string_object" + bytes({0x02, 'a', 'b'}));
}

list_object& as_list(const value& v) {
    auto* l = dynamic_cast<list_object*>(v.object.get());
    if (!l)
        throw std::logic_error("not a list: " + v.to_string());
    return *l;
}

TEST(ObjectStream, SharedAndCyclicGraphsKeepTheirIdentity) {
    // a = [s, s, b, a, -3], b = [a, s]
    const value s("shared");
    auto* a = new list_object;
    auto* b = new list_object;
    const value va(a), vb(b);
    a->elements = {s, s, vb, va, -3};
    b->elements = {va, s};

    serializer out("test");
    out.write_value(vb).write_value(va).write_value(s);
    a->elements.clear();  // break the cycle of the originals
    b->elements.clear();

    value rb, ra, rs;
    {
        deserializer in(out.bytes(), "test");
        in.read_value(rb).read_value(ra).read_value(rs);
        EXPECT_EQ(in.object_count(), 3u);
        // The same back-reference read twice is the same object, counted once per holder.
        EXPECT_EQ(rs.object->reference_count(), 5);  // the table, rs and three list places
    }
    EXPECT_EQ(ra.to_string(), "[shared, shared, [[...], shared], [...], -3]");
    list_object& la = as_list(ra);
    list_object& lb = as_list(rb);
    EXPECT_EQ(la.elements[0].object, rs.object);
    EXPECT_EQ(la.elements[1].object, rs.object);
    EXPECT_EQ(la.elements[2].object, rb.object);
    EXPECT_EQ(la.elements[3].object, ra.object);
    EXPECT_EQ(lb.elements[0].object, ra.object);
    EXPECT_EQ(lb.elements[1].object, rs.object);
    EXPECT_EQ(dynamic_cast<string_object&>(*rs.object).text(), "shared");

    // Written again, the loaded graph gives the same bytes.
    serializer out2("test");
    out2.write_value(rb).write_value(ra).write_value(rs);
    EXPECT_EQ(out2.bytes(), out.bytes());
    la.elements.clear();
    lb.elements.clear();
}

// A list appended to itself, as a script does it, written, read back and written again: the same
// bytes, and nothing broken by hand. What nothing reaches any more, the original and the copy,
// goes with the reader (and LeakSanitizer finds nothing at the program's end).
TEST(ObjectStream, AListAppendedToItselfReadsBackAsItselfAndLeavesNothing) {
    const std::size_t memory = script_memory::held();
    const std::size_t holders = cycle_collector::holder_count();
    std::string written;
    {
        value l(new list_object(std::vector<value>{value(1), value("one")}));
        as_list(l).append({&l, 1});
        serializer out(written, "test");
        out.write_value(l);
    }
    std::string again;
    {
        deserializer in(written, "test");
        value read;
        in.read_value(read);
        ASSERT_EQ(as_list(read).elements.size(), 3u);
        EXPECT_EQ(as_list(read).elements[2].object, read.object);
        serializer out(again, "test");
        out.write_value(read);
    }
    EXPECT_EQ(again, written);
    EXPECT_EQ(script_memory::held(), memory);
    EXPECT_EQ(cycle_collector::holder_count(), holders) << "a list holding itself was kept";
}

// An object read a part at a time, in turns with other work, as a save's check reads a monster
// that keeps a crowd: the same object as one read at once, each part an object or item; and a
// reader let go of midway empties what it filled and leaves nothing, a list holding itself
// among it.
TEST(ObjectStream, AnObjectReadInPartsIsOneReadAtOnceAndOneLetGoOfMidwayLeavesNothing) {
    const std::size_t memory = script_memory::held();
    const std::size_t holders = cycle_collector::holder_count();
    std::string written;
    {
        value outer(new list_object);
        for (int i = 0; i < 300; ++i) {
            value inner(new list_object(std::vector<value>{value("item " + std::to_string(i))}));
            as_list(inner).elements.push_back(inner);
            as_list(outer).elements.push_back(inner);
        }
        serializer out(written, "test");
        out.write_value(outer);
        for (value& inner : as_list(outer).elements)
            as_list(inner).elements.clear();
    }
    std::string at_once;
    {
        deserializer in(written, "test");
        object_ref read;
        in.read_object(read);
        serializer out(at_once, "test");
        out.write_value(value(read));
    }
    EXPECT_EQ(at_once, written);
    {
        deserializer in(written, "test");
        in.begin_object<list_object>();
        std::size_t parts = 1;
        while (!in.read_on([] { return true; }))
            ++parts;
        EXPECT_GT(parts, 600u) << "the object was not read an object or item at a time";
        const object_ref read = in.take_object<list_object>();
        std::string in_parts;
        serializer out(in_parts, "test");
        out.write_value(value(read));
        EXPECT_EQ(in_parts, written);
    }
    for (const std::size_t parts : {1, 2, 150, 550}) {
        {
            deserializer in(written, "test");
            in.begin_object<list_object>();
            for (std::size_t n = 0; n < parts; ++n)
                in.read_on([] { return true; });
            EXPECT_THROW(in.take_object<list_object>(), std::logic_error)
                << "an object read in part was taken";
        }
        EXPECT_EQ(cycle_collector::holder_count(), holders)
            << "a read let go of after " << parts << " parts kept its lists";
    }
    // Of another class, it is refused as it is met, before its steps are read.
    {
        deserializer in(written, "test");
        in.begin_object<string_object>();
        EXPECT_THROW(in.read_on([] { return false; }), deserializer::error);
    }
    EXPECT_EQ(script_memory::held(), memory);
    EXPECT_EQ(cycle_collector::holder_count(), holders) << "a refused read kept its lists";
}

// Enough objects for the table of written objects to grow many times; the second list refers
// to every one of them again, in the other order, so each is looked up after the growths.
TEST(ObjectStream, ManyObjectsKeepTheirIdentity) {
    // Far more than a game's scripts may keep: what is tested is the stream's table of objects.
    const script_memory::larger_budget room(std::size_t{256} << 20);
    constexpr std::size_t count = 40000;
    auto* forward = new list_object;
    auto* backward = new list_object;
    const value vf(forward), vb(backward);
    for (std::size_t i = 0; i < count; ++i)
        forward->elements.emplace_back(std::string("s").append(std::to_string(i % 977)));
    backward->elements.assign(forward->elements.rbegin(), forward->elements.rend());

    serializer out("test");
    out.write_value(vf).write_value(vb);
    value rf, rb;
    deserializer in(out.bytes(), "test");
    in.read_value(rf).read_value(rb);
    EXPECT_EQ(in.object_count(), count + 2);
    EXPECT_EQ(in.bytes_left(), 0u);
    const list_object& lf = as_list(rf);
    const list_object& lb = as_list(rb);
    ASSERT_EQ(lf.elements.size(), count);
    ASSERT_EQ(lb.elements.size(), count);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (lb.elements[count - 1 - i].object != lf.elements[i].object ||
            lf.elements[i].to_string() != forward->elements[i].to_string())
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u);

    serializer again("test");
    again.write_value(rf).write_value(rb);
    EXPECT_EQ(again.bytes(), out.bytes());
}

TEST(ObjectStream, BackReferencesAddACountPerHolder) {
    const std::string data =
        stream(bytes({0x01}) + item("string_object") + item("x") + bytes({0x01, 0x01}));
    deserializer in(data, "test");
    object_ref first, second, third;
    in.read_object(first).read_object(second).read_object(third);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    EXPECT_EQ(first->reference_count(), 4);
}

// A class that no registration names, and one that only derives from a registered class.
struct stray : object {};
struct derived_list : list_object {};

TEST(ObjectStream, UnregisteredClassIsLoggedByEveryEnclosingWrite) {
    const value inner(new list_object({value(new stray)}));
    const value outer(new list_object({inner}));
    const std::string stray_text = value(new stray).to_string();
    log_capture log;
    serializer out("test");
    try {
        out.write_value(outer);
        FAIL() << "an unregistered class was written";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), ("Attempt to serialize non-serializable object, class '" +
                                type_display_name(typeid(stray)) + "'")
                                   .c_str());
    }
    const std::vector<std::string> expected = {
        "Error occurred while serializing object " + stray_text,
        "Error occurred while serializing value " + stray_text,
        "Error occurred while serializing object [" + stray_text + "]",
        "Error occurred while serializing value [" + stray_text + "]",
        "Error occurred while serializing object [[" + stray_text + "]]",
        "Error occurred while serializing value [[" + stray_text + "]]",
    };
    EXPECT_EQ(log.texts(), expected);
    for (const auto& line : log.lines())
        EXPECT_EQ(line.level, 4);

    // A registration does not pass to derived classes.
    serializer out2("test");
    EXPECT_EQ(error_of([&] { out2.write_object(object_ref(new derived_list)); }),
              "other error: Attempt to serialize non-serializable object, class '" +
                  type_display_name(typeid(derived_list)) + "'");
}

TEST(ObjectStream, UnknownClassNameIsLoggedAndRefused) {
    const std::string data = stream(bytes({0x01}) + item("List_object") + bytes({0x00}));
    log_capture log;
    deserializer in(data, "test");
    value v;
    EXPECT_EQ(error_of([&] { in.read_value(v); }), deserializer::invalid_class_id);
    EXPECT_EQ(log.lines(), (std::vector<log_capture::captured_line>{
                               {4, "Invalid class id: 'List_object'", log.lines().at(0).line}}));
    EXPECT_EQ(in.object_count(), 0u);
}

// Loading classes for the tests below.
struct failing_object : object {
    // Fails as a class's own check would: at once, given 0; else after reading the value it
    // holds.
    explicit failing_object(deserializer& in) : object(in) {
        std::int32_t at_once = 0;
        in.read_int(at_once);
        if (at_once == 0)
            throw std::runtime_error("bad field");
        in.read_held(held).then(
            *this, [](failing_object&, deserializer&) { throw std::runtime_error("bad field"); });
    }
    value held;
};
struct first_twin : object {
    explicit first_twin(deserializer& in) : object(in) {}
};
struct second_twin : object {
    explicit second_twin(deserializer& in) : object(in) {}
};
// Runs its base's loading part a second time, which must be refused.
struct loads_twice : object {
    explicit loads_twice(deserializer& in) : object(in) { in.set_current_object(this); }
};

// A holder as the world's objects are: plain items before and after the objects it holds, one
// written as a value and one as an object of a class.
struct link : object {
    link(std::int32_t n, value next_link, boost::intrusive_ptr<list_object> kept)
        : before(n), after(-n), next(std::move(next_link)), tail(std::move(kept)) {}
    explicit link(deserializer& in) : object(in) {
        in.read_int(before).read_held(next).read_held(tail).then(
            after, [](std::int32_t& read, deserializer& rest) { rest.read_int(read); });
    }
    void serialize(serializer& out) const override {
        object::serialize(out);
        out.write_int(before).write_value(next).write_object(tail).write_int(after);
    }
    std::int32_t before = 0;
    std::int32_t after = 0;
    value next;
    boost::intrusive_ptr<list_object> tail;
};

class_registration failing_registration, link_registration, first_twin_registration,
    second_twin_registration, twice_registration;
[[maybe_unused]] const auto registered =
    (register_class<failing_object>(failing_registration, "failing_object"),
     register_class<link>(link_registration, "link"),
     register_class<first_twin>(first_twin_registration, "twin"),
     register_class<second_twin>(second_twin_registration, "twin"),
     register_class<loads_twice>(twice_registration, "loads_twice"));

TEST(ObjectStream, FirstRegistrationOfANameWins) {
    const std::string data = stream(bytes({0x01}) + item("twin"));
    deserializer in(data, "test");
    object_ref o;
    in.read_object(o);
    EXPECT_NE(dynamic_cast<first_twin*>(o.get()), nullptr);
    EXPECT_EQ(class_name_by_type().at(registered_type_name(typeid(second_twin))), "twin");
    EXPECT_EQ(class_name_by_type().at(registered_type_name(typeid(list_object))), "list_object");
}

// A class registered by a call at start, after the lookup maps were built, is found by both, and
// a later record under a taken name still loses to the first.
struct late_object : object {
    explicit late_object(deserializer& in) : object(in) {}
};
struct late_twin : object {
    explicit late_twin(deserializer& in) : object(in) {}
};

TEST(ObjectStream, ClassRegisteredAfterTheFirstLookupIsFound) {
    ASSERT_FALSE(class_factory_by_name().empty());
    ASSERT_FALSE(class_name_by_type().empty());
    // Once per process, as the program's own registration function does: a record links once.
    static class_registration late_registration, late_twin_registration;
    static const bool registered =
        (register_class<late_object>(late_registration, "late_object"),
         register_class<late_twin>(late_twin_registration, "twin"), true);
    (void)registered;

    EXPECT_EQ(class_name_by_type().at(registered_type_name(typeid(late_object))), "late_object");
    const std::string data =
        stream(bytes({0x01}) + item("late_object") + bytes({0x02}) + item("twin"));
    deserializer in(data, "test");
    object_ref late, twin;
    in.read_object(late).read_object(twin);
    EXPECT_NE(dynamic_cast<late_object*>(late.get()), nullptr);
    EXPECT_NE(dynamic_cast<first_twin*>(twin.get()), nullptr);
}

TEST(ObjectStream, TypedReadsCheckTheClass) {
    const std::string data =
        stream(bytes({0x01}) + item("string_object") + item("x") + bytes({0x01, 0x00}));
    deserializer in(data, "test");
    boost::intrusive_ptr<list_object> list(new list_object);
    boost::intrusive_ptr<string_object> text;
    EXPECT_EQ(error_of([&] { in.read_object(list); }), deserializer::incorrect_type);
    in.read_object(text).read_object(list);
    EXPECT_EQ(text->text(), "x");
    EXPECT_FALSE(list);
}

std::string list_header(int count) {
    return item("list_object") + bytes({count});
}

// A failure deep inside holders is logged by each object and value written around it, innermost
// first, as the writer went down: an object a holder writes as an object says so once, one it
// writes as a value twice; each of many lists around it too.
TEST(ObjectStream, FailuresInsideHoldersAreLoggedByEveryEnclosingWrite) {
    const value lost(new stray);
    const std::string lost_text = lost.to_string();
    const auto object_line = [](const std::string& text) {
        return "Error occurred while serializing object " + text;
    };
    const auto value_line = [](const std::string& text) {
        return "Error occurred while serializing value " + text;
    };
    {
        const value as_value(new link(1, lost, nullptr));
        const value around(new list_object({as_value}));
        const log_capture log;
        serializer out("test");
        EXPECT_NE(error_of([&] { out.write_value(around); }), "no error");
        EXPECT_EQ(log.texts(),
                  (std::vector<std::string>{
                      object_line(lost_text), value_line(lost_text),
                      object_line(as_value.to_string()), value_line(as_value.to_string()),
                      object_line(around.to_string()), value_line(around.to_string())}));
    }
    {
        const boost::intrusive_ptr<list_object> kept(new list_object({lost}));
        const value as_object(new link(1, 0, kept));
        const log_capture log;
        serializer out("test");
        EXPECT_NE(error_of([&] { out.write_object(as_object.object); }), "no error");
        EXPECT_EQ(log.texts(),
                  (std::vector<std::string>{object_line(lost_text), value_line(lost_text),
                                            object_line(kept->to_string()),
                                            object_line(as_object.to_string())}));
    }
    // Deep enough to be written from the tapes of many lists; shallow enough that each line's
    // text is whole, and not held back by the log as a repeat.
    constexpr int depth = 25;
    value deep = lost;
    std::vector<std::string> expected = {object_line(lost_text), value_line(lost_text)};
    for (int i = 0; i < depth; ++i) {
        deep = value(new list_object({i, deep}));
        expected.push_back(object_line(deep.to_string()));
        expected.push_back(value_line(deep.to_string()));
    }
    const log_capture log;
    serializer out("test");
    EXPECT_NE(error_of([&] { out.write_value(deep); }), "no error");
    EXPECT_EQ(log.texts(), expected);
}

// A chain of objects each holding the next, far deeper than any stack of calls holds, of lists
// and of holders with plain items around what they hold, is written where the writer meets each
// object, each inside the one before. In a child, so that a writer that recursed ends there,
// said, not the tests.
TEST(ObjectStream, DeepChainsAreWrittenWhereMet) {
    // Far more than a game's scripts may keep: what is tested is the stream's nesting.
    const script_memory::larger_budget room(std::size_t{512} << 20);
    constexpr int depth = 150000;
    const auto code = [](int number) {
        std::string c;
        object_stream::append_unsigned(c, static_cast<std::uint64_t>(number));
        return c;
    };
    TARVINE_IN_BOUNDED_CHILD(tarvine::testing::child_bounds{}, {
        value lists(new list_object);
        for (int i = 1; i < depth; ++i)
            lists = value(new list_object({i, lists}));
        std::string expected;
        for (int i = depth - 1; i >= 1; --i) {
            expected += code(depth - i) + list_header(2) + bytes({0x00});
            object_stream::append_signed(expected, i);
        }
        expected += code(depth) + list_header(0);
        serializer out("test");
        out.write_value(lists);
        EXPECT_TRUE(body_of(out) == expected) << "the chain of lists is written otherwise";

        // Each link's tail, a list of the link it holds, follows that link's chain: by number.
        value links;
        for (int i = 1; i <= depth; ++i)
            links = value(new link(i, links, new list_object({links})));
        std::string chain;
        for (int i = depth; i >= 1; --i) {
            chain += code(depth - i + 1) + item("link");
            object_stream::append_signed(chain, i);
        }
        chain += bytes({0x00, 0x00});
        for (int i = 1; i <= depth; ++i) {
            chain += code(depth + i) + list_header(1);
            chain += i == 1 ? bytes({0x00, 0x00}) : code(depth - i + 2);
            object_stream::append_signed(chain, -i);
        }
        serializer links_out("test");
        links_out.write_value(links);
        EXPECT_TRUE(body_of(links_out) == chain) << "the chain of links is written otherwise";

        // Read back each is written again to the same bytes: the reader goes down it as deep.
        for (const serializer* written : {&out, &links_out}) {
            deserializer in(written->bytes(), "test");
            value read;
            in.read_value(read);
            EXPECT_EQ(in.bytes_left(), 0u);
            serializer again("test");
            again.write_value(read);
            EXPECT_TRUE(again.bytes() == written->bytes())
                << "a chain read back is written otherwise";
        }
    });
}

// A stream of lists each holding the next, as deep as its bytes allow, damaged at its deepest:
// refused with the error of the damage, or by the memory it may take, never by the thread's
// stack; what was read goes with the reader.
TEST(ObjectStream, DeepHostileStreamsFailWithTheirError) {
    constexpr int depth = 200000;
    std::string chain;
    for (int i = 1; i <= depth; ++i) {
        object_stream::append_unsigned(chain, static_cast<std::uint64_t>(i));
        chain += list_header(1);
    }
    struct deep_case {
        const char* name;
        std::string end;
        std::size_t budget;
        const char* error;
        std::size_t objects_left;
    };
    const std::size_t unbounded = static_cast<std::size_t>(-1);
    std::string bad_class;
    object_stream::append_unsigned(bad_class, depth + 1);
    bad_class += item("no_such_class") + bytes({0x00});
    const deep_case cases[] = {
        {"past the end at the deepest", bytes({0x00}), unbounded, deserializer::past_end, depth},
        {"a bad class id at the deepest", bad_class, unbounded, deserializer::invalid_class_id,
         depth},
        {"a budget the lists pass", bytes({0x00, 0x00}), std::size_t{1} << 20,
         deserializer::over_memory_budget, 0},
    };
    for (const deep_case& c : cases) {
        SCOPED_TRACE(c.name);
        TARVINE_IN_BOUNDED_CHILD(tarvine::testing::child_bounds{}, {
            const std::string data = stream(chain + c.end);
            const script_memory::larger_budget room(std::size_t{512} << 20);
            const log_capture log;
            deserializer in(data, "test");
            in.set_memory_budget(c.budget);
            value v;
            EXPECT_EQ(error_of([&] { in.read_value(v); }), c.error);
            if (c.objects_left != 0) {
                EXPECT_EQ(in.object_count(), c.objects_left);
            }
            EXPECT_LE(in.memory_charged(), c.budget);
        });
    }
}

// The same lists of two values read within one budget, the memory their reading took side by
// side in a list: as a chain, each holding the next and then an integer, the reader is inside
// every one of them at once, its own stack of steps going as deep, and that stack takes the read
// past the budget the lists alone fit.
TEST(ObjectStream, TheReadersOwnStackIsChargedToItsBudget) {
    constexpr int count = 20000;
    const script_memory::larger_budget room(std::size_t{512} << 20);
    value chain(new list_object({0, 0}));
    std::vector<value> each;
    for (int i = 1; i < count; ++i) {
        chain = value(new list_object({chain, i}));
        each.push_back(value(new list_object({0, i})));
    }
    each.push_back(value(new list_object({0, 0})));
    const value side_by_side(new list_object(each));
    const auto written = [](const value& v) {
        serializer out("test");
        out.write_value(v);
        return out.bytes();
    };
    const std::string flat = written(side_by_side);
    const std::string deep = written(chain);
    std::size_t budget = 0;
    {
        deserializer in(flat, "test");
        value read;
        in.read_value(read);
        budget = in.memory_charged();
    }
    deserializer again(flat, "test");
    again.set_memory_budget(budget);
    value read_again;
    EXPECT_EQ(error_of([&] { again.read_value(read_again); }), "no error");
    deserializer in(deep, "test");
    in.set_memory_budget(budget);
    value read;
    EXPECT_EQ(error_of([&] { in.read_value(read); }), deserializer::over_memory_budget)
        << "a chain of " << count << " lists read within the " << budget
        << " bytes they take side by side: the reader's stack of steps is not charged";
}

// A class that reads an object at once inside its loading constructor, where it could recurse,
// or a plain item after scheduling a read, is refused, whatever the bytes hold.
struct reads_at_once : object {
    explicit reads_at_once(deserializer& in) : object(in) {
        std::int32_t after = 0;
        in.read_int(after);
        if (after == 0) {
            in.read_value(held);
        } else {
            in.read_held(held);
            in.read_int(after);
        }
    }
    value held;
};
class_registration reads_at_once_registration;
[[maybe_unused]] const auto registered_reads_at_once =
    register_class<reads_at_once>(reads_at_once_registration, "reads_at_once");

TEST(ObjectStream, ReadsOutOfOrderInsideLoadingAreRefused) {
    const std::pair<int, const char*> cases[] = {
        {0, "other error: object read at once while loading an object; schedule it"},
        {1, "other error: item read at once after a read scheduled before it"}};
    // With bytes to spare after the item too: a number read where its longest encoding fits
    // is still read through the fence.
    for (const auto& [after, expected] : cases)
        for (const std::size_t spare : {std::size_t{0}, std::size_t{16}}) {
            SCOPED_TRACE(::testing::Message() << after << ", " << spare << " bytes to spare");
            const std::string data =
                stream(bytes({0x01}) + item("reads_at_once") + bytes({after, 0x00, 0x05, 0x07}) +
                       std::string(spare, '\0'));
            deserializer in(data, "test");
            value v;
            EXPECT_EQ(error_of([&] { in.read_value(v); }), expected);
            EXPECT_EQ(in.object_count(), 0u);
        }
}

// A class that schedules a read into memory that is not its own, which may be gone before the
// read ends, as a step of the reader would empty it after a later failure: refused on its first
// read, whatever the bytes hold.
struct keeps_aside : object {
    explicit keeps_aside(deserializer& in) : object(in) {
        std::int32_t how = 0;
        in.read_int(how);
        switch (how) {
            case 0: {
                // A local of the constructor, which the step would go over once it is gone.
                std::vector<object_ref> local;
                in.then(local, [](std::vector<object_ref>& gone, deserializer&) { gone.clear(); });
                break;
            }
            case 1: {
                value local;
                in.read_held(local);
                break;
            }
            case 2:
                in.then(*this, [](keeps_aside&, deserializer& rest) {
                    value local;
                    rest.read_held(local);
                });
                break;
            default:
                // A block the object's vector owns, which moves as the vector grows.
                aside.resize(1);
                in.read_held(aside.front());
                break;
        }
    }
    value held;
    std::vector<value> aside;
};
class_registration keeps_aside_registration;
[[maybe_unused]] const auto registered_keeps_aside =
    register_class<keeps_aside>(keeps_aside_registration, "keeps_aside");

// Whether a loading constructor of `Holder` may schedule the step, in either form a step could
// take.
template <class Holder, class Step>
constexpr bool object_stream_schedules = requires(deserializer& in, Holder& h, Step step) {
    in.then(h, step);
}
|| requires(deserializer& in, Step step) {
    in.then(step);
};

TEST(ObjectStream, AStepThatCapturesDoesNotCompile) {
    // A step that captured a local of the constructor by reference would write into its frame
    // once it is gone, and read back what happened to lie there.
    std::int32_t local = 0;
    const auto capturing = [&local](link&, deserializer& rest) { rest.read_int(local); };
    const auto capturing_alone = [&local](deserializer& rest) { rest.read_int(local); };
    static_assert(!object_stream_schedules<link, decltype(capturing)>,
                  "a step that captures a local is accepted");
    static_assert(!object_stream_schedules<link, decltype(capturing_alone)>,
                  "a step that captures a local is accepted");
    static_assert(object_stream_schedules<link, decltype([](link&, deserializer&) {})>);
    (void)capturing;
    (void)capturing_alone;
}

TEST(ObjectStream, ReadsIntoMemoryOutsideTheObjectBeingReadAreRefused) {
    const char* const why =
        "other error: read scheduled into memory outside the object being read, which may be "
        "gone before the read ends";
    for (const int how : {0, 1, 2, 3}) {
        SCOPED_TRACE(how);
        // In a child: a read into memory that went would take the test program.
        TARVINE_IN_BOUNDED_CHILD(tarvine::testing::child_bounds{}, {
            const std::string data =
                stream(bytes({0x01}) + item("keeps_aside") + bytes({how, 0x00, 0x00, 0x05}));
            deserializer in(data, "test");
            value v;
            EXPECT_EQ(error_of([&] { in.read_value(v); }), why);
        });
    }
    // Outside loading, the caller's own slot is filled before the read returns.
    const std::string data = stream(bytes({0x00, 0x05}));
    deserializer in(data, "test");
    value local;
    in.read_held(local);
    EXPECT_EQ(local, value(5));
}

struct hostile_case {
    const char* name;
    std::string body;
    std::string error;  // after reading two values
    std::size_t objects_left = 0;
};

// Damaged or hostile streams: each fails with its text, leaves no dangling table entry and
// frees what it read (the sanitizers check the rest when the deserializer goes).
TEST(ObjectStream, HostileStreams) {
    const hostile_case cases[] = {
        {"null value without its integer", bytes({0x00}), deserializer::past_end},
        {"code beyond the next number", bytes({0x02}), deserializer::illegal_object_code},
        {"negative code", bytes({0x7F}), deserializer::illegal_object_code},
        {"string beyond the end", bytes({0x01, 0x0B}) + "list_obj", deserializer::past_end},
        {"negative string length", bytes({0x01, 0x7F}) + "list_object", deserializer::past_end},
        {"string length 2^31-1", bytes({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}) + "list_object",
         deserializer::past_end},
        {"endless varint", std::string(64, '\x80'), deserializer::varint_too_long},
        {"64-bit varint is taken whole",
         bytes({0x01}) + list_header(0) +
             bytes({0, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),
         "no error", 1},
        {"list count 2^31-1",
         bytes({0x01}) + item("list_object") + bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x01}),
         deserializer::past_end},
        {"negative list count", bytes({0x01}) + item("list_object") + bytes({0x7F, 0x00, 0x01}),
         deserializer::past_end},
        {"string object's text beyond the end",
         bytes({0x01}) + item("string_object") + bytes({0x05}) + "ab", deserializer::past_end},
        {"string object's length 2^31-1",
         bytes({0x01}) + item("string_object") + bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07}) + "ab",
         deserializer::past_end},
        // The inner list refers back to the outer one, which then fails: both stay in the table,
        // and what they hold goes with the failed read, so that the reader frees them.
        {"failure after a back-reference to the failing list",
         bytes({0x01}) + list_header(2) + bytes({0x02}) + list_header(1) + bytes({0x01}),
         deserializer::past_end, 2},
        {"failure after a self-reference", bytes({0x01}) + list_header(2) + bytes({0x01, 0x00}),
         deserializer::past_end, 1},
        // An object whose constructor fails gives its entry up; one that fails later stays in
        // the table with what it read, and goes with the reader.
        {"failing constructor", bytes({0x01}) + item("failing_object") + bytes({0x00}),
         "other error: bad field"},
        {"failing constructor inside a list",
         bytes({0x01}) + list_header(1) + bytes({0x02}) + item("failing_object") + bytes({0x00}),
         "other error: bad field", 1},
        {"failing step holding a back-reference",
         bytes({0x01}) + list_header(1) + bytes({0x02}) + item("failing_object") +
             bytes({0x01, 0x01}),
         "other error: bad field", 2},
        {"failing step holding a new list",
         bytes({0x01}) + item("failing_object") + bytes({0x01, 0x02}) + list_header(1) +
             bytes({0x01}),
         "other error: bad field", 2},
        {"base part run twice", bytes({0x01}) + item("loads_twice"),
         "other error: object loaded outside of its factory"},
        // A holder read whole, and then a failure later in the same read: the slots it filled
        // are emptied, inside objects the table still holds.
        {"a list holding itself read whole, then a bad code",
         bytes({0x01}) + list_header(2) + bytes({0x02}) + list_header(1) + bytes({0x02, 0x7F}),
         deserializer::illegal_object_code, 2},
        {"a holder of plain items and objects read whole, then the end",
         bytes({0x01}) + list_header(2) + bytes({0x02}) + item("link") + bytes({0x00, 0x03}) +
             list_header(1) + bytes({0x03, 0x01, 0x00}),
         deserializer::past_end, 3},
        {"a holder and its step read whole, then an over-long varint",
         bytes({0x01}) + list_header(2) + bytes({0x02}) + item("link") +
             bytes({0x00, 0x00, 0x05, 0x01, 0x00}) + std::string(11, '\x80') + bytes({0x00}),
         deserializer::varint_too_long, 2},
    };
    for (const hostile_case& c : cases) {
        const std::size_t held_before = script_memory::held();
        {
            const std::string data = stream(c.body);
            deserializer in(data, "test");
            const std::string error = error_of([&] {
                value v;
                in.read_value(v);
                in.read_value(v);
            });
            EXPECT_EQ(error, c.error) << c.name;
            // Nothing is left half-made in the table: an object in error took its entry with it.
            EXPECT_EQ(in.object_count(), c.objects_left) << c.name;
        }
        // The lists read, which may hold one another, went with the reader.
        EXPECT_EQ(script_memory::held(), held_before)
            << c.name << ": what a failed read made is never freed";
    }
}

// A string is read back at its length: loading counts its block as one of that length
// (deserializer::string_bytes). Assigned into the target's own room, one of 16 to 29 bytes took
// room for 30, and one read into a string that held a longer one kept that one's room.
TEST(ObjectStream, StringsAreReadBackAtTheirLength) {
    for (const std::size_t length :
         {std::size_t{16}, std::size_t{20}, std::size_t{29}, std::size_t{100}}) {
        for (const std::size_t held_before : {std::size_t{0}, std::size_t{1000}}) {
            SCOPED_TRACE(::testing::Message() << length << " bytes over " << held_before);
            serializer out("test");
            out.write_string(std::string(length, 's'));
            deserializer in(out.bytes(), "test");
            std::string target(held_before, 'h');
            in.read_string(target);
            EXPECT_EQ(target, std::string(length, 's'));
            EXPECT_EQ(target.capacity(), length)
                << "a string of " << length << " bytes read back holds room for "
                << target.capacity() << ": loading counts it at its length";
        }
    }
}

TEST(ObjectStream, FailedStringReadLeavesTheTargetAlone) {
    const std::string data = stream(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a'}));
    deserializer in(data, "test");
    std::string target = "kept";
    EXPECT_EQ(error_of([&] { in.read_string(target); }), deserializer::past_end);
    EXPECT_EQ(target, "kept");
}

// A damaged length or count is refused before the target grows: nothing near 2 GiB is asked for.
TEST(ObjectStream, LengthsAndCountsBeyondTheDataAllocateNothing) {
    const std::string data = stream(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07}) + "abc");
    deserializer in(data, "test");
    std::string target;
    {
        const tarvine::testing::allocations::tracked_scope tracked;
        EXPECT_EQ(error_of([&] { in.read_string(target); }), deserializer::past_end);
    }
    EXPECT_LT(tarvine::testing::allocations::largest_request, std::size_t{1} << 20);

    // The same for a string object, whose block holds its bytes.
    const std::string object_data =
        stream(bytes({0x01}) + item("string_object") + bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07}));
    deserializer object_in(object_data, "test");
    value v;
    {
        const tarvine::testing::allocations::tracked_scope tracked;
        EXPECT_EQ(error_of([&] { object_in.read_value(v); }), deserializer::past_end);
    }
    EXPECT_LT(tarvine::testing::allocations::largest_request, std::size_t{1} << 20);

    // A list's block is made at its count once the count is within what the bytes left could
    // hold, a value taking a byte at least: no larger block than 16 bytes for each is asked for.
    const std::size_t left = 4096;
    for (const std::uint64_t count :
         {std::uint64_t{0x7FFFFFFF}, std::uint64_t{left + 1}, std::uint64_t{left}}) {
        SCOPED_TRACE(count);
        std::string list = bytes({0x01}) + item("list_object");
        object_stream::append_unsigned(list, count);
        const std::string list_data = stream(list + std::string(left, '\0'));
        deserializer list_in(list_data, "test");
        {
            const tarvine::testing::allocations::tracked_scope tracked;
            EXPECT_EQ(error_of([&] { list_in.read_value(v); }), deserializer::past_end);
        }
        EXPECT_LE(tarvine::testing::allocations::largest_request, 16 * left + 64);
    }
    // A count the bytes left could hold, then far fewer values and damage: the block grew with
    // the values read, not to the count.
    std::string few = bytes({0x01}) + item("list_object");
    object_stream::append_unsigned(few, left);
    few += std::string(200, '\0') + bytes({0x7F}) + std::string(left, '\0');
    const std::string few_data = stream(few);
    deserializer few_in(few_data, "test");
    EXPECT_EQ(error_of([&] { few_in.read_value(v); }), deserializer::illegal_object_code);
    // What the reader took for it: the list's block, the object table's and its steps'.
    EXPECT_LT(few_in.memory_charged(), 16 * left / 4)
        << "a list's block is made at its count before its values are read";
}

// A saved game of lists each holding the one before by back-reference nests as deep as it is
// long, although no object is new inside another: it loads, and its text stays bounded.
TEST(ObjectStream, DeepChainOfBackReferencesLoadsAndPrints) {
    // Far more than a game's scripts may keep: what is tested is the stream's nesting.
    const script_memory::larger_budget room(std::size_t{256} << 20);
    constexpr int length = 200000;
    std::string data;
    {
        std::vector<value> chain;
        for (int i = 0; i < length; ++i)
            chain.push_back(value(
                new list_object(i == 0 ? std::vector<value>{} : std::vector<value>{chain.back()})));
        serializer out(data, "test");
        out.write_value(value(new list_object(std::move(chain))));
    }
    deserializer in(data, "test");
    value all;
    in.read_value(all);
    const auto* lists = dynamic_cast<const list_object*>(all.object.get());
    ASSERT_NE(lists, nullptr);
    ASSERT_EQ(lists->elements.size(), static_cast<std::size_t>(length));
    const std::string depth(list_object::max_text_depth, '[');
    EXPECT_EQ(lists->elements.back().to_string(),
              depth + "[...]" + std::string(list_object::max_text_depth, ']'));
}

TEST(ObjectStream, LoadingConstructorOutsideItsFactoryIsRefused) {
    const std::string data = stream(bytes({0x00}));
    deserializer in(data, "test");
    EXPECT_EQ(error_of([&] { list_object stray_list(in); }),
              "other error: object loaded outside of its factory");
    EXPECT_EQ(in.object_count(), 0u);
    EXPECT_EQ(in.position(), header("test").size());
}

// Inputs the fuzz harness found, as saved games: each must fail with a stream error, and the
// sanitizers check that the failure frees nothing twice.
TEST(ObjectStream, FuzzFindingsFailCleanly) {
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             TARVINE_SOURCE_DIR "/game/script/serialization/tests/data")) {
        if (entry.path().extension() != ".bin")
            continue;
        const std::string data = tarvine::testing::slurp(entry.path());
        const std::string error = error_of([&] {
            deserializer in(data, "savegame");
            while (in.bytes_left() > 0) {
                value v;
                in.read_value(v);
            }
        });
        EXPECT_NE(error, "no error") << entry.path();
        EXPECT_EQ(error.rfind("other error", 0), std::string::npos)
            << entry.path() << ": " << error;
        ++replayed;
    }
    EXPECT_GE(replayed, 1u);
}

}  // namespace
}  // namespace tarvine::corvel

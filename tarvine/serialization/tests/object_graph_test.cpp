/*
 * Checks that object graphs, translatable texts and plain values survive a trip through
 * object_writer and object_reader, and that bad input is refused with a known message. The
 * ObjectGraph tests run once for each format; the ObjectGraphText tests use text literals, one of
 * them also converted to binary. A round trip fills the static tables, writes, calls finish on the
 * writer, reads in the same order and calls finish on the reader. The writer's finish appends the
 * stream to the caller's string, and the reader's finish runs the work that was put off until the
 * graph is complete. Streams that the writer would refuse to make are built from literals or
 * straight through an encoder.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/core/error.hpp"
#include "tarvine/serialization/coder.hpp"
#include "tarvine/serialization/convert_stream.hpp"
#include "tarvine/serialization/object_reader.hpp"
#include "tarvine/serialization/object_writer.hpp"
#include "tarvine/serialization/tests/serialization_test_support.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::serialization_test {
namespace {

node* as_node(const managed_ptr& p) {
    // Gives null for an empty pointer or an object of another class, so a test can assert on the
    // result before using it.
    return dynamic_cast<node*>(p.get());
}

// A text stream with id "a" and the version holding `content`, then the final end.
std::string text_stream(const std::string& content, int version = 142) {
    // The content has to bring its own indentation and the comma after each element, since it is
    // pasted in as it stands.
    return "[\n  'a',\n  " + std::to_string(version) + ",\n" + content + "],\n";
}

// Runs in both formats: the parameter is the writer's binary flag.
class ObjectGraph : public registry_running, public ::testing::WithParamInterface<bool> {
protected:
    std::string write(const std::vector<managed_ptr>& objects) {
        std::string data;
        object_writer out(data, "graph", GetParam());
        // The tables are set before the first object, because an object already written inline
        // would not go by name. A test therefore adds its static objects before it calls write or
        // read.
        out.static_objects() = writer_statics_;
        for (const managed_ptr& object : objects)
            out.write_object(object);
        out.finish();
        return data;
    }

    // Reads as many object references as were written.
    std::vector<managed_ptr> read(const std::string& data, std::size_t count) {
        object_reader in(data, qstring("graph"), "graph");
        in.static_objects() = reader_statics_;
        std::vector<managed_ptr> objects;
        for (std::size_t i = 0; i < count; ++i)
            objects.push_back(in.read_object_reference());
        // The objects are returned only after finish, so their after_deserialize calls and the
        // deferred actions have run by the time a test looks at them.
        in.finish();
        return objects;
    }

    // Writer and reader have separate tables so that a test can give one name to two different
    // objects, or leave a name out on one side.
    static_object_table writer_statics_;
    static_object_table reader_statics_;
};

INSTANTIATE_TEST_SUITE_P(Formats, ObjectGraph, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Qxbf" : "Text";
                         });

TEST_P(ObjectGraph, ASelfCycleReadsBackAsACycle) {
    const managed_ptr loop = owned(new node(1.5));
    as_node(loop)->next = loop;
    const std::vector<managed_ptr> back = read(write({loop}), 1);
    // The written loop is cut before the assertions, because a failed ASSERT leaves the test at
    // once and the node would keep itself alive.
    break_cycles(loop);
    ASSERT_NE(as_node(back[0]), nullptr);
    EXPECT_EQ(as_node(back[0])->value, 1.5);
    EXPECT_EQ(as_node(back[0])->next.get(), back[0].get());
    break_cycles(back[0]);
}

TEST_P(ObjectGraph, ASharedObjectStaysOneObject) {
    const managed_ptr shared = owned(new node(7));
    const managed_ptr holder = owned(new node(8, shared));
    // shared goes first and takes number 0; the link inside holder and the third element both
    // refer back to that number. The null is an element of its own, so four reads match four
    // writes.
    const std::vector<managed_ptr> back = read(write({shared, holder, shared, managed_ptr()}), 4);
    EXPECT_EQ(as_node(back[0])->value, 7);
    EXPECT_EQ(as_node(back[1])->next.get(), back[0].get());
    EXPECT_EQ(back[2].get(), back[0].get());
    EXPECT_FALSE(back[3]);
}

TEST_P(ObjectGraph, StaticObjectsGoByName) {
    const managed_ptr sun = owned(new node(1));
    writer_statics_.add("sun", sun);
    const managed_ptr their_sun = owned(new node(2));
    reader_statics_.add("sun", their_sun);
    const managed_ptr moon = owned(new node(3));
    writer_statics_.add("moon", moon);

    // sun is met both as a link and as an element of its own, and both ways have to lead to the
    // reader's object of that name.
    const std::vector<managed_ptr> back =
        read(write({owned(new node(4, sun)), sun, owned(new node(5, moon))}), 3);
    EXPECT_EQ(as_node(back[0])->next.get(), their_sun.get());
    EXPECT_EQ(back[1].get(), their_sun.get());
    // A name the reader does not know gives null, silently.
    EXPECT_FALSE(as_node(back[2])->next);
}

TEST_P(ObjectGraph, EveryValueTypeReadsBack) {
    const managed_ptr written = owned(new record);
    auto& r = static_cast<record&>(*written);
    r.flag = true;
    // Neither -0.1 nor its neighbours are exact decimals of few digits, so the text format must
    // print enough digits to give back the same double.
    r.wide = -0.1;
    r.narrow = 2.25f;
    r.symbol = qstring("sym bol");
    r.text = "caf\xc3\xa9";
    r.small = -32768;
    r.medium = std::numeric_limits<std::int32_t>::max();
    r.count = std::numeric_limits<std::uint32_t>::max();
    r.byte = 255;
    r.matrix = {1, -2, 3, -4, 5, 32767, -32768, 0, 9, 10, 11, 12};
    r.direction = facing::down;
    r.message = istring("Hello %s");
    r.message.domain = qstring("menu");
    istring argument("name");
    // A fresh istring is translatable, so the flag is cleared here to show that false is stored
    // too, one level down and beside an argument list of its own.
    argument.translatable = false;
    argument.add_argument(istring("inner"));
    r.message.add_argument(argument);
    r.object = owned(new node(3));

    const std::vector<managed_ptr> back = read(write({written}), 1);
    const auto* b = dynamic_cast<record*>(back[0].get());
    // The cast gives null if another class came back, and the assertion stops the test before the
    // pointer is used.
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->flag);
    // Exact comparison is intended: a value that comes back merely close counts as a failure.
    EXPECT_EQ(b->wide, -0.1);
    EXPECT_EQ(b->narrow, 2.25f);
    EXPECT_EQ(b->symbol, qstring("sym bol"));
    EXPECT_EQ(b->text, "caf\xc3\xa9");
    EXPECT_EQ(b->small, -32768);
    EXPECT_EQ(b->medium, r.medium);
    EXPECT_EQ(b->count, r.count);
    EXPECT_EQ(b->byte, 255);
    EXPECT_EQ(b->matrix, r.matrix);
    EXPECT_EQ(b->direction, facing::down);
    EXPECT_EQ(b->message.text, qstring("Hello %s"));
    EXPECT_TRUE(b->message.translatable);
    EXPECT_EQ(b->message.domain, qstring("menu"));
    ASSERT_EQ(b->message.arguments.size(), 1u);
    const istring& a = b->message.arguments.at(0);
    EXPECT_EQ(a.text, qstring("name"));
    EXPECT_FALSE(a.translatable);
    ASSERT_EQ(a.arguments.size(), 1u);
    EXPECT_EQ(a.arguments.at(0).text, qstring("inner"));
    EXPECT_EQ(as_node(b->object)->value, 3);
}

TEST_P(ObjectGraph, AnUnregisteredClassWritesNothingAndTakesNoNumber) {
    // The string starts with content of its own, which shows that the refused object neither
    // changes nor clears it.
    std::string data = "kept";
    object_writer out(data, "graph", GetParam());
    const managed_ptr stranger = owned(new unregistered_node);
    EXPECT_EQ(error_text([&] { out.write_object(stranger); }),
              "Attempt to serialize non-serializable object, class "
              "'tarvine::serialization_test::unregistered_node'");
    EXPECT_EQ(data, "kept");
    const managed_ptr n = owned(new node(1));
    // The writer stays usable after the refusal. If the stranger had taken number 0, the second
    // write of n would refer to number 1, which the reader's table of one object does not have.
    out.write_object(n);
    out.write_object(n);
    out.finish();

    // Drops the four characters of "kept", so the reader starts at the head of the stream.
    object_reader in(data.substr(4), qstring("graph"), "");
    const managed_ptr first = in.read_object_reference();
    EXPECT_EQ(as_node(first)->value, 1);
    EXPECT_EQ(in.read_object_reference().get(), first.get());
    in.finish();
}

TEST_P(ObjectGraph, AFailureInsideSerializeLogsEveryObjectOnTheWay) {
    const managed_ptr bad = owned(new faulty);
    const managed_ptr middle = owned(new node(2, bad));
    const managed_ptr top = owned(new node(1, middle));
    std::string data;
    object_writer out(data, "graph", GetParam());
    log_capture log;
    EXPECT_EQ(error_text([&] { out.write_object(top); }), "other: faulty");
    // The exception passes through the nested writes from the inside out, so the object that
    // failed is logged first and the one handed to write_object last.
    const std::vector<std::string> expected{
        "Error occurred while serializing object " + bad->describe(),
        "Error occurred while serializing object " + middle->describe(),
        "Error occurred while serializing object " + top->describe()};
    EXPECT_EQ(log.texts(), expected);
    for (const auto& line : log.lines())
        EXPECT_EQ(line.level, 4);
    // finish was not called, so nothing of the half-written stream reaches the caller's string.
    EXPECT_EQ(data, "");
}

TEST_P(ObjectGraph, TwoWritersAppendWholeStreams) {
    std::string data = "head";
    // Each writer starts its numbering anew and adds its own head and end, so a stream appended to
    // other data has the same bytes as one written alone.
    for (const double value : {1.0, 2.0}) {
        object_writer out(data, "graph", GetParam());
        out.write_object(owned(new node(value)));
        out.finish();
    }
    std::string one, two;
    for (auto [target, value] : {std::pair{&one, 1.0}, std::pair{&two, 2.0}}) {
        object_writer out(*target, "graph", GetParam());
        out.write_object(owned(new node(value)));
        out.finish();
    }
    EXPECT_EQ(data, "head" + one + two);
}

TEST_P(ObjectGraph, ABackReferenceOutsideTheTableFails) {
    // One object is written, so 0 is the only valid number: 1 is just past the table, -1 lies
    // before it and 5 is well beyond.
    for (const std::int32_t number : {1, -1, 5}) {
        std::string data;
        object_writer out(data, "graph", GetParam());
        out.write_object(owned(new node(1)));
        // The encoder writes the number unchecked, whereas write_object would only refer to
        // objects it has written.
        out.encoder().write_object_reference(number);
        out.finish();
        object_reader in(data, qstring("graph"), "");
        in.read_object_reference();
        EXPECT_EQ(error_text([&] { in.read_object_reference(); }), "Invalid object reference.")
            << number;
    }
}

TEST_P(ObjectGraph, AConstructorRunOutsideAnInlineReadTakesNoEntry) {
    std::string data;
    object_writer out(data, "graph", GetParam());
    out.write_object(owned(new node(1)));
    const node second_written(2);
    // The class id followed by the bare fields, with no object number, is the form that
    // read_new_serializable expects. The reference to 0 after it has to find the first node still
    // in its place.
    write_class_id(out, second_written);
    second_written.serialize(out);
    out.encoder().write_object_reference(0);
    out.finish();

    object_reader in(data, qstring("graph"), "");
    const managed_ptr first = in.read_object_reference();
    managed_ptr second;
    read_new_serializable(second, in);
    EXPECT_EQ(as_node(second)->value, 2);
    EXPECT_EQ(in.read_object_reference().get(), first.get());
    in.finish();
}

TEST_P(ObjectGraph, ALoadingConstructorThatFailsLeavesNoDanglingEntry) {
    // A fragile object holding itself and inside a node, then failing: nothing may point at
    // the freed object afterwards, which AddressSanitizer would see at the reader's end.
    std::string data;
    object_writer out(data, "graph", GetParam());
    serialization_detail::encoder& e = out.encoder();
    // The elements are written one by one, so no live fragile object is needed. Reference 0 names
    // the outer node, whose loading has not ended when the inner object fails, so the error has to
    // pass through two unfinished objects.
    e.begin_inline_object(0, qstring("node"));
    e.write_field_name(qstring("value"));
    e.write_float(1);
    e.write_field_name(qstring("next"));
    e.begin_inline_object(1, qstring("fragile"));
    e.write_object_reference(0);
    e.write_bool(true);
    e.end_inline_object();
    e.end_inline_object();
    out.finish();

    object_reader in(data, qstring("graph"), "");
    EXPECT_EQ(error_text([&] { in.read_object_reference(); }), "other: fragile");
}

TEST_P(ObjectGraph, FinishVisitsTheTableInOrderThenRunsTheDeferredActions) {
    // The log is static and outlives a test, so entries of an earlier test or of the other format
    // have to go first.
    late::log.clear();
    std::string data;
    object_writer out(data, "graph", GetParam());
    // The ids are deliberately not ascending: the expected 3, 1, 2 shows that finish follows the
    // table and does not sort.
    for (const int id : {3, 1, 2})
        out.write_object(owned(new late(id)));
    out.finish();

    object_reader in(data, qstring("graph"), "");
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        in.read_object_reference();
        // i is copied into the action because it changes before finish runs; order is captured by
        // reference and so has to outlive the call to finish.
        in.defer([&order, i] { order.push_back(10 + i); });
    }
    // Reading the objects alone must not trigger their after_deserialize, since links to objects
    // further on may not be filled yet.
    EXPECT_TRUE(late::log.empty());
    in.finish();
    EXPECT_EQ(late::log, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(order, (std::vector<int>{10, 11, 12}));
}

TEST_P(ObjectGraph, FinishVisitsEntriesAddedWhileItRuns) {
    late::log.clear();
    std::string data = text_stream(
        "  &0 \"late\"(\n    :id 99,\n  ),\n"
        "  &1 \"late\"(\n    :id 1,\n  ),\n");
    // After the end of the stream: read by the after_deserialize of object 99.
    data += "&2 \"late\"(\n  :id 7,\n),\n";
    // The converter stops at the first end, so the tail is converted as a stream of its own and
    // its head, with the id and version, cut off. It is numbered 0 there because a stream's
    // numbers have to start at 0; the binary reader still takes it as the third entry.
    if (GetParam())
        data = convert_serialization_stream(data, 1) +
               convert_serialization_stream("['a',142,&0 \"late\"(:id 7),],", 1).substr(17);
    object_reader in(data, qstring("a"), "");
    in.read_object_reference();
    in.read_object_reference();
    // Object 99 adds entry 2 while finish walks the table, so the walk has to look at the current
    // size each time. With a size taken at the start, 7 would be missing from the log.
    in.finish();
    EXPECT_EQ(late::log, (std::vector<int>{99, 1, 7}));
}

TEST_P(ObjectGraph, AnEmptyDeferredActionFailsLikeAnyEmptyCallable) {
    std::string data;
    object_writer out(data, "graph", GetParam());
    out.finish();
    object_reader in(data, qstring("graph"), "");
    // defer accepts the empty function without complaint; the error appears only when finish calls
    // it.
    in.defer(std::function<void()>());
    EXPECT_THROW(in.finish(), std::bad_function_call);
}

TEST_P(ObjectGraph, TheReaderDemandsItsId) {
    std::string data;
    object_writer out(data, "graph", GetParam());
    out.finish();
    // The constructor itself makes the check, so a stream with the wrong id fails before an
    // element can be read.
    EXPECT_EQ(error_text([&] { object_reader in(data, qstring("other"), ""); }),
              "serialization id mismatch");
}

// Translatable texts

TEST(ObjectGraphText, ATranslatableTextIsAnArrayOfFourLabelledFields) {
    istring text("Key");
    text.domain = qstring("menu");
    text.add_argument(istring("arg"));
    std::string data;
    object_writer out(data, "a", false);
    out.write_istring(text);
    out.finish();
    // The argument was made from its key alone, so its fields show the defaults: flag true, an
    // empty domain and an argument list that is written even though it is empty.
    EXPECT_EQ(data, text_stream("  [\n"
                                "    :key 'Key',\n"
                                "    :translate_flag true,\n"
                                "    :domain 'menu',\n"
                                "    :arguments [\n"
                                "      [\n"
                                "        :key 'arg',\n"
                                "        :translate_flag true,\n"
                                "        :domain '',\n"
                                "        :arguments [\n"
                                "        ],\n"
                                "      ],\n"
                                "    ],\n"
                                "  ],\n"));
}

TEST(ObjectGraphText, WithoutArgumentsFieldTheArgumentsStay) {
    object_reader in(
        text_stream("  [\n    :key 'k',\n    :translate_flag false,\n    :domain 'd',\n  ],\n"),
        qstring("a"), "");
    istring text("old");
    // The target starts with an argument of its own, because an empty one could not show whether
    // the list was left alone or cleared.
    text.add_argument(istring("kept"));
    in.read_istring(text);
    in.finish();
    EXPECT_EQ(text.text, qstring("k"));
    EXPECT_FALSE(text.translatable);
    EXPECT_EQ(text.domain, qstring("d"));
    ASSERT_EQ(text.arguments.size(), 1u);
    EXPECT_EQ(text.arguments.at(0).text, qstring("kept"));
}

// Before version 139: key, flag, an unused 32-bit number, the arguments; the domain stays.
TEST(ObjectGraphText, Version138TextsReadInTheOldLayoutAlsoAfterConversion) {
    const std::string old = text_stream(
        "  'Hello',\n  true,\n  7,\n  [\n    'who',\n    false,\n    0,\n    [\n    ],\n  ],\n",
        138);
    // The old stream is read as it is, as binary and as text again. Conversion copies the elements
    // without bringing them to the new layout, so the version has to travel with them for the
    // reader to choose the right one.
    for (const std::string& data :
         {old, convert_serialization_stream(old, 1),
          convert_serialization_stream(convert_serialization_stream(old, 1), 0)}) {
        object_reader in(data, qstring("a"), "");
        EXPECT_EQ(in.format_version(), 138);
        istring text("before");
        text.domain = qstring("kept");
        in.read_istring(text);
        in.finish();
        EXPECT_EQ(text.text, qstring("Hello"));
        EXPECT_TRUE(text.translatable);
        EXPECT_EQ(text.domain, qstring("kept"));
        ASSERT_EQ(text.arguments.size(), 1u);
        EXPECT_EQ(text.arguments.at(0).text, qstring("who"));
        EXPECT_FALSE(text.arguments.at(0).translatable);
    }
    // 4294967296 is 2^32, one more than 32 bits hold. The number's value goes unused, yet it is
    // still read as a 32-bit one and fails when it does not fit.
    object_reader too_big(text_stream("  'k',\n  true,\n  4294967296,\n  [\n  ],\n", 138),
                          qstring("a"), "");
    istring text("");
    EXPECT_EQ(error_text([&] { too_big.read_istring(text); }),
              "Unsigned integer out of range for type");
}

// Range checks of the typed reads

struct range_case {
    // The element is pasted into a stream, so it may also be a list such as the twelve numbers of
    // the matrix case.
    const char* element;
    std::function<void(object_reader&)> read;
    std::string message;
};

TEST(ObjectGraphText, TypedReadsCheckTheirRange) {
    const auto read_int16 = [](object_reader& in) {
        std::int16_t v;
        in.read(v);
    };
    const auto read_int32 = [](object_reader& in) {
        std::int32_t v;
        in.read(v);
    };
    const auto read_uint32 = [](object_reader& in) {
        std::uint32_t v;
        in.read(v);
    };
    const auto read_byte = [](object_reader& in) {
        std::uint8_t v;
        in.read(v);
    };
    const auto read_enum = [](object_reader& in) {
        facing v;
        // The second argument is the highest value allowed and is itself valid, so 3 passes and 4
        // fails. The check on v runs only for the passing case, as a failed read leaves by
        // exception.
        in.read_enum(v, facing::down);
        EXPECT_EQ(v, facing::down);
    };
    const auto read_matrix = [](object_reader& in) {
        std::array<std::int16_t, 12> v;
        in.read(v);
    };
    // For the enum, 2147483648 fails with the message of the integer read, since it does not fit
    // 32 bits and never gets as far as the enum's own check. The matrix has eleven good numbers
    // before the bad one, so the range is checked up to the last element.
    const range_case cases[] = {
        {"32767", read_int16, "no error"},
        {"32768", read_int16, "Signed integer out of range for type"},
        {"-32769", read_int16, "Signed integer out of range for type"},
        {"2147483648", read_int32, "Signed integer out of range for type"},
        {"4294967295", read_uint32, "no error"},
        {"4294967296", read_uint32, "Unsigned integer out of range for type"},
        {"256", read_byte, "Unsigned integer out of range for type"},
        {"3", read_enum, "no error"},
        {"4", read_enum, "Value out of range."},
        {"-1", read_enum, "Value out of range."},
        {"2147483648", read_enum, "Signed integer out of range for type"},
        {"1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32768", read_matrix,
         "Signed integer out of range for type"},
    };
    for (const range_case& c : cases) {
        // error_text gives "no error" when nothing is thrown, so passing and failing cases go
        // through the same comparison.
        EXPECT_EQ(error_text([&] {
                      object_reader in(text_stream(std::string("  ") + c.element + ",\n"),
                                       qstring("a"), "");
                      c.read(in);
                  }),
                  c.message)
            << c.element;
    }
}

TEST(ObjectGraphText, FloatsNarrowToTheNearestSinglePrecisionValue) {
    object_reader in(text_stream("  1.5,\n  1e+300,\n  -1e+300,\n  0.1,\n"), qstring("a"), "");
    float f = 0;
    in.read(f);
    EXPECT_EQ(f, 1.5f);
    // Unlike an integer out of range, a double too large for a float is no error but becomes
    // infinity with the same sign.
    in.read(f);
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    in.read(f);
    EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
    in.read(f);
    EXPECT_EQ(f, 0.1f);
}

// Nesting

// `depth` nodes, each the next of the one before.
managed_ptr chain(int depth) {
    // The chain grows from its tail, so the head carries the highest value: chain(3) is 2, then 1,
    // then 0 with no next.
    managed_ptr head;
    for (int i = 0; i < depth; ++i)
        head = owned(new node(i, head));
    return head;
}

// Streams nested deeper than the converter copies: text written by hand, without the
// indentation that grows with the depth, and qxbf element by element.
std::string hostile_stream(bool binary, const std::string& text,
                           const std::function<void(serialization_detail::encoder&)>& write) {
    // The text has to be a whole stream, whereas the callback writes the elements only and leaves
    // the end to this function. Both must describe the same content for a test to mean the same in
    // each format.
    if (!binary)
        return text;
    const auto out =
        serialization_detail::make_encoder(serialization_detail::qxbf_format, qstring("a"));
    write(*out);
    out->end_stream();
    return out->result();
}

// `depth` inline nodes inside one another.
std::string nested_nodes(int depth, bool binary) {
    // For depth 2 the text is &0 "node"(:value 0, :next &1 "node"(:value 0, :next null,),), with
    // one closing piece for each opening one.
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open.append("&").append(std::to_string(i)).append(" \"node\"(:value 0, :next ");
        close += "),";
    }
    return hostile_stream(binary, text_stream(open + "null," + close + "\n"),
                          [depth](serialization_detail::encoder& out) {
                              for (int i = 0; i < depth; ++i) {
                                  out.begin_inline_object(i, qstring("node"));
                                  out.write_field_name(qstring("value"));
                                  out.write_int(0);
                                  out.write_field_name(qstring("next"));
                              }
                              out.write_null();
                              for (int i = 0; i < depth; ++i)
                                  out.end_inline_object();
                          });
}

TEST_P(ObjectGraph, GraphsNestedTooDeeplyAreNeitherWrittenNorRead) {
    // 1024 objects inside one another are the most allowed, and the reader has to accept whatever
    // the writer does. The head's value of 1023 shows that the whole chain was built.
    const managed_ptr deepest_allowed = chain(1024);
    const std::vector<managed_ptr> back = read(write({deepest_allowed}), 1);
    EXPECT_EQ(as_node(back[0])->value, 1023);

    std::string data;
    object_writer out(data, "graph", GetParam());
    const managed_ptr too_deep = chain(1025);
    EXPECT_EQ(error_text([&] { out.write_object(too_deep); }), "Nesting too deep.");

    // Writer and reader count separately, so these streams, which the writer would refuse, test
    // the reader's own bound just past the limit and far beyond it.
    for (const int depth : {1025, 10000}) {
        object_reader in(nested_nodes(depth, GetParam()), qstring("a"), "");
        EXPECT_EQ(error_text([&] { in.read_object_reference(); }), "Nesting too deep.") << depth;
    }
}

TEST_P(ObjectGraph, ObjectsReadByClassIdAloneCountAsNesting) {
    // GetParam is a static member, so the lambda can call it without capturing anything. For depth
    // 3 the content is 'nest', true, 'nest', true, 'nest', false.
    const auto nests = [](int depth) {
        std::string text;
        for (int i = 1; i < depth; ++i)
            text += "'nest', true, ";
        text = text_stream(text + "'nest', false,");
        return GetParam() ? convert_serialization_stream(text, 1) : text;
    };
    // These objects open neither an array nor an inline object, so the stream looks flat. The
    // reader has to count the constructors running inside one another, or a long input could
    // exhaust the stack.
    object_reader in(nests(1024), qstring("a"), "");
    managed_ptr top;
    read_new_serializable(top, in);
    in.finish();
    EXPECT_TRUE(dynamic_cast<nest&>(*top).inner);

    object_reader deep(nests(1025), qstring("a"), "");
    EXPECT_EQ(error_text([&] { read_new_serializable(top, deep); }), "Nesting too deep.");
}

TEST_P(ObjectGraph, ArgumentListsNestedTooDeeplyAreNeitherWrittenNorRead) {
    const auto nested_text = [](int depth) {
        // The leaf comes on top of the wraps, so depth 1023 gives 1024 texts, the most allowed,
        // and depth 1024 gives one too many.
        istring text("leaf");
        for (int i = 0; i < depth; ++i) {
            istring outer("level");
            outer.add_argument(text);
            text = outer;
        }
        return text;
    };
    // Each text opens one argument list, so 1024 texts inside one another are the most.
    std::string data;
    {
        object_writer out(data, "a", GetParam());
        out.write_istring(nested_text(1023));
        out.finish();
    }
    object_reader in(data, qstring("a"), "");
    // The contents are not compared; the point is that a text at the limit is read and finished
    // without an error.
    istring back("");
    in.read_istring(back);
    in.finish();

    std::string refused;
    object_writer out(refused, "a", GetParam());
    EXPECT_EQ(error_text([&] { out.write_istring(nested_text(1024)); }), "Nesting too deep.");

    std::string open, close;
    for (int i = 0; i < 1025; ++i) {
        // Each level opens two arrays, the text and its argument list, so each level needs two
        // ends. The innermost list stays empty.
        open += "[:key 'k', :translate_flag true, :domain '', :arguments [";
        close += "]]";
    }
    const std::string hostile = hostile_stream(
        GetParam(), text_stream(open + close), [](serialization_detail::encoder& out) {
            for (int i = 0; i < 1025; ++i) {
                out.begin_array();
                out.write_field_name(qstring("key"));
                out.write_symbol(qstring("k"));
                out.write_field_name(qstring("translate_flag"));
                out.write_bool(true);
                out.write_field_name(qstring("domain"));
                out.write_symbol(qstring());
                out.write_field_name(qstring("arguments"));
                out.begin_array();
            }
            // Two ends for each of the 1025 levels, to match the two begin_array calls above.
            for (int i = 0; i < 2 * 1025; ++i)
                out.end_array();
        });
    object_reader deep(hostile, qstring("a"), "");
    istring text("");
    EXPECT_EQ(error_text([&] { deep.read_istring(text); }), "Nesting too deep.");
}

}  // namespace
}  // namespace tarvine::serialization_test

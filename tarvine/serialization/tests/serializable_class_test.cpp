/*
 * Checks how classes are tied to the class ids written in a stream. Registration records form a
 * linked list; a registry built from that list answers two lookups, type to class id for writing
 * and class id to factory for reading. The first tests build or start registries themselves, while
 * the SerializableClass tests run with the global one started and read or write small streams
 * through it. The registry has to be running before a class id can be looked up.
 */
#include "tarvine/serialization/serializable_class.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tarvine/core/error.hpp"
#include "tarvine/serialization/coder.hpp"
#include "tarvine/serialization/tests/serialization_test_support.hpp"
#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::serialization_test {

// Outside the anonymous namespace, so that its readable name is the same on every compiler.
class never_registered : public serializable {};
class registered_by_test : public serializable {};

namespace {

// Gives the tests below a suite name of their own and a global registry started before and shut
// down after each one. The SerializerRegistry tests do without it, since they control the
// registry's life themselves.
class SerializableClass : public registry_running {};

// These two differ only in address, which is what the tests compare; the bodies are not called
// here.
void make_nothing(managed_ptr&, object_reader&) {}
void make_something(managed_ptr&, object_reader&) {}

TEST(SerializerRegistry, IsTheSingletonSerializerAtPriorityTwo) {
    EXPECT_STREQ(serializer_registry().name(), "serializer");
    EXPECT_EQ(serializer_registry().priority(), 2);
    EXPECT_EQ(serializer_registry().get(), nullptr);
    serializer_registry().init();
    ASSERT_NE(serializer_registry().get(), nullptr);
    EXPECT_NE(serializer_registry()->factory_of("node"), nullptr);
    serializer_registry().shutdown();
    // The shutdown matters to other tests too: some of them need to start with no registry.
    EXPECT_EQ(serializer_registry().get(), nullptr);
}

TEST(SerializerRegistry, TheFirstRegistrationOfATypeOrClassIdWins) {
    serializable_registration first{"point", &typeid(node), &make_nothing},
        second{"dot", &typeid(node), &make_something},
        third{"point", &typeid(record), &make_something};
    // A list of its own, not the global one: the newest record is the head.
    serializable_registration_list records;
    // The walk from the head meets third, second, first, so the registry must let the record
    // nearest the tail win. Node therefore keeps "point" over "dot", and "point" keeps
    // make_nothing.
    for (serializable_registration* r : {&first, &second, &third})
        records.push_front(*r);
    const registry_t registry(records);
    EXPECT_EQ(*registry.class_id_of(typeid(node)), qstring("point"));
    // The two lookups are settled separately. The type record is new and gets "point", although
    // the factory behind "point" stays the one registered with node.
    EXPECT_EQ(*registry.class_id_of(typeid(record)), qstring("point"));
    EXPECT_EQ(registry.factory_of("point"), &make_nothing);
    EXPECT_EQ(registry.factory_of("dot"), &make_something);
}

TEST(SerializerRegistry, WithNoClassRegisteredEveryLookupFails) {
    const registry_t registry{serializable_registration_list()};
    EXPECT_EQ(registry.class_id_of(typeid(node)), nullptr);
    EXPECT_EQ(registry.factory_of("node"), nullptr);
}

TEST(SerializerRegistry, RegisteringLinksTheRecordAtTheHead) {
    // Linked at the head of the global list, which the test program's own classes started;
    // the registry built afterwards sees the new class. Once per process: a record links once.
    static serializable_registration extra;
    // A static initialiser runs once, so repeating the test in the same process does not push
    // `extra` again, which would make the list point back into itself.
    static const serializable_registration* const previous =
        register_serializable_class(extra, "extra", typeid(registered_by_test), &make_nothing);
    EXPECT_NE(previous, nullptr);
    EXPECT_EQ(extra.next, previous);
    EXPECT_STREQ(extra.class_id, "extra");
    const registry_t registry;
    EXPECT_EQ(registry.factory_of("extra"), &make_nothing);
    EXPECT_NE(registry.factory_of("node"), nullptr);
}

TEST_F(SerializableClass, ClassIdsAreInternedPerClass) {
    const node a, b;
    EXPECT_EQ(get_class_id(a), qstring("node"));
    EXPECT_EQ(get_class_id(a), get_class_id(b));
    EXPECT_EQ(get_class_id(record()), qstring("record"));
}

TEST_F(SerializableClass, AnUnregisteredClassCannotBeWritten) {
    // The lookup goes by the exact class. Falling back to the base's registration would write this
    // object as a plain "node".
    const unregistered_node derived;
    EXPECT_EQ(error_text([&] { get_class_id(derived); }),
              "Attempt to serialize non-serializable object, class "
              "'tarvine::serialization_test::unregistered_node'");
    const never_registered plain;
    EXPECT_THROW(get_class_id(plain), serialization_error);
}

// A plain TEST, so no registry is running and even a registered class is refused, with the same
// message. It needs another suite name because GoogleTest does not allow one suite to mix fixture
// classes.
TEST(SerializableClassWithoutRegistry, NoClassIsKnownBeforeTheRegistryStarts) {
    const node n;
    EXPECT_EQ(error_text([&] { get_class_id(n); }),
              "Attempt to serialize non-serializable object, class "
              "'tarvine::serialization_test::node'");
}

TEST_F(SerializableClass, AnUnknownClassIdIsLoggedAndFailsAtItsPosition) {
    const std::string data = qxbf_stream(bytes({0xA4, 'n', 'o', 'p', 'e', 0x01}));
    object_reader in(data, qstring("a"), "unknown.qx");
    log_capture log;
    managed_ptr made;
    try {
        read_new_serializable(made, in);
        FAIL() << "no error";
    } catch (const parse_error& e) {
        EXPECT_EQ(testing::info_or<error_description>(e, ""), "invalid class id");
        // The header has 17 bytes and the id takes five, A4 and four letters: 17 + 5 = 22. The 01
        // behind it has not been read.
        EXPECT_EQ(testing::info_or<stream_pos_info>(e, -1), 22);
        EXPECT_EQ(testing::info_or<file_name_info>(e, ""), "unknown.qx");
    }
    EXPECT_FALSE(made);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, 4);
    EXPECT_EQ(log.lines()[0].text, "Invalid class id: 'nope'");
}

TEST_F(SerializableClass, AMissingStaticObjectIsAWarningAndNull) {
    const std::string data =
        qxbf_stream(bytes({0xA3, 's', 'u', 'n', 0xA4, 'm', 'o', 'o', 'n', 0x07, 0xFF}));
    object_reader in(data, qstring("a"), "");
    const managed_ptr sun = owned(new node(1));
    in.static_objects().add("sun", sun);
    log_capture log;
    managed_ptr found;
    read_static_object(found, in);
    EXPECT_EQ(found.get(), sun.get());
    // `found` still holds sun here, so a failed lookup has to clear the handle and not just leave
    // it alone.
    read_static_object(found, in);
    EXPECT_FALSE(found);
    int next = 0;
    in.read(next);
    EXPECT_EQ(next, 7);
    in.finish();
    ASSERT_EQ(log.lines().size(), 1u);
    // A lower level than the 4 logged for an unknown class id: there reading stops, here it goes
    // on with the 7.
    EXPECT_EQ(log.lines()[0].level, 3);
    EXPECT_EQ(log.lines()[0].text, "Static object not found: 'moon'");
}

TEST_F(SerializableClass, WritingAClassIdWritesASymbol) {
    std::string text;
    object_writer out(text, "a", false);
    const node n;
    write_class_id(out, n);
    out.finish();
    // The single quotes show that the class id is a symbol; a string would have double quotes.
    EXPECT_EQ(text, "[\n  'a',\n  142,\n  'node',\n],\n");
}

}  // namespace
}  // namespace tarvine::serialization_test

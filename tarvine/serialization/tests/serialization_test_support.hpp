#pragma once

// Byte helpers, error capture and the registered classes the serialization tests share.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/core/managed_object.hpp"
#include "tarvine/i18n/istring.hpp"
#include "tarvine/serialization/coder.hpp"
#include "tarvine/serialization/object_reader.hpp"
#include "tarvine/serialization/object_writer.hpp"
#include "tarvine/serialization/serializable_class.hpp"

namespace tarvine::serialization_test {

inline std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (const int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// The 12-byte qxbf signature.
inline const std::string signature =
    bytes({'q', 'x', 'b', 'f', 0x00, 0x0D, 0x0A, 0x1A, 0x0A, 0xFF, 0x71, 0x3D});

// A qxbf stream with id "a" and version 142: the signature, F3, A1 61, 81 8E, then `content`.
inline std::string qxbf_stream(const std::string& content) {
    return signature + bytes({0xF3, 0xA1, 'a', 0x81, 0x8E}) + content;
}

// A handle that is the new object's only owner.
inline managed_ptr owned(managed_object* object) {
    managed_ptr handle(object);
    object->release();
    return handle;
}

// The description of the tarvine::error that `call` raises, "no error", or the text of
// another exception prefixed with "other: ".
std::string error_text(const std::function<void()>& call);

// A stream, what is read from it, and the description of the error that must follow.
struct decoder_failure {
    const char* name;
    std::string data;
    std::function<void(serialization_detail::decoder&)> read;
    std::string message;
};

// Opens each stream with a Decoder expecting the id "a", reads, and checks the failure.
template <class Decoder>
void expect_failures(std::initializer_list<decoder_failure> cases) {
    for (const decoder_failure& c : cases) {
        EXPECT_EQ(error_text([&] {
                      Decoder in(c.data, qstring("a"), "stream");
                      c.read(in);
                  }),
                  c.message)
            << c.name;
    }
}

// For the tests that create and name objects: the "serializer" registry runs while it lives.
class registry_running : public ::testing::Test {
protected:
    void SetUp() override { serializer_registry().init(); }
    void TearDown() override { serializer_registry().shutdown(); }
};

// Registered as "node": a number and a reference to another object.
class node : public serializable {
public:
    node() = default;
    explicit node(double value, managed_ptr next = managed_ptr()) : value(value), next(next) {}
    explicit node(object_reader& in);
    void serialize(object_writer& out) const override;
    void visit_references(reference_visitor visit) override { visit(&next); }

    double value = 0;
    managed_ptr next;
};

enum class facing : std::uint8_t { left, right, up, down };

// Registered as "record": one field of every value type the reader and writer know.
class record : public serializable {
public:
    record();
    explicit record(object_reader& in);
    void serialize(object_writer& out) const override;
    void visit_references(reference_visitor visit) override { visit(&object); }

    bool flag = false;
    double wide = 0;
    float narrow = 0;
    qstring symbol;
    std::string text;
    std::int16_t small = 0;
    std::int32_t medium = 0;
    std::uint32_t count = 0;
    std::uint8_t byte = 0;
    std::array<std::int16_t, 12> matrix{};
    facing direction = facing::left;
    istring message;
    managed_ptr object;
};

// Registered as "fragile": reads a reference (which may lead back to itself), holds itself,
// then fails when the flag it reads next is set.
class fragile : public serializable {
public:
    explicit fragile(object_reader& in);
    void visit_references(reference_visitor visit) override {
        visit(&held);
        visit(&self);
    }

    managed_ptr held;
    managed_ptr self;
};

// Registered as "late": records the order of after_deserialize calls in `log`.
class late : public serializable {
public:
    explicit late(int id) : id(id) {}
    explicit late(object_reader& in);
    void serialize(object_writer& out) const override;
    // Id 99 reads one more object reference, from beyond the end of the stream.
    void after_deserialize(object_reader& in) override;
    void visit_references(reference_visitor visit) override { visit(&extra); }

    int id = 0;
    managed_ptr extra;
    static std::vector<int> log;
};

// Registered as "faulty": its serialize writes a field and then raises.
class faulty : public serializable {
public:
    faulty() = default;
    explicit faulty(object_reader& in) : serializable(in) {}
    void serialize(object_writer& out) const override;
};

// Registered as "nest": a flag, and while it is set another nest read by class id alone.
class nest : public serializable {
public:
    explicit nest(object_reader& in);
    void visit_references(reference_visitor visit) override { visit(&inner); }

    managed_ptr inner;
};

// Derived from a registered class without a registration of its own.
class unregistered_node : public node {};

// Breaks the reference cycles among the nodes reachable from `start` so they can be freed.
void break_cycles(const managed_ptr& start);

}  // namespace tarvine::serialization_test

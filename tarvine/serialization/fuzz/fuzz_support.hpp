#pragma once

// What both decoder harnesses do with a stream: convert it into both formats, read it as an
// object graph over a class whose fields the stream itself chooses, write the graph back and
// read that again. Every failure must be an engine error (or the test class's own); beyond
// that the harness stops on two broken promises:
//   - text and binary conversion disagree: converting the text result to binary must give the
//     binary result, since both encode the same elements;
//   - writing what was read, reading it and writing it again must give the same bytes.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvine/core/error.hpp"
#include "tarvine/i18n/istring.hpp"
#include "tarvine/serialization/coder.hpp"
#include "tarvine/serialization/convert_stream.hpp"
#include "tarvine/serialization/object_reader.hpp"
#include "tarvine/serialization/object_writer.hpp"
#include "tarvine/serialization/serializable_class.hpp"

namespace tarvine::serialization_fuzz {

// Every object the harness made, so that the references among them (cycles included) can be
// dropped after each input. A constructor that fails leaves its entry empty.
inline std::vector<managed_ptr>& made_objects() {
    static std::vector<managed_ptr> objects;
    return objects;
}

// Reads labelled fields until its end; the first letter of each field name picks the type:
// b bool, d double, f float, s symbol, t text, h int16, i int32, u uint32, y byte, m matrix,
// e enumeration (0 to 7), x translatable text, n new object, c static object; any other name,
// or none, an object reference.
class bag : public serializable {
public:
    explicit bag(object_reader& in) : serializable(in) {
        made_objects().push_back(managed_ptr(this));
        serialization_detail::decoder& d = in.decoder();
        while (!d.at_end() && fields_.size() < 64) {
            field f;
            if (d.at_field_name())
                f.name = d.read_field_name();
            f.kind = f.name.empty() ? 'r' : f.name[0];
            read_field(in, f);
            fields_.push_back(std::move(f));
        }
    }

    void serialize(object_writer& out) const override {
        for (const field& f : fields_) {
            if (!f.name.empty())
                out.write_name(f.name);
            write_field(out, f);
        }
    }

    void drop_references() {
        for (field& f : fields_)
            f.object.reset();
    }

private:
    struct field {
        qstring name;
        char kind = 'r';
        bool flag = false;
        double wide = 0;
        float narrow = 0;
        qstring symbol;
        std::string text;
        std::int64_t integer = 0;
        std::array<std::int16_t, 12> matrix{};
        istring message{qstring()};
        managed_ptr object;
    };

    static void read_field(object_reader& in, field& f) {
        switch (f.kind) {
            case 'b':
                in.read(f.flag);
                break;
            case 'd':
                in.read(f.wide);
                break;
            case 'f':
                in.read(f.narrow);
                break;
            case 's':
                in.read(f.symbol);
                break;
            case 't':
                in.read(f.text);
                break;
            case 'h':
                f.integer = read_as<std::int16_t>(in);
                break;
            case 'i':
                f.integer = read_as<std::int32_t>(in);
                break;
            case 'u':
                f.integer = read_as<std::uint32_t>(in);
                break;
            case 'y':
                f.integer = read_as<std::uint8_t>(in);
                break;
            case 'm':
                in.read(f.matrix);
                break;
            case 'e': {
                std::uint8_t value = 0;
                in.read_enum(value, 7);
                f.integer = value;
                break;
            }
            case 'x':
                in.read(f.message);
                break;
            case 'n':
                read_new_serializable(f.object, in);
                break;
            case 'c':
                read_static_object(f.object, in);
                break;
            default:
                in.read(f.object);
                break;
        }
    }

    static void write_field(object_writer& out, const field& f) {
        switch (f.kind) {
            case 'b':
                out.write(f.flag);
                break;
            case 'd':
                out.write(f.wide);
                break;
            case 'f':
                out.write(f.narrow);
                break;
            case 's':
                out.write(f.symbol);
                break;
            case 't':
                out.write(f.text);
                break;
            case 'h':
            case 'i':
                out.encoder().write_int(f.integer);
                break;
            case 'u':
            case 'y':
                out.encoder().write_uint(static_cast<std::uint64_t>(f.integer));
                break;
            case 'm':
                out.write(f.matrix);
                break;
            case 'e':
                out.write_enum(static_cast<std::uint8_t>(f.integer));
                break;
            case 'x':
                out.write(f.message);
                break;
            case 'n':
                write_class_id(out, static_cast<const serializable&>(*f.object));
                static_cast<const serializable&>(*f.object).serialize(out);
                break;
            case 'c':
                // The only static object is "sun"; any other name read gave null.
                out.write(f.object ? "sun" : "missing");
                break;
            default:
                out.write(f.object);
                break;
        }
    }

    template <class T>
    static std::int64_t read_as(object_reader& in) {
        T value = 0;
        in.read(value);
        return value;
    }

    std::vector<field> fields_;
};

// Fails, after reading its field, when the field is true.
class fragile : public serializable {
public:
    explicit fragile(object_reader& in) : serializable(in) {
        bool fail = false;
        in.read(fail);
        if (fail)
            throw std::runtime_error("fragile");
    }
    void serialize(object_writer& out) const override { out.write(false); }
};

inline serializable_registration bag_registration, fragile_registration;
inline const bool registered =
    (register_serializable_class<bag>(bag_registration, "bag"),
     register_serializable_class<fragile>(fragile_registration, "fragile"), true);

// The static object every reader and writer knows as "sun".
inline const managed_ptr& sun() {
    static const managed_ptr object = [] {
        auto* plain = new serializable();
        managed_ptr handle(plain);
        plain->release();
        return handle;
    }();
    return object;
}

// Reads the graph's roots until the end of the top-level array (at most 64), finishes, and
// writes them again in the format asked for.
inline std::string read_and_write(const std::string& data, bool binary) {
    object_reader in(data, qstring(), "fuzz");
    in.static_objects().add("sun", sun());
    std::vector<managed_ptr> roots;
    while (!in.decoder().at_end() && roots.size() < 64)
        roots.push_back(in.read_object_reference());
    in.finish();
    std::string written;
    object_writer out(written, in.decoder().stream_id().str(), binary);
    out.static_objects().add("sun", sun());
    for (const managed_ptr& root : roots)
        out.write_object(root);
    out.finish();
    return written;
}

// Drops every reference among the objects made for one input, so that they are all freed.
class made_objects_release {
public:
    made_objects_release() = default;
    made_objects_release(const made_objects_release&) = delete;
    made_objects_release& operator=(const made_objects_release&) = delete;
    ~made_objects_release() {
        for (const managed_ptr& object : made_objects()) {
            if (object)
                static_cast<bag&>(*object).drop_references();
        }
        made_objects().clear();
    }
};

inline void exercise(const std::string& data, bool binary) {
    static const bool started = (serializer_registry().init(), true);
    (void)started;

    std::string text, qxbf;
    bool text_done = false, qxbf_done = false;
    try {
        text = convert_serialization_stream(data, 0);
        text_done = true;
    } catch (const tarvine::error&) {
    }
    try {
        qxbf = convert_serialization_stream(data, serialization_detail::qxbf_format);
        qxbf_done = true;
    } catch (const tarvine::error&) {
    }
    if (text_done != qxbf_done)
        std::abort();
    if (text_done && convert_serialization_stream(text, serialization_detail::qxbf_format) != qxbf)
        std::abort();

    const made_objects_release release;
    std::string first;
    try {
        first = read_and_write(data, binary);
    } catch (const tarvine::error&) {
        return;
    } catch (const std::runtime_error&) {  // the fragile class's own failure
        return;
    }
    if (read_and_write(first, binary) != first)
        std::abort();
}

}  // namespace tarvine::serialization_fuzz

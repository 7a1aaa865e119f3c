#pragma once

// Writes one object stream (see object_stream.hpp). Each object is written once, under its
// registered class name, and by number afterwards.
//
// An object is written where the stream first meets it, inside the object that holds it, so a
// chain of objects each holding the next is as deep in the stream as it is long: as long as the
// number of objects a state holds. The writer goes down such a chain with a stack of its own, not
// the thread's. A class's serialize operation writes its items in order as ever. The first object
// new to the stream that it meets is numbered there, and written whole once the operation
// returns; what the operation writes after it goes to a tape (the bytes, and the places where
// objects go), which is played into the output after that object, each object met there for the
// first time written at its place in turn. The bytes and the numbers are those of writing every
// object at once where it is met.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "game/script/object.hpp"
#include "game/script/serialization/object_numbers.hpp"

namespace tarvine::corvel {

class value;

class serializer {
public:
    // Replaces the content of `output` with the header; the items are then appended to it.
    serializer(std::string& output, std::string_view stream_id);
    // Writes into a string of its own, for callers that hand the finished bytes on (a saved
    // game goes to the file system in one piece).
    explicit serializer(std::string_view stream_id);

    ~serializer();

    serializer(const serializer&) = delete;
    serializer& operator=(const serializer&) = delete;

    // The stream so far; complete whenever the caller stops writing.
    const std::string& bytes() const noexcept { return output_; }
    // The output itself, for plain items appended by a writer of their own (object_stream's
    // encodings) between objects: a large table of the game state is written a slice at a time
    // that way. Raises std::logic_error while an object is being written, whose items do not
    // go to the output yet.
    std::string& plain_output();

    serializer& write_byte(std::uint8_t b);
    serializer& write_bytes(const void* data, std::int32_t count);
    serializer& write_bool(bool b);
    serializer& write_char(char c);
    serializer& write_char(unsigned char c);
    serializer& write_short(std::int16_t v);
    serializer& write_short(std::uint16_t v);
    serializer& write_int(std::int32_t v);
    serializer& write_uint(std::uint32_t v);
    serializer& write_int64(std::int64_t v);
    serializer& write_uint64(std::uint64_t v);
    serializer& write_string(std::string_view s);
    // An object that fails to be written (its class unregistered, its own error) logs "Error
    // occurred while serializing object" with its text, and so does each object it is written
    // inside, innermost first; one written as a value logs "... value" after its own line.
    serializer& write_object(const object* o);
    serializer& write_object(const object_ref& o) { return write_object(o.get()); }
    template <class T>
    serializer& write_object(const boost::intrusive_ptr<T>& o) {
        return write_object(static_cast<const object*>(o.get()));
    }
    serializer& write_value(const value& v);
    // Each value as write_value writes it. Inside a serialize operation the values are read
    // from where they lie until the object is written: they must be the object's own (a list's
    // elements), unchanged while the stream is written.
    serializer& write_values(std::span<const value> values);
    // The class name registered for the object's run-time type; an unregistered type raises
    // std::runtime_error naming it.
    serializer& write_class_id(const object& o);

    // The objects that o's own serialize operation writes references to, each as often as it
    // writes it, nulls left out; none of them is written. What the object holds, for the check
    // of what it names to the cycle collector (object::visit_held).
    static std::vector<const object*> references_written_by(const object& o);

private:
    // Where the writes go: straight to the output, or to the tape of the object being written.
    enum class mode : std::uint8_t {
        top,     // no object is being written: an object met is written at once, all of it
        direct,  // inside a serialize operation, no new object met yet: to the output
        taping,  // inside one, after a new object: to the tape
    };

    // A place in the tape where an object reference goes: one object, or a run of values.
    struct tape_mark {
        const void* held;      // the object (the mark counts it), or the first of the values
        std::size_t at;        // where in the tape's bytes
        std::uint32_t values;  // how many values; 0 for one object
        bool as_value;         // one object written as a value
    };

    // An object written but for its tape.
    struct frame {
        const object* o;
        bool as_value;
        std::size_t bytes_first, bytes_next, bytes_end;
        std::size_t marks_first, marks_next, marks_end;
        // The rest of the run of values being played.
        const value* run_next;
        const value* run_end;
    };

    serializer& put_signed(std::int64_t v);
    serializer& put_unsigned(std::uint64_t v);
    // Makes room for `bytes` more bytes where the writes go.
    void make_room(std::size_t bytes);

    serializer& write_reference(const object* o, bool as_value);
    // A value of a run where it is met: its integer, or its object's number, the object counted
    // when it is new to the stream. Answers the object when it is new, to be written next.
    [[gnu::always_inline]] inline const object* put_run_value(const value& v);
    // Inside a serialize operation: `o`, numbered, is the first new object met; the rest goes to
    // the tape.
    void defer(const object* o, bool as_value);
    void tape(const void* held, std::uint32_t values, bool as_value);
    // Writes a new object, numbered `number`, and everything new it holds.
    void write_whole(const object* o, std::uint64_t number, bool as_value);
    // Writes the new objects the objects written hold, down to the last.
    void write_held();
    // Runs the object's serialize operation; keeps a frame for its tape.
    void enter(const object* o, bool as_value);
    // Plays the top frame's tape up to the next object new to the stream, numbered, and returns
    // it; or to its end, drops the frame and returns null.
    [[gnu::always_inline]] inline const object* play(bool& as_value);
    // The tape's bytes up to `to` into the output.
    void copy_tape(frame& f, std::size_t to) {
        if (to != f.bytes_next)
            copy_more_tape(f, to);
    }
    void copy_more_tape(frame& f, std::size_t to);
    // After a failure: logs the objects being written, innermost first, and drops their tapes.
    void unwind() noexcept;

    std::string owned_;
    std::string& output_;
    // Set by references_written_by: the references go here instead of the stream.
    std::vector<const object*>* references_ = nullptr;
    std::string* sink_ = &output_;
    mode mode_ = mode::top;
    // The tapes of the objects written but for them, the innermost last.
    std::string tape_;
    std::vector<tape_mark> marks_;
    std::vector<frame> frames_;
    // The object whose serialize operation runs, and the first new object it met.
    const object* current_ = nullptr;
    bool current_as_value_ = false;
    const object* first_new_ = nullptr;
    bool first_new_as_value_ = false;
    std::size_t tape_first_ = 0;
    std::size_t marks_first_ = 0;
    // The number of every object written, by identity. The table holds a count of each object,
    // so no address is reused for another object while the stream is written.
    object_numbers numbers_;
    // The registered class name of each type written so far: the registry's map is keyed by
    // type name, and searching it builds a string of the name.
    std::unordered_map<const std::type_info*, const std::string*> class_names_;
};

}  // namespace tarvine::corvel

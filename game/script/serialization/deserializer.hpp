#pragma once

// Reads one object stream (see object_stream.hpp) from bytes in memory. Saved games are outside
// input (a player can open any file), so every read is checked against the bytes left before it
// takes or allocates anything, and every failure is a deserializer::error.
//
// An object is read where the stream first meets it, inside the object that holds it, so a chain
// of objects each holding the next is as deep in the stream as it is long. The reader goes down
// such a chain with a stack of its own, not the thread's: a loading constructor reads its plain
// items at once, and schedules the objects it holds (read_held and the like) and what it reads
// after them (then). Once the constructor returns, its steps run in order, each new object met
// constructed there with its own steps run before the next step of its holder: the bytes are
// read in the order they were written. Reading an object at once inside a loading constructor or
// a step, or a plain item after a step was scheduled, is a mistake of the class, refused with
// std::logic_error.
//
// Every slot a read scheduled fills lies inside an object of the stream: the one being built
// while its constructor runs, or the one whose step runs. Such an object is in the table, which
// outlives the read, so the slots a failed read empties are still there. A slot anywhere else (a
// local, a temporary a step keeps alive, a block a vector of the object owns and may move) is a
// mistake of the class, refused with std::logic_error on its first read, whatever the bytes hold.
//
// The steps waiting are the reader's own stack, a few for each object being read, charged
// against the memory budget as it grows: how deep a stream nests is bounded by the memory it may
// take, as its objects are, not by a depth of its own. A read that fails empties every slot its
// steps filled, so that the objects it made, which may hold one another, go with the reader.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "game/script/object.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel {

class value_array;

class deserializer {
    using object_factory_fn = object_ref (*)(deserializer& in);

public:
    // One fixed text and nothing else.
    class error : public std::exception {
    public:
        explicit error(const char* text) noexcept : text_(text) {}
        const char* what() const noexcept override { return text_; }

    private:
        const char* text_;
    };

    static constexpr const char* past_end = "deserialization past end of stream";
    static constexpr const char* missing_header = "missing serialization header";
    static constexpr const char* illegal_version = "illegal serialization version";
    static constexpr const char* id_mismatch = "serialization id mismatch";
    static constexpr const char* illegal_object_code = "illegal object code";
    static constexpr const char* invalid_class_id = "invalid class id";
    static constexpr const char* incorrect_type = "deserialized object has incorrect type";
    static constexpr const char* varint_too_long = "varint too long";
    static constexpr const char* over_memory_budget =
        "it would take more memory than its size allows";

    // Reads the header and checks the stream id. The bytes are read in place: they must outlive
    // the deserializer, so a temporary string is refused at compile time.
    deserializer(const std::string& data, std::string_view expected_id);
    deserializer(std::string&&, std::string_view) = delete;
    // The same over bytes kept elsewhere (a snapshot inside a saved game's stream).
    explicit deserializer(std::string_view data, std::string_view expected_id);
    ~deserializer();

    deserializer(const deserializer&) = delete;
    deserializer& operator=(const deserializer&) = delete;

    // The stream's format version (0 to 20), for loading code that reads items added later.
    std::int32_t version = 0;

    std::size_t position() const noexcept { return position_; }
    std::size_t bytes_left() const noexcept { return data_.size() - position_; }
    std::size_t object_count() const noexcept { return objects_.size(); }

    std::uint8_t read_byte();
    deserializer& read_bytes(void* target, std::size_t count);
    deserializer& read_bool(bool& target);
    deserializer& read_char(char& target);
    deserializer& read_char(unsigned char& target);
    deserializer& read_short(std::int16_t& target);
    deserializer& read_short(std::uint16_t& target);
    deserializer& read_int(std::int32_t& target);
    deserializer& read_int(std::uint32_t& target);
    // A field the game never writes outside [lo, hi]: any other value is damage, refused with
    // `refusal` (a fixed text naming the field).
    deserializer& read_int_within(std::int32_t& target, std::int32_t lo, std::int32_t hi,
                                  const char* refusal);
    deserializer& read_string(std::string& target);
    // The bytes of a string item, in place: valid as long as the stream's bytes are.
    std::string_view read_string_bytes();
    // Outside loading constructors and their steps: the object or value and everything new it
    // holds, read before the call returns.
    deserializer& read_object(object_ref& target);
    deserializer& read_value(value& target);
    // A counted pointer of one class; an object of another class is an error, null passes.
    template <class T>
    deserializer& read_object(boost::intrusive_ptr<T>& target) {
        check_immediate();
        return read_held(target);
    }
    // The same read a part at a time, in turns with other work (a check of a large state beside
    // the running game): begun here, read on (read_on) until it is whole, then taken. Until then
    // the object is the reader's own, so that a reader let go of midway takes what it read with
    // it, as a failed read does. One at a time, and nothing else is read from the stream
    // meanwhile; an object of another class is an error as soon as it is met, null passes.
    template <class T>
    void begin_object() {
        check_immediate();
        if (in_parts_)
            throw std::logic_error("an object begun in parts while another is being read");
        in_parts_ = true;
        try {
            schedule_objects(held_slot(parted_), 1, &store_as_object<T>, &reset<object>);
        } catch (...) {
            in_parts_ = false;
            throw;
        }
    }
    // Runs the steps of the object begun, one object or item at a time, until `spent` answers
    // true after one, or it is whole; whether it is. Raises what read_object would.
    bool read_on(const std::function<bool()>& spent);
    template <class T>
    boost::intrusive_ptr<T> take_object() {
        if (in_parts_)
            throw std::logic_error("an object taken before it was read whole");
        boost::intrusive_ptr<T> taken(static_cast<T*>(parted_.get()));
        parted_.reset();
        return taken;
    }

    // Inside a loading constructor or a step it scheduled: reads scheduled in order, run after
    // the constructor (or the step) returns, each into a slot of the object being read. Outside
    // them, run at once.
    deserializer& read_held(value& slot);
    deserializer& read_held(object_ref& slot) {
        return schedule_objects(held_slot(slot), 1, &store<object>, &reset<object>);
    }
    // A counted pointer of one class; an object of another class is an error, null passes.
    template <class T>
    deserializer& read_held(boost::intrusive_ptr<T>& slot) {
        return schedule_objects(held_slot(slot), 1, &store<T>, &reset<T>);
    }
    // An object of one class, or null, as the object of a value: the integer stays.
    template <class T>
    deserializer& read_held_object(value& slot) {
        return schedule_objects(held_slot(slot), 1, &store_in_value<T>, &reset_value_object);
    }
    // `count` values appended to `into`, which grows as they are read, to their number at last:
    // a count the rest of the stream cannot hold is refused before anything is taken for it.
    deserializer& read_held_values(value_array& into, std::size_t count);
    // `count` objects (or nulls) of one class appended to `into`, as read_held_values.
    template <class T>
    deserializer& read_held_objects(std::vector<boost::intrusive_ptr<T>>& into, std::size_t count) {
        check_count(count);
        return schedule_objects(held_slot(into), count, &append<T>, &clear<T>);
    }
    // The same, each object held by a value.
    template <class T>
    deserializer& read_held_objects(std::vector<value>& into, std::size_t count) {
        check_count(count);
        return schedule_objects(held_slot(into), count, &append_value<T>, &clear_values_of);
    }
    // What the holder reads or checks after the steps scheduled before it: a plain function of a
    // part of the object being read (the object itself, or a member the step goes over), called
    // with that part. The step holds nothing of its own, so it cannot reach a local of the
    // constructor, gone by the time it runs: a lambda that captures does not convert to it, and
    // does not compile here. The part must lie inside the object, as a slot must.
    template <class Part>
    deserializer& then(Part& part, std::type_identity_t<void (*)(Part&, deserializer&)> step) {
        return schedule_call(held_slot(part), reinterpret_cast<step_fn>(step), &call_step<Part>);
    }

    // What reading may build in memory, which the readers count as they build it (charge): a
    // stream whose tables would take more than the budget is refused before they do. Without a
    // budget nothing is refused.
    void set_memory_budget(std::size_t bytes) noexcept { memory_budget_ = bytes; }
    void charge(std::size_t bytes);
    std::size_t memory_charged() const noexcept { return memory_charged_; }
    // What one allocation of the size takes, the allocator's own header and rounding included: its
    // size word beside the bytes, rounded up to 16, and never less than 32. Counted any higher, a
    // table of small entries that fits its bound is refused.
    static constexpr std::size_t block_bytes(std::size_t size) noexcept {
        return std::max<std::size_t>(32, (size + 8 + 15) / 16 * 16);
    }
    // A string of that length kept in a container: its heap block, when too long to be held
    // in place.
    static constexpr std::size_t string_bytes(std::size_t length) noexcept {
        return length < 16 ? 0 : block_bytes(length + 1);
    }
    // One entry of a map or set holding T: the node's links and colour beside the element.
    template <class T>
    static constexpr std::size_t node_bytes = block_bytes(32 + sizeof(T));

    // The memory in which a factory builds the object it reads, from before its constructor
    // runs until the factory returns: the slots that the constructor and its steps fill must lie
    // inside it. A factory that builds with a plain new-expression cannot tell the reader where
    // its object will be, so a class whose loading reads objects it holds is built by
    // create_object (class_registry.hpp), which gives it.
    class building {
    public:
        building(deserializer& in, const void* place, std::size_t size) noexcept;
        ~building();
        building(const building&) = delete;
        building& operator=(const building&) = delete;

    private:
        deserializer& in_;
        const char* outer_begin_;
        std::size_t outer_size_;
    };

    // Called by the object base's loading constructor: fills the table entry reserved for the
    // object being read. Refused (std::logic_error) when no entry is waiting, as when a loading
    // constructor runs outside its factory or twice for one object.
    void set_current_object(object* o);

    // Called by the object base's destructor when a loading constructor failed after the object
    // entered the table.
    static void abandon_loading_object(object* o) noexcept;

private:
    // Stores one object read (or null) where a step reads it, `left` of them still to come with
    // this one; an object of the wrong class is refused.
    using store_fn = void (*)(deserializer& in, void* target, object_ref&& o, std::size_t left);

    // Empties a slot a step filled.
    using reset_fn = void (*)(void* target) noexcept;

    // A step of then(), kept as a function of no type, and the call that gives it back its
    // type with the part it goes over.
    using step_fn = void (*)();
    using call_fn = void (*)(step_fn step, void* part, deserializer& in);
    template <class Part>
    static void call_step(step_fn step, void* part, deserializer& in) {
        reinterpret_cast<void (*)(Part&, deserializer&)>(step)(*static_cast<Part*>(part), in);
    }

    // One scheduled read.
    struct step {
        enum class kind : std::uint8_t { one_value, values, objects, call };
        kind what;
        void* target;
        std::size_t left;  // values or objects still to read
        store_fn stored;
        reset_fn reset;
        // A step of then(): its function, the part it goes over, and the call of the two.
        step_fn step_function;
        void* part;
        call_fn call;
    };

    // A slot a step of the read in progress fills.
    struct filled_slot {
        void* target;
        reset_fn reset;
    };

    // What the reader is doing, for the reads it refuses.
    enum class phase : std::uint8_t { idle, constructing, stepping };

    template <class T>
    static T* typed(object_ref&& o) {
        if (!o)
            return nullptr;
        if (T* t = dynamic_cast<T*>(o.get()))
            return t;
        throw error(incorrect_type);
    }
    template <class T>
    static void store(deserializer&, void* target, object_ref&& o, std::size_t) {
        *static_cast<boost::intrusive_ptr<T>*>(target) = typed<T>(std::move(o));
    }
    template <class T>
    static void reset(void* target) noexcept {
        static_cast<boost::intrusive_ptr<T>*>(target)->reset();
    }
    template <class T>
    static void clear(void* target) noexcept {
        static_cast<std::vector<boost::intrusive_ptr<T>>*>(target)->clear();
    }
    static void reset_value_object(void* target) noexcept {
        static_cast<value*>(target)->object.reset();
    }
    template <class T>
    static void store_as_object(deserializer&, void* target, object_ref&& o, std::size_t) {
        *static_cast<object_ref*>(target) = object_ref(typed<T>(std::move(o)));
    }
    template <class T>
    static void store_in_value(deserializer&, void* target, object_ref&& o, std::size_t) {
        static_cast<value*>(target)->object = typed<T>(std::move(o));
    }
    template <class T>
    static void append_value(deserializer& in, void* target, object_ref&& o, std::size_t left) {
        auto& into = *static_cast<std::vector<value>*>(target);
        T* t = typed<T>(std::move(o));
        in.make_room(into, left);
        into.emplace_back(object_ref(t));
    }
    static void clear_values_of(void* target) noexcept {
        static_cast<std::vector<value>*>(target)->clear();
    }
    template <class T>
    static void append(deserializer& in, void* target, object_ref&& o, std::size_t left) {
        auto& into = *static_cast<std::vector<boost::intrusive_ptr<T>>*>(target);
        T* t = typed<T>(std::move(o));
        in.make_room(into, left);
        into.emplace_back(t);
    }

    deserializer& schedule_objects(void* target, std::size_t count, store_fn stored,
                                   reset_fn reset);
    deserializer& schedule_call(void* part, step_fn step, call_fn call);
    // The slot a read will fill, once it is known to lie inside the object being read (or the
    // read runs at once).
    template <class Slot>
    void* held_slot(Slot& slot) const {
        check_slot(&slot, sizeof(Slot));
        return &slot;
    }
    void check_slot(const void* slot, std::size_t size) const;
    void schedule(step&& s);
    // Refuses a count of items larger than the bytes left, each taking one at least.
    void check_count(std::size_t count) const;
    // Room in `into` for one more of `left` items still to come: grown by doubling up to all of
    // them, each block charged, so a vector ends at the size the writer counted.
    template <class Vector>
    void make_room(Vector& into, std::size_t left) {
        if (into.size() == into.capacity())
            grow(into, left);
    }
    template <class Vector>
    void grow(Vector& into, std::size_t left) {
        const std::size_t had = into.capacity();
        const std::size_t wanted = std::min(into.size() + left, std::max<std::size_t>(64, 2 * had));
        constexpr std::size_t item = sizeof(typename Vector::value_type);
        charge(block_bytes(wanted * item));
        into.reserve(wanted);
        if (had != 0)
            refund(block_bytes(had * item));
    }
    // What a block given back took.
    void refund(std::size_t bytes) noexcept { memory_charged_ -= std::min(bytes, memory_charged_); }
    // Runs the scheduled steps down to `base`.
    void run_steps();
    void run_step();
    // After a constructor or a step that scheduled steps from `mark` on: the first of them goes
    // on top, and reads at once are free again.
    void settle(std::size_t mark);
    value read_value_item();
    // Reads an object code; a new object is constructed, its steps scheduled above the rest.
    object_ref read_reference();
    object_ref read_new_object();
    // Refuses an immediate read of an object where it could recurse.
    void check_immediate() const;
    // After a failure: every slot the read filled is emptied, what was scheduled goes, and the
    // reader is idle again.
    void forget_read() noexcept;
    // Room for one more in a stack of the reader's own, charged as it grows.
    template <class Vector>
    void make_stack_room(Vector& stack) {
        if (stack.size() == stack.capacity())
            grow(stack, std::max<std::size_t>(16, stack.capacity()));
    }

    std::uint32_t read_varint();
    object_factory_fn factory_of(std::string_view class_name);
    void read_header(std::string_view expected_id);
    void require(std::size_t count) const {
        if (count > fence_ - position_) [[unlikely]]
            refuse_read(count);
    }
    [[noreturn]] void refuse_read(std::size_t count) const;
    // Doubles the room of the object table.
    void grow_objects();
    void abandon(object* o) noexcept;

    std::string_view data_;
    std::size_t position_ = 0;
    // The entry at k - 1 holds object number k; an empty entry is reserved for an object whose
    // loading constructor has not reached its base part yet.
    std::vector<object_ref> objects_;
    // Where reads at once must stop: the end of the data, or the position where a constructor or
    // a step scheduled reads, which must come first.
    std::size_t fence_ = 0;
    phase phase_ = phase::idle;
    // An object is being read a part at a time (begin_object), into parted_.
    bool in_parts_ = false;
    object_ref parted_;
    // The reads scheduled and not yet done, the next on top.
    std::vector<step> steps_;
    // The slots the steps of the read in progress fill: after a failure the objects it made may
    // hold one another, and would never be freed.
    std::vector<filled_slot> slots_;
    // The memory of the object being read, whose slots reads scheduled now may fill: the one being
    // built, or the one whose step runs; none outside them.
    const char* owner_begin_ = nullptr;
    std::size_t owner_size_ = 0;

    std::size_t memory_budget_ = static_cast<std::size_t>(-1);
    std::size_t memory_charged_ = 0;
    // The class read last and its factory: objects of one class mostly come in runs, and the
    // registry's map compares names.
    std::string_view last_class_;
    object_factory_fn last_factory_ = nullptr;
};

}  // namespace tarvine::corvel

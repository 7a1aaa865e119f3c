/*
 * Writes plain items and whole object graphs as one object stream, an object's items following its
 * first mention and a bare number standing for it afterwards. A serialize operation does not run
 * inside another's: once it meets its first new object, the rest of what it writes goes to tape_,
 * its references to marks_, and write_held plays them back after the new object's items. The bytes
 * thus come in the order recursion would give, while depth costs entries in frames_ instead of
 * call stack. mode_ tells the stage: top outside any object, direct until the first new object,
 * taping after it.
 */
#include "game/script/serialization/serializer.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/value.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/libs/buffer_memory.hpp"

namespace tarvine::corvel {

namespace {
// The text of what failed, for the log line. Making it must not replace the error in flight.
template <class T>
std::string text_of(const T& thing) noexcept {
    try {
        return thing.to_string();
    } catch (...) {
        return "<no text>";
    }
}

// A mark's held points to an object when its values is 0, else to the first of that many values;
// this cast holds only for the former.
const object* object_of(const void* held) noexcept {
    return static_cast<const object*>(held);
}
}  // namespace

// Whatever output held before is replaced. Version 20 goes out as 00 00 00 14.
serializer::serializer(std::string& output, std::string_view stream_id) : output_(output) {
    output_.assign(object_stream::build_name);
    for (int shift = 24; shift >= 0; shift -= 8)
        output_.push_back(static_cast<char>((object_stream::version >> shift) & 0xFF));
    write_string(stream_id);
}

// Here owned_ is only bound as a reference; the other constructor's body, the first to write to
// it, runs after the members are initialised.
serializer::serializer(std::string_view stream_id) : serializer(owned_, stream_id) {}

// Objects are numbered by address, so one freed in mid-stream could lend its number to a newcomer
// at the same address. The counts that prevent this are given back here.
serializer::~serializer() {
    const object* const* written = numbers_.objects();
    for (std::size_t i = 0; i < numbers_.size(); ++i)
        intrusive_ptr_release(const_cast<object*>(written[i]));
}

// Bytes put straight into output_ during taping would come out ahead of the items still on the
// tape.
std::string& serializer::plain_output() {
    if (mode_ != mode::top || references_)
        throw std::logic_error("plain items appended while an object is being written");
    return output_;
}

void serializer::make_room(std::size_t bytes) {
    // The string's own growth takes fresh memory a small page at a time; a saved game of
    // millions of objects grows to hundreds of megabytes.
    std::string& sink = *sink_;
    // Doubling keeps the copying in proportion to the final size; a large item gets its exact
    // need. With capacity 100 and size 95, 10 more bytes reserve 200, and 300 more reserve 395.
    if (sink.capacity() - sink.size() < bytes)
        reserve_exact(sink, std::max(2 * sink.capacity(), sink.size() + bytes));
}

serializer& serializer::write_byte(std::uint8_t b) {
    make_room(1);
    sink_->push_back(static_cast<char>(b));
    return *this;
}

// No length is written, so the reader must know the count from elsewhere. A count of zero or less
// writes nothing.
serializer& serializer::write_bytes(const void* data, std::int32_t count) {
    if (count > 0) {
        make_room(static_cast<std::size_t>(count));
        sink_->append(static_cast<const char*>(data), static_cast<std::size_t>(count));
    }
    return *this;
}

serializer& serializer::write_bool(bool b) {
    return write_byte(b ? 1 : 0);
}
serializer& serializer::write_char(char c) {
    return write_byte(static_cast<std::uint8_t>(c));
}
serializer& serializer::write_char(unsigned char c) {
    return write_byte(c);
}

// Ten bytes of 7 bits cover all 64, so the pushes never outgrow the room made. For example, 300
// becomes AC 02 and -65 becomes BF 7F.
serializer& serializer::put_signed(std::int64_t v) {
    make_room(object_stream::max_varint_bytes);
    object_stream::append_signed(*sink_, v);
    return *this;
}

serializer& serializer::put_unsigned(std::uint64_t v) {
    make_room(object_stream::max_varint_bytes);
    object_stream::append_unsigned(*sink_, v);
    return *this;
}

serializer& serializer::write_short(std::int16_t v) {
    return put_signed(v);
}
serializer& serializer::write_short(std::uint16_t v) {
    return put_unsigned(v);
}
serializer& serializer::write_int(std::int32_t v) {
    return put_signed(v);
}
serializer& serializer::write_uint(std::uint32_t v) {
    return put_unsigned(v);
}
serializer& serializer::write_int64(std::int64_t v) {
    return put_signed(v);
}
serializer& serializer::write_uint64(std::uint64_t v) {
    return put_unsigned(v);
}

serializer& serializer::write_string(std::string_view s) {
    put_unsigned(s.size());
    make_room(s.size());
    sink_->append(s);
    return *this;
}

serializer& serializer::write_object(const object* o) {
    return write_reference(o, false);
}

serializer& serializer::write_value(const value& v) {
    if (v.object)
        return write_reference(v.object.get(), true);
    // Inside an object a failure reaches unwind, which logs the holders; a plain integer at the
    // top has no such handler, so it is logged below.
    if (mode_ != mode::top)
        return write_byte(0).write_int(v.integer);
    try {
        write_byte(0).write_int(v.integer);
    } catch (...) {
        log_message(4, "Error occurred while serializing value %s", text_of(v));
        throw;
    }
    return *this;
}

inline const object* serializer::put_run_value(const value& v) {
    if (!v.object) {
        write_byte(0).write_int(v.integer);
        return nullptr;
    }
    // Numbers start at 1, which leaves a leading 0 to mark an integer. The count is taken before
    // put_unsigned, which can throw, because the destructor releases every numbered object whether
    // or not its number got out.
    const auto [number, is_new] = numbers_.number(v.object.get());
    if (is_new)
        intrusive_ptr_add_ref(v.object.get());
    put_unsigned(number);
    return is_new ? v.object.get() : nullptr;
}

// The values must stay in place and unchanged until the outermost write returns, as a mark keeps
// only a pointer to them. In direct mode 7, a new object A, 3 gives 00 07, A's number and A's
// items, and 00 03 is played afterwards.
serializer& serializer::write_values(std::span<const value> values) {
    if (references_) [[unlikely]] {
        for (const value& v : values)
            if (v.object)
                references_->push_back(v.object.get());
        return *this;
    }
    if (mode_ == mode::direct) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (const object* fresh = put_run_value(values[i])) {
                // The values after it are played from where they lie.
                defer(fresh, true);
                if (i + 1 < values.size())
                    tape(values.data() + i + 1, static_cast<std::uint32_t>(values.size() - i - 1),
                         true);
                return *this;
            }
        }
        return *this;
    }
    // An empty run gets no mark, since a mark with 0 values would be taken for an object.
    if (mode_ == mode::taping) {
        if (!values.empty())
            tape(values.data(), static_cast<std::uint32_t>(values.size()), true);
        return *this;
    }
    for (const value& v : values)
        write_value(v);
    return *this;
}

// as_value does not change the bytes; it only adds the value line to the log when a write fails.
serializer& serializer::write_reference(const object* o, bool as_value) {
    if (!o)
        return write_byte(0);
    if (references_) [[unlikely]] {
        references_->push_back(o);
        return *this;
    }
    // No number is given yet: objects inside the one deferred come earlier in the stream and must
    // be numbered first.
    if (mode_ == mode::taping) {
        tape(o, 0, as_value);
        return *this;
    }
    const auto [number, is_new] = numbers_.number(o);
    if (mode_ == mode::direct) {
        if (is_new)
            intrusive_ptr_add_ref(const_cast<object*>(o));
        put_unsigned(number);
        if (is_new)
            defer(o, as_value);
        return *this;
    }
    if (!is_new) {
        if (!as_value)
            return put_unsigned(number);
        try {
            return put_unsigned(number);
        } catch (...) {
            log_message(4, "Error occurred while serializing value %s", text_of(*o));
            throw;
        }
    }
    write_whole(o, number, as_value);
    return *this;
}

void serializer::defer(const object* o, bool as_value) {
    // Nothing else is numbered before it is written: its items come next in the stream, and the
    // rest of its holder's after them.
    first_new_ = o;
    first_new_as_value_ = as_value;
    mode_ = mode::taping;
    sink_ = &tape_;
    tape_first_ = tape_.size();
    marks_first_ = marks_.size();
}

// The mark is pushed before the count is taken, so a failed push leaves no count behind. A run
// takes none.
void serializer::tape(const void* held, std::uint32_t values, bool as_value) {
    marks_.push_back({held, tape_.size(), values, as_value});
    // The mark counts its object, which the serialize operation may have made for the write.
    if (values == 0)
        intrusive_ptr_add_ref(const_cast<object*>(object_of(held)));
}

// Returns the next new object, its number already written, or null once the frame is used up and
// popped. The positions kept in the frame let the next call go on right after that object's items.
inline const object* serializer::play(bool& as_value) {
    frame& f = frames_.back();
    for (;;) {
        while (f.run_next != f.run_end) {
            if (const object* fresh = put_run_value(*f.run_next++)) {
                as_value = true;
                return fresh;
            }
        }
        if (f.marks_next == f.marks_end)
            break;
        tape_mark& m = marks_[f.marks_next++];
        copy_tape(f, m.at);
        if (m.values != 0) {
            f.run_next = static_cast<const value*>(m.held);
            f.run_end = f.run_next + m.values;
            continue;
        }
        const object* o = object_of(m.held);
        // If this throws, the mark still has its count and unwind releases it.
        const auto [number, is_new] = numbers_.number(o);
        // The mark's count becomes the table's, or goes: a number is all that is written.
        m.held = nullptr;
        if (!is_new)
            intrusive_ptr_release(const_cast<object*>(o));
        put_unsigned(number);
        if (is_new) {
            as_value = m.as_value;
            return o;
        }
    }
    // Frames lie one above another on the tape, so cutting back to this one's start leaves its
    // holder's part whole.
    copy_tape(f, f.bytes_end);
    tape_.resize(f.bytes_first);
    marks_.resize(f.marks_first);
    frames_.pop_back();
    return nullptr;
}

// Leaves a frame only if the object met a new one; otherwise all its items are already in output_.
// The sink must be output_ again before play runs.
inline void serializer::enter(const object* o, bool as_value) {
    current_ = o;
    current_as_value_ = as_value;
    mode_ = mode::direct;
    sink_ = &output_;
    o->serialize(*this);
    current_ = nullptr;
    if (mode_ == mode::taping)
        frames_.push_back({o, as_value, tape_first_, tape_first_, tape_.size(), marks_first_,
                           marks_first_, marks_.size(), nullptr, nullptr});
    mode_ = mode::top;
    sink_ = &output_;
}

void serializer::write_whole(const object* o, std::uint64_t number, bool as_value) {
    // Numbered before its items are written, so a reference to itself among them is a
    // back-reference. The table's count keeps the object alive until the stream is done: taken
    // as it is numbered, wherever that is.
    intrusive_ptr_add_ref(const_cast<object*>(o));
    try {
        put_unsigned(number);
        enter(o, as_value);
        // Most objects hold no new one.
        if (first_new_ || !frames_.empty()) [[unlikely]]
            write_held();
    } catch (...) {
        unwind();
        throw;
    }
}

// The newest object goes first, then the innermost frame. If A holds B, the int 5 and C, and
// neither holds others, the stream has 1, A's items before B, 2, B's items, 5, 3, C's items.
void serializer::write_held() {
    for (;;) {
        bool as_value = first_new_as_value_;
        const object* next = std::exchange(first_new_, nullptr);
        if (!next) {
            if (frames_.empty())
                return;
            next = play(as_value);
        }
        if (next)
            enter(next, as_value);
    }
}

// make_room measures sink_, so this relies on sink_ being output_, as enter leaves it.
void serializer::copy_more_tape(frame& f, std::size_t to) {
    make_room(to - f.bytes_next);
    output_.append(tape_, f.bytes_next, to - f.bytes_next);
    f.bytes_next = to;
}

// Logs from the failing object outwards to the one first written, then resets for the next write.
// Bytes already in output_ and numbers already given stay.
void serializer::unwind() noexcept {
    const auto log_failure = [](const object& o, bool as_value) {
        const std::string text = text_of(o);
        log_message(4, "Error occurred while serializing object %s", text);
        if (as_value)
            log_message(4, "Error occurred while serializing value %s", text);
    };
    if (current_)
        log_failure(*current_, current_as_value_);
    for (auto f = frames_.rbegin(); f != frames_.rend(); ++f)
        log_failure(*f->o, f->as_value);
    // All marks are walked, not just those of frames, because an object that fails while taping
    // has no frame yet. Those already played have a null held and are passed over.
    for (const tape_mark& m : marks_)
        if (m.values == 0 && m.held)
            intrusive_ptr_release(const_cast<object*>(object_of(m.held)));
    marks_.clear();
    tape_.clear();
    frames_.clear();
    current_ = nullptr;
    first_new_ = nullptr;
    mode_ = mode::top;
    sink_ = &output_;
}

// Lists direct references only, in written order, repeats included and nulls left out. Nothing is
// numbered or counted, so the pointers do not keep their objects alive.
std::vector<const object*> serializer::references_written_by(const object& o) {
    std::vector<const object*> written;
    serializer out("references");
    out.references_ = &written;
    o.serialize(out);
    return written;
}

serializer& serializer::write_class_id(const object& o) {
    const std::type_info& type = typeid(o);
    // Looked up once per type and serializer; the cached pointer requires the registry's entry to
    // stay in place as long as the serializer is used.
    const std::string*& name = class_names_[&type];
    if (!name) {
        const auto& names = class_name_by_type();
        const auto found = names.find(std::string_view(registered_type_name(type)));
        if (found == names.end()) {
            class_names_.erase(&type);
            throw std::runtime_error("Attempt to serialize non-serializable object, class '" +
                                     type_display_name(type) + "'");
        }
        name = &found->second;
    }
    return write_string(*name);
}

}  // namespace tarvine::corvel

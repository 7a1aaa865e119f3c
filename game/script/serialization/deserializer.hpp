#pragma once

// Reads one object stream (see object_stream.hpp) from bytes in memory. Saved games are outside
// input (a player can open any file), so every read is checked against the bytes left before it
// takes or allocates anything, and every failure is a deserializer::error.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "game/script/object.hpp"

namespace tarvine::corvel {

class value;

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
    static constexpr const char* nesting_too_deep = "object nesting too deep";
    static constexpr const char* over_memory_budget =
        "it would take more memory than its size allows";

    // How many new objects may be read inside one another. Each level is a few stack frames;
    // the game's own graphs stay far below this.
    static constexpr int max_nesting = 1000;

    // Reads the header and checks the stream id. The bytes are read in place: they must outlive
    // the deserializer, so a temporary string is refused at compile time.
    deserializer(const std::string& data, std::string_view expected_id);
    deserializer(std::string&&, std::string_view) = delete;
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
    deserializer& read_object(object_ref& target);
    deserializer& read_value(value& target);
    object_ref read_new_object();

    // A counted pointer of one class; an object of another class is an error, null passes.
    template <class T>
    deserializer& read_object(boost::intrusive_ptr<T>& target) {
        object_ref o;
        read_object(o);
        if (!o) {
            target.reset();
        } else if (T* typed = dynamic_cast<T*>(o.get())) {
            target = typed;
        } else {
            throw error(incorrect_type);
        }
        return *this;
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

    // Called by the object base's loading constructor: fills the table entry reserved for the
    // object being read. Refused (std::logic_error) when no entry is waiting, as when a loading
    // constructor runs outside its factory or twice for one object.
    void set_current_object(object* o);

    // Called by the object base's destructor when a loading constructor failed after the object
    // entered the table.
    static void abandon_loading_object(object* o) noexcept;

private:
    std::uint32_t read_varint();
    object_factory_fn factory_of(std::string_view class_name);
    void read_header(std::string_view expected_id);
    void require(std::size_t count) const;
    // Doubles the room of the object table.
    void grow_objects();
    void abandon(object* o) noexcept;

    std::string_view data_;
    std::size_t position_ = 0;
    // The entry at k - 1 holds object number k; an empty entry is reserved for an object whose
    // loading constructor has not reached its base part yet.
    std::vector<object_ref> objects_;
    int depth_ = 0;
    std::size_t memory_budget_ = static_cast<std::size_t>(-1);
    std::size_t memory_charged_ = 0;
    // The class read last and its factory: objects of one class mostly come in runs, and the
    // registry's map compares names.
    std::string_view last_class_;
    object_factory_fn last_factory_ = nullptr;
};

}  // namespace tarvine::corvel

#include "game/script/serialization/deserializer.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/value.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/libs/buffer_memory.hpp"

namespace tarvine::corvel {

namespace {
// The deserializer whose factory is running on this thread, for objects whose loading
// constructor fails.
thread_local deserializer* loading = nullptr;
}  // namespace

deserializer::deserializer(const std::string& data, std::string_view expected_id) : data_(data) {
    read_header(expected_id);
}

deserializer::~deserializer() {
    // Newest first: a later object may hold an earlier one, so releasing in this order lets each
    // object go while its table entry goes, rather than a whole chain at once.
    while (!objects_.empty())
        objects_.pop_back();
}

void deserializer::require(std::size_t count) const {
    if (count > bytes_left())
        throw error(past_end);
}

void deserializer::read_header(std::string_view expected_id) {
    const std::string_view name = object_stream::build_name;
    require(name.size());
    if (data_.substr(0, name.size()) != name)
        throw error(missing_header);
    position_ = name.size();
    // The suffix is only skipped when something could follow it; "_demo" alone at the end is
    // read as the version and refused.
    const std::string_view suffix = object_stream::edition_suffix;
    if (bytes_left() >= suffix.size() + 1 && data_.substr(position_, suffix.size()) == suffix)
        position_ += suffix.size();
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | read_byte();
    if (v > object_stream::version)
        throw error(illegal_version);
    version = static_cast<std::int32_t>(v);
    std::string id;
    read_string(id);
    if (id != expected_id)
        throw error(id_mismatch);
}

std::uint8_t deserializer::read_byte() {
    require(1);
    return static_cast<std::uint8_t>(data_[position_++]);
}

deserializer& deserializer::read_bytes(void* target, std::size_t count) {
    require(count);
    if (count != 0)
        std::memcpy(target, data_.data() + position_, count);
    position_ += count;
    return *this;
}

deserializer& deserializer::read_bool(bool& target) {
    target = read_byte() != 0;
    return *this;
}

deserializer& deserializer::read_char(char& target) {
    target = static_cast<char>(read_byte());
    return *this;
}

deserializer& deserializer::read_char(unsigned char& target) {
    target = read_byte();
    return *this;
}

std::uint32_t deserializer::read_varint() {
    // Unsigned accumulator, and groups beyond bit 31 are dropped rather than shifted: damaged
    // data can make neither an undefined shift nor an endless read.
    std::uint32_t acc = 0;
    int shift = 0;
    for (int n = 0;; ++n) {
        if (n == object_stream::max_varint_bytes)
            throw error(varint_too_long);
        const std::uint8_t b = read_byte();
        if (shift < 32)
            acc |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        shift += 7;
        if (b & 0x80)
            continue;
        if ((b & 0x40) && shift <= 31)
            acc |= ~std::uint32_t{0} << shift;
        return acc;
    }
}

deserializer& deserializer::read_short(std::int16_t& target) {
    target = static_cast<std::int16_t>(read_varint());
    return *this;
}

deserializer& deserializer::read_short(std::uint16_t& target) {
    target = static_cast<std::uint16_t>(read_varint());
    return *this;
}

deserializer& deserializer::read_int(std::int32_t& target) {
    target = static_cast<std::int32_t>(read_varint());
    return *this;
}

deserializer& deserializer::read_int(std::uint32_t& target) {
    target = read_varint();
    return *this;
}

deserializer& deserializer::read_int_within(std::int32_t& target, std::int32_t lo, std::int32_t hi,
                                            const char* refusal) {
    const auto v = static_cast<std::int32_t>(read_varint());
    if (v < lo || v > hi)
        throw error(refusal);
    target = v;
    return *this;
}

void deserializer::charge(std::size_t bytes) {
    if (bytes > memory_budget_ - memory_charged_)
        throw error(over_memory_budget);
    memory_charged_ += bytes;
}

std::string_view deserializer::read_string_bytes() {
    const auto length = static_cast<std::int32_t>(read_varint());
    // Checked before the target grows: a damaged length must not allocate gigabytes, and a
    // negative one must not move the position back.
    if (length < 0)
        throw error(past_end);
    require(static_cast<std::size_t>(length));
    const std::string_view bytes = data_.substr(position_, static_cast<std::size_t>(length));
    position_ += bytes.size();
    return bytes;
}

deserializer& deserializer::read_string(std::string& target) {
    // Made at its length, as loading counts it (string_bytes): assigned into a string's own room,
    // one of 16 to 29 bytes took a block of 30.
    target = std::string(read_string_bytes());
    return *this;
}

deserializer& deserializer::read_object(object_ref& target) {
    const auto code = static_cast<std::int32_t>(read_varint());
    if (code == 0) {
        target.reset();
        return *this;
    }
    // A negative code becomes a huge index and falls through to the error.
    const std::size_t index = static_cast<std::uint32_t>(code) - 1u;
    if (index < objects_.size()) {
        target = objects_[index];
        return *this;
    }
    if (index != objects_.size())
        throw error(illegal_object_code);
    if (objects_.size() == objects_.capacity()) {
        // The table's new block; the old one goes once the entries have moved.
        charge(
            block_bytes(std::max<std::size_t>(64, 2 * objects_.capacity()) * sizeof(object_ref)));
        grow_objects();
    }
    objects_.emplace_back();
    try {
        target = read_new_object();
    } catch (...) {
        // A factory that failed before its object took the reserved entry leaves it empty.
        if (objects_.size() == index + 1 && !objects_.back())
            objects_.pop_back();
        throw;
    }
    return *this;
}

deserializer::object_factory_fn deserializer::factory_of(std::string_view class_name) {
    if (last_factory_ && class_name == last_class_)
        return last_factory_;
    const auto& factories = class_factory_by_name();
    const auto found = factories.find(class_name);
    if (found == factories.end()) {
        log_message(4, "Invalid class id: '%s'", std::string(class_name));
        throw error(invalid_class_id);
    }
    last_class_ = class_name;
    last_factory_ = found->second;
    return last_factory_;
}

void deserializer::grow_objects() {
    // The vector's own growth would fault its fresh memory in a small page at a time, which
    // for millions of objects cost more than reading them.
    std::vector<object_ref> grown;
    grown.reserve(std::max<std::size_t>(64, 2 * objects_.capacity()));
    tarvine::advise_huge_pages(grown.data(), grown.capacity() * sizeof(object_ref));
    std::move(objects_.begin(), objects_.end(), std::back_inserter(grown));
    objects_.swap(grown);
}

object_ref deserializer::read_new_object() {
    const object_factory_fn factory = factory_of(read_string_bytes());
    if (depth_ >= max_nesting)
        throw error(nesting_too_deep);
    struct nesting {
        deserializer& self;
        deserializer* outer;
        explicit nesting(deserializer& d) : self(d), outer(loading) {
            ++self.depth_;
            loading = &self;
        }
        ~nesting() {
            --self.depth_;
            loading = outer;
        }
    } guard(*this);
    const std::size_t entry = objects_.size() - 1;
    object_ref result = factory(*this);
    // A factory whose object never passed through the base's loading constructor still gets
    // its number, so that later codes keep their meaning.
    if (entry < objects_.size() && !objects_[entry])
        objects_[entry] = result;
    return result;
}

deserializer& deserializer::read_value(value& target) {
    object_ref o;
    read_object(o);
    if (o) {
        target = value(std::move(o));
    } else {
        std::int32_t i = 0;
        read_int(i);
        target = value(i);
    }
    return *this;
}

void deserializer::set_current_object(object* o) {
    if (objects_.empty() || objects_.back())
        throw std::logic_error("object loaded outside of its factory");
    objects_.back() = o;
}

void deserializer::abandon_loading_object(object* o) noexcept {
    if (loading)
        loading->abandon(o);
}

void deserializer::abandon(object* o) noexcept {
    std::size_t i = objects_.size();
    while (i > 0 && objects_[i - 1].get() != o)
        --i;
    if (i == 0)
        return;
    const std::size_t entry = i - 1;
    // Objects read inside the failed one may refer to it: they go first, while it still exists.
    // Its own entry is then given up without a release, as its memory is about to be freed.
    while (objects_.size() > entry + 1)
        objects_.pop_back();
    objects_.back().detach();
    objects_.pop_back();
}

}  // namespace tarvine::corvel

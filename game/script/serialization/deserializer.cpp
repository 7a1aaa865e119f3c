#include "game/script/serialization/deserializer.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "game/script/cycle_collector.hpp"
#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/value.hpp"
#include "game/script/value_array.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/libs/buffer_memory.hpp"

namespace tarvine::corvel {

namespace {
// The deserializer whose factory is running on this thread, for objects whose loading
// constructor fails.
thread_local deserializer* loading = nullptr;
}  // namespace

deserializer::deserializer(const std::string& data, std::string_view expected_id)
    : deserializer(std::string_view(data), expected_id) {}

deserializer::deserializer(std::string_view data, std::string_view expected_id)
    : data_(data), fence_(data_.size()) {
    read_header(expected_id);
}

deserializer::~deserializer() {
    // A read in parts that was never whole goes as a failed one.
    if (phase_ != phase::idle)
        forget_read();
    const bool made_objects = !objects_.empty();
    // Newest first: a later object may hold an earlier one, so releasing in this order lets each
    // object go while its table entry goes, rather than a whole chain at once.
    while (!objects_.empty())
        objects_.pop_back();
    // What it made that holds itself in cycles (a check pass, a refused read, the state a load
    // replaced) goes with the reader, not with the next bound that meets it.
    if (made_objects)
        cycle_collector::collect();
}

void deserializer::refuse_read(std::size_t) const {
    if (fence_ != data_.size())
        throw std::logic_error("item read at once after a read scheduled before it");
    throw error(past_end);
}

void deserializer::check_immediate() const {
    if (phase_ != phase::idle)
        throw std::logic_error("object read at once while loading an object; schedule it");
}

void deserializer::check_count(std::size_t count) const {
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
    // Where the longest encoding fits before the fence, no byte can be past it: the bytes are
    // taken where they lie, not each through a check. The fence, not the end, so that a number
    // read at once after a scheduled read is still refused as the misuse it is.
    const bool room =
        fence_ - position_ >= static_cast<std::size_t>(object_stream::max_varint_bytes);
    std::uint32_t acc = 0;
    int shift = 0;
    for (int n = 0;; ++n) {
        if (n == object_stream::max_varint_bytes)
            throw error(varint_too_long);
        if (!room)
            require(1);
        const auto b = static_cast<std::uint8_t>(data_[position_++]);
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
    check_immediate();
    return read_held(target);
}

deserializer& deserializer::read_value(value& target) {
    check_immediate();
    return read_held(target);
}

namespace {
void reset_value(void* target) noexcept {
    *static_cast<value*>(target) = value();
}

void clear_values(void* target) noexcept {
    static_cast<value_array*>(target)->clear();
}
}  // namespace

deserializer& deserializer::read_held(value& slot) {
    schedule({step::kind::one_value, held_slot(slot), 1, nullptr, &reset_value, nullptr, nullptr,
              nullptr});
    return *this;
}

deserializer& deserializer::schedule_objects(void* target, std::size_t count, store_fn stored,
                                             reset_fn reset) {
    if (count != 0)
        schedule({step::kind::objects, target, count, stored, reset, nullptr, nullptr, nullptr});
    return *this;
}

deserializer& deserializer::read_held_values(value_array& into, std::size_t count) {
    check_count(count);
    if (count != 0)
        schedule({step::kind::values, held_slot(into), count, nullptr, &clear_values, nullptr,
                  nullptr, nullptr});
    return *this;
}

deserializer& deserializer::schedule_call(void* part, step_fn step, call_fn call) {
    // The step reads into the object that scheduled it, as its constructor did.
    schedule({step::kind::call, const_cast<char*>(owner_begin_), owner_size_, nullptr, nullptr,
              step, part, call});
    return *this;
}

void deserializer::check_slot(const void* slot, std::size_t size) const {
    if (phase_ == phase::idle)
        return;
    // Compared as integers: the slot may lie in any object, or none.
    const auto at = reinterpret_cast<std::uintptr_t>(slot);
    const auto begin = reinterpret_cast<std::uintptr_t>(owner_begin_);
    if (owner_begin_ == nullptr || at < begin || at - begin > owner_size_ ||
        size > owner_size_ - (at - begin))
        throw std::logic_error(
            "read scheduled into memory outside the object being read, which may be gone "
            "before the read ends");
}

deserializer::building::building(deserializer& in, const void* place, std::size_t size) noexcept
    : in_(in), outer_begin_(in.owner_begin_), outer_size_(in.owner_size_) {
    in.owner_begin_ = static_cast<const char*>(place);
    in.owner_size_ = size;
}

deserializer::building::~building() {
    in_.owner_begin_ = outer_begin_;
    in_.owner_size_ = outer_size_;
}

void deserializer::schedule(step&& s) {
    // The stacks grow with the chain being read, each object read charged its own block too.
    make_stack_room(steps_);
    if (s.reset) {
        make_stack_room(slots_);
        slots_.push_back({s.target, s.reset});
    }
    steps_.push_back(std::move(s));
    if (phase_ == phase::idle) {
        if (in_parts_)
            phase_ = phase::stepping;
        else
            run_steps();
        return;
    }
    fence_ = position_;
}

bool deserializer::read_on(const std::function<bool()>& spent) {
    if (!in_parts_)
        throw std::logic_error("an object read on that was not begun in parts");
    try {
        while (!steps_.empty()) {
            run_step();
            if (!steps_.empty() && spent())
                return false;
        }
    } catch (...) {
        in_parts_ = false;
        forget_read();
        throw;
    }
    in_parts_ = false;
    slots_.clear();
    phase_ = phase::idle;
    return true;
}

void deserializer::run_steps() {
    phase_ = phase::stepping;
    try {
        while (!steps_.empty())
            run_step();
    } catch (...) {
        forget_read();
        throw;
    }
    slots_.clear();
    phase_ = phase::idle;
}

void deserializer::forget_read() noexcept {
    // Every object the read made is in the table, which keeps it alive while its slots empty.
    for (auto s = slots_.rbegin(); s != slots_.rend(); ++s)
        s->reset(s->target);
    slots_.clear();
    steps_.clear();
    phase_ = phase::idle;
    fence_ = data_.size();
    owner_begin_ = nullptr;
    owner_size_ = 0;
}

void deserializer::settle(std::size_t mark) {
    std::reverse(steps_.begin() + static_cast<std::ptrdiff_t>(mark), steps_.end());
    fence_ = data_.size();
}

void deserializer::run_step() {
    const std::size_t at = steps_.size() - 1;
    step& top = steps_[at];
    switch (top.what) {
        case step::kind::call: {
            const step_fn function = top.step_function;
            void* const part = top.part;
            const call_fn call = top.call;
            owner_begin_ = static_cast<const char*>(top.target);
            owner_size_ = top.left;
            steps_.pop_back();
            call(function, part, *this);
            owner_begin_ = nullptr;
            owner_size_ = 0;
            settle(at);
            return;
        }
        case step::kind::one_value: {
            value& slot = *static_cast<value*>(top.target);
            steps_.pop_back();
            slot = read_value_item();
            return;
        }
        case step::kind::values: {
            // Read on until a new object brings steps of its own, which come first.
            auto& into = *static_cast<value_array*>(top.target);
            for (std::size_t left = top.left; left != 0;) {
                make_room(into, left);
                if (--left == 0)
                    steps_.pop_back();
                else
                    steps_[at].left = left;
                into.push_back(read_value_item());
                if (steps_.size() > at + 1)
                    return;
            }
            return;
        }
        case step::kind::objects: {
            void* const target = top.target;
            const store_fn stored = top.stored;
            for (std::size_t left = top.left; left != 0;) {
                const std::size_t with_this = left;
                if (--left == 0)
                    steps_.pop_back();
                else
                    steps_[at].left = left;
                stored(*this, target, read_reference(), with_this);
                if (steps_.size() > at + 1)
                    return;
            }
            return;
        }
    }
}

value deserializer::read_value_item() {
    object_ref o = read_reference();
    if (o)
        return value(std::move(o));
    std::int32_t i = 0;
    read_int(i);
    return value(i);
}

object_ref deserializer::read_reference() {
    const auto code = static_cast<std::int32_t>(read_varint());
    if (code == 0)
        return {};
    // A negative code becomes a huge index and falls through to the error.
    const std::size_t index = static_cast<std::uint32_t>(code) - 1u;
    if (index < objects_.size())
        return objects_[index];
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
        return read_new_object();
    } catch (...) {
        // A factory that failed before its object took the reserved entry leaves it empty.
        if (objects_.size() == index + 1 && !objects_.back())
            objects_.pop_back();
        throw;
    }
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
    struct constructing {
        deserializer& self;
        deserializer* outer;
        explicit constructing(deserializer& d) : self(d), outer(loading) {
            self.phase_ = phase::constructing;
            loading = &self;
        }
        ~constructing() {
            self.phase_ = phase::stepping;
            loading = outer;
        }
    };
    const std::size_t entry = objects_.size() - 1;
    const std::size_t mark = steps_.size();
    const std::size_t slots_mark = slots_.size();
    object_ref result;
    try {
        const constructing guard(*this);
        result = factory(*this);
    } catch (...) {
        // The slots of an object that was never made are gone with it.
        slots_.resize(slots_mark);
        throw;
    }
    settle(mark);
    // A factory whose object never passed through the base's loading constructor still gets
    // its number, so that later codes keep their meaning.
    if (entry < objects_.size() && !objects_[entry])
        objects_[entry] = result;
    return result;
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

#pragma once

// The root of everything a script can hold by reference: lists, strings and the world's entities.

#include <cstdint>
#include <span>
#include <string>
#include <typeinfo>

#include <boost/intrusive_ptr.hpp>

#include "tarvine/core/qstring.hpp"

namespace tarvine::corvel {

class serializer;
class deserializer;
class value;

class object {
public:
    // Made at run time: the count starts at 0 and the first counted reference makes it 1.
    object() noexcept = default;
    // The loading constructor's base part: the object takes the place that the stream reserved
    // for it before any of its own items are read, so back-references to it resolve.
    explicit object(deserializer& in);

    object(const object&) = delete;
    object& operator=(const object&) = delete;
    virtual ~object();

    // Writes the registered class name; classes with fields call this first, then add theirs.
    virtual void serialize(serializer& out) const;
    virtual value call_method(const qstring& name, std::span<const value> args);
    virtual void set_attribute(const qstring& name, const value& v);
    virtual value get_item(const value& index);
    virtual std::string to_string() const;
    virtual value add(const value& other);
    virtual bool equals(const value& other) const;

    void retain() noexcept { ++count_; }
    void release() noexcept {
        if (--count_ == 0)
            destroy(this);
    }
    std::int32_t reference_count() const noexcept { return count_; }

protected:
    // Marks the walks over objects set while inside one, so that meeting it again they know.
    // They sit where the base has room to spare: a list of a large game is one of millions.
    static constexpr std::uint8_t printing_mark = 1;
    bool marked(std::uint8_t mark) const noexcept { return (marks_ & mark) != 0; }
    void mark(std::uint8_t mark, bool on) const noexcept {
        marks_ = static_cast<std::uint8_t>(on ? marks_ | mark : marks_ & ~mark);
    }

private:
    static void destroy(object* o) noexcept;

    // Plain, not atomic: script objects belong to the main thread.
    std::int32_t count_ = 0;
    mutable std::uint8_t marks_ = 0;
    // Links the objects waiting to be deleted while another one is, so that releasing needs
    // no memory.
    object* next_to_delete_ = nullptr;
};

inline void intrusive_ptr_add_ref(object* o) noexcept {
    o->retain();
}
inline void intrusive_ptr_release(object* o) noexcept {
    o->release();
}

using object_ref = boost::intrusive_ptr<object>;

// A readable (demangled) name of a run-time type, for messages and the default text form.
std::string type_display_name(const std::type_info& type);

}  // namespace tarvine::corvel

#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <utf8.h>

namespace tarvine {

// An immutable text held once in a global pool, passed around as a counted handle. Equal texts
// share one record, so equality is a pointer comparison. Ids 0 ("") to 1535 (the predefined
// symbols) are the same in every run; every other text gets 1536 or more, in order of first
// interning, and a text interned again after its record went away gets a new id.
class qstring {
public:
    struct rep {
        std::atomic<std::int32_t> count;
        std::string text;
        std::uint64_t hash;
        std::uint32_t id;
    };

    using const_iterator = utf8::iterator<std::string::const_iterator>;

    qstring();
    qstring(const std::string& text);
    qstring(const char* text);  // nullptr gives the empty qstring
    qstring(std::string_view text);
    qstring(const char* text, std::size_t size);

    qstring(const qstring& other) noexcept : rep_(other.rep_) { acquire(); }
    // The moved-from handle points at nothing: only destruction and assignment are allowed on it.
    qstring(qstring&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
    qstring& operator=(const qstring& other) noexcept;
    qstring& operator=(qstring&& other) noexcept;
    ~qstring() { release(); }

    const std::string& str() const { return rep_->text; }
    operator const std::string&() const { return rep_->text; }
    std::size_t size() const { return rep_->text.size(); }
    char operator[](std::size_t index) const { return rep_->text[index]; }  // unchecked
    std::uint64_t hash() const { return rep_->hash; }
    std::uint32_t id() const { return rep_->id; }
    bool empty() const { return rep_->id == 0; }

    // Validating code-point iterators: dereferencing malformed UTF-8 raises utfcpp's errors.
    const_iterator begin() const;
    const_iterator end() const;

    friend bool operator==(const qstring& a, const qstring& b) { return a.rep_ == b.rep_; }
    friend std::size_t hash_value(const qstring& q) { return q.hash(); }  // for Boost containers
    // Text order: bytes compared as unsigned values, a prefix before the longer text.
    friend std::strong_ordering operator<=>(const qstring& a, const qstring& b);

private:
    friend class qstring_pool;
    struct adopt_tag {};
    qstring(rep* r, adopt_tag) noexcept : rep_(r) {}

    void acquire() const noexcept;
    void release() noexcept;

    rep* rep_;
};

// The one pool of records. It is created on first use and never destroyed, so handles in static
// objects stay valid until the process ends.
class qstring_pool {
public:
    static qstring_pool& instance();

    qstring intern(const std::string& text) { return intern(std::string_view(text)); }
    qstring intern(std::string_view text);

    // The record of a predefined id (0 to 1535); the id is not checked.
    const qstring& predefined(std::uint32_t id) const { return predefined_[id]; }

private:
    friend class qstring;
    qstring_pool();
    void remove_if_unused(qstring::rep* r) noexcept;

    // Writer threads and the worker pool intern and drop texts too, so the index and next_id_
    // are only touched under this lock.
    std::mutex mutex_;
    std::unordered_multimap<std::uint64_t, qstring::rep*> index_;  // holds no counts
    std::uint32_t next_id_ = 0;
    std::vector<qstring> predefined_;
};

qstring to_qstring(const std::string& text);
qstring empty_qstring();
// Unchecked: id must be at most 1535.
qstring predefined_symbol(std::uint32_t id);

qstring operator+(const qstring& a, const qstring& b);
// The two texts joined with "_"; an empty operand gives the other unchanged.
qstring join_symbols(const qstring& a, const qstring& b);

// The text as an escaped literal between two quote_char. Without per_byte the text is decoded as
// UTF-8 (malformed text raises utfcpp's error and interns nothing); with it every byte is
// escaped on its own.
qstring quote(const qstring& text, char quote_char, bool per_byte);
// Writes one code point (or, with per_byte, one byte) in the escaped form quote uses.
void write_escaped(std::ostream& out, std::uint32_t code, char quote_char, bool per_byte);

std::ostream& operator<<(std::ostream& out, const qstring& text);

}  // namespace tarvine

template <>
struct std::hash<tarvine::qstring> {
    std::size_t operator()(const tarvine::qstring& q) const noexcept { return q.hash(); }
};

#include "tarvine/core/qstring.hpp"

#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>

#include <boost/container_hash/hash.hpp>

#include "tarvine/core/predefined_symbols.hpp"

namespace tarvine {

namespace {

// Equals boost::hash<std::string> of the same bytes (it hashes the range too), without copying.
std::uint64_t hash_text(std::string_view text) {
    return boost::hash_range(text.begin(), text.end());
}

}  // namespace

qstring_pool& qstring_pool::instance() {
    // Never destroyed, so handles held by static objects anywhere can still be released at exit.
    static qstring_pool* const pool = new qstring_pool;
    return *pool;
}

qstring_pool::qstring_pool() {
    predefined_.reserve(predefined_symbol_count + 1);
    predefined_.push_back(intern(std::string_view()));
    for (const char* name : predefined_symbol_names) {
        predefined_.push_back(intern(std::string_view(name)));
    }
}

qstring qstring_pool::intern(std::string_view text) {
    const std::uint64_t h = hash_text(text);
    std::lock_guard lock(mutex_);
    auto [it, last] = index_.equal_range(h);
    for (; it != last; ++it) {
        qstring::rep* r = it->second;
        if (r->text == text) {
            // Under the lock a record in the index has a count of at least 1: the count reaches 0
            // only in remove_if_unused, which takes the record out of the index in the same step.
            r->count.fetch_add(1);
            return qstring(r, qstring::adopt_tag{});
        }
    }
    auto r = std::unique_ptr<qstring::rep>(new qstring::rep{{1}, std::string(text), h, next_id_});
    index_.emplace(h, r.get());
    ++next_id_;
    return qstring(r.release(), qstring::adopt_tag{});
}

void qstring_pool::remove_if_unused(qstring::rep* r) noexcept {
    std::unique_lock lock(mutex_);
    // Another thread may have interned the text again since the caller read a count of 1.
    if (r->count.fetch_sub(1) != 1) {
        return;
    }
    auto [it, last] = index_.equal_range(r->hash);
    for (; it != last; ++it) {
        if (it->second == r) {
            index_.erase(it);
            break;
        }
    }
    lock.unlock();
    delete r;
}

namespace {
// Built during static initialisation, so the pool exists before main starts any thread.
const qstring static_empty_handle = empty_qstring();
}  // namespace

qstring::qstring() : qstring(empty_qstring()) {}

qstring::qstring(const std::string& text) : qstring(qstring_pool::instance().intern(text)) {}

qstring::qstring(const char* text)
    : qstring(text ? qstring_pool::instance().intern(std::string_view(text)) : empty_qstring()) {}

qstring::qstring(std::string_view text) : qstring(qstring_pool::instance().intern(text)) {}

qstring::qstring(const char* text, std::size_t size)
    : qstring(qstring_pool::instance().intern(std::string_view(text, size))) {}

qstring& qstring::operator=(const qstring& other) noexcept {
    if (rep_ != other.rep_) {
        other.acquire();
        release();
        rep_ = other.rep_;
    }
    return *this;
}

qstring& qstring::operator=(qstring&& other) noexcept {
    if (this != &other) {
        release();
        rep_ = other.rep_;
        other.rep_ = nullptr;
    }
    return *this;
}

void qstring::acquire() const noexcept {
    if (rep_) {
        rep_->count.fetch_add(1);
    }
}

void qstring::release() noexcept {
    if (!rep_) {
        return;
    }
    // Only the pool's lock may take a count from 1 to 0, so that interning never hands out a
    // record that is being freed. Counts above 1 drop without the lock.
    std::int32_t n = rep_->count.load();
    while (n > 1) {
        if (rep_->count.compare_exchange_weak(n, n - 1)) {
            rep_ = nullptr;
            return;
        }
    }
    qstring_pool::instance().remove_if_unused(rep_);
    rep_ = nullptr;
}

qstring::const_iterator qstring::begin() const {
    return const_iterator(rep_->text.begin(), rep_->text.begin(), rep_->text.end());
}

qstring::const_iterator qstring::end() const {
    return const_iterator(rep_->text.end(), rep_->text.begin(), rep_->text.end());
}

std::strong_ordering operator<=>(const qstring& a, const qstring& b) {
    if (a.rep_ == b.rep_) {
        return std::strong_ordering::equal;
    }
    return a.rep_->text.compare(b.rep_->text) <=> 0;
}

qstring to_qstring(const std::string& text) {
    return qstring(text);
}

qstring empty_qstring() {
    static const qstring cached = qstring_pool::instance().predefined(0);
    return cached;
}

qstring predefined_symbol(std::uint32_t id) {
    return qstring_pool::instance().predefined(id);
}

qstring operator+(const qstring& a, const qstring& b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    std::string text;
    text.reserve(a.size() + b.size());
    text.append(a.str()).append(b.str());
    return qstring(text);
}

qstring join_symbols(const qstring& a, const qstring& b) {
    if (b.empty()) {
        return a;
    }
    if (a.empty()) {
        return b;
    }
    std::string text;
    text.reserve(a.size() + 1 + b.size());
    text.append(a.str()).append(1, '_').append(b.str());
    return qstring(text);
}

qstring quote(const qstring& text, char quote_char, bool per_byte) {
    std::ostringstream out;
    out.put(quote_char);
    const std::string& s = text.str();
    if (per_byte) {
        for (unsigned char c : s) {
            write_escaped(out, c, quote_char, true);
        }
    } else {
        for (auto it = s.begin(); it != s.end();) {
            write_escaped(out, utf8::next(it, s.end()), quote_char, false);
        }
    }
    out.put(quote_char);
    return qstring(out.str());
}

void write_escaped(std::ostream& out, std::uint32_t code, char quote_char, bool per_byte) {
    char buffer[16];
    if (code == static_cast<unsigned char>(quote_char)) {
        out.put('\\');
        out.put(static_cast<char>(code));
    } else if (code == '\\') {
        out << "\\\\";
    } else if (code >= 32 && code <= 126) {
        out.put(static_cast<char>(code));
    } else if (code == 10) {
        out << "\\n";
    } else if (code > 0xFFFF) {
        std::snprintf(buffer, sizeof buffer, "\\U%08x", static_cast<unsigned>(code));
        out << buffer;
    } else if (code >= 0x100) {
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(code));
        out << buffer;
    } else {
        std::snprintf(buffer, sizeof buffer, per_byte ? "\\X%02x" : "\\x%02x",
                      static_cast<unsigned>(code));
        out << buffer;
    }
}

std::ostream& operator<<(std::ostream& out, const qstring& text) {
    return out << text.str();
}

}  // namespace tarvine

#pragma once

#include <utility>

namespace tarvine::serialization_detail {

// How deeply inline objects and the argument lists of translatable texts may nest inside one
// another. Each level is a few stack frames of the reader or writer; the writer refuses deeper
// graphs, so only damaged or hostile data meets the reader's bound.
constexpr int max_nesting = 1024;

// How deeply arrays and inline objects may nest in a stream that is copied element by element,
// without knowing the reader's levels. Each level the reader counts opens at most two of them (a
// translatable text's own array and its argument list), so every stream the writer makes fits,
// and the text format, which indents each line by its depth, stays within a few megabytes.
constexpr int max_stream_nesting = 2 * max_nesting;

// One more level of nesting for as long as it lives. When that level would pass max_nesting,
// `too_deep` runs instead, and must raise.
class nesting_level {
public:
    template <class TooDeep>
    nesting_level(int& depth, TooDeep&& too_deep) : depth_(depth) {
        if (depth_ >= max_nesting)
            std::forward<TooDeep>(too_deep)();
        ++depth_;
    }
    ~nesting_level() { --depth_; }
    nesting_level(const nesting_level&) = delete;
    nesting_level& operator=(const nesting_level&) = delete;

private:
    int& depth_;
};

}  // namespace tarvine::serialization_detail

#pragma once

#include <utility>

namespace tarvine::serialization_detail {

// How deeply inline objects and the argument lists of translatable texts may nest inside one
// another. Each level is a few stack frames of the reader or writer; the writer refuses deeper
// graphs, so only damaged or hostile data meets the reader's bound.
constexpr int max_nesting = 1024;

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

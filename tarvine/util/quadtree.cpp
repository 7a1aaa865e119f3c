#include "tarvine/util/quadtree.hpp"

#include <algorithm>
#include <unordered_map>

#include <boost/throw_exception.hpp>

#include "tarvine/core/error.hpp"

namespace tarvine {

namespace {

std::int32_t covering_size(std::int32_t extent) {
    if (extent == 0 || extent == 1)
        return extent;
    for (int k = 1; k <= 30; ++k) {
        if ((std::int32_t{1} << k) >= extent)
            return std::int32_t{1} << k;
    }
    // No power of two below 2^31 covers it: the square is the extent itself.
    return extent;
}

class builder {
public:
    builder(const multi_array<unsigned char, 2>& cells, std::vector<std::uint16_t>& nodes)
        : cells_(cells), nodes_(nodes) {}

    std::uint16_t build(std::int32_t x, std::int32_t y, std::int32_t side) {
        // A square wholly outside the array is clear; deciding that at once spares visiting
        // every cell of the empty part of the covering square (a 1 x 2^20 array covers 2^40).
        if (std::int64_t{x} >= cells_.x1 || std::int64_t{y} >= cells_.y1 ||
            std::int64_t{x} + side <= cells_.x0 || std::int64_t{y} + side <= cells_.y0)
            return quadtree::clear_code;
        if (side <= 1)
            return cell_code(x, y);
        const std::int32_t h = side / 2;
        const std::uint16_t c0 = build(x, y, h);
        const std::uint16_t c1 = build(x + h, y, h);
        const std::uint16_t c2 = build(x, y + h, h);
        const std::uint16_t c3 = build(x + h, y + h, h);
        if (c0 == c1 && c0 == c2 && c0 == c3 &&
            (c0 == quadtree::set_code || c0 == quadtree::clear_code))
            return c0;

        const std::uint64_t key = std::uint64_t{c0} | std::uint64_t{c1} << 16 |
                                  std::uint64_t{c2} << 32 | std::uint64_t{c3} << 48;
        if (const auto found = index_.find(key); found != index_.end())
            return found->second;

        const std::size_t count = nodes_.size() / 4;
        if (count >= quadtree::max_nodes)
            BOOST_THROW_EXCEPTION(data_error("Region too complex for a quadtree."));
        nodes_.insert(nodes_.end(), {c0, c1, c2, c3});
        const auto index = static_cast<std::uint16_t>(count);
        index_.emplace(key, index);
        return index;
    }

private:
    // Any byte but 0 counts as set. Taking the byte as a code directly would let a stray value
    // (2 gives code 0) name a node that does not exist, or the node that refers to it.
    std::uint16_t cell_code(std::int32_t x, std::int32_t y) const {
        if (x < cells_.x0 || x >= cells_.x1 || y < cells_.y0 || y >= cells_.y1)
            return quadtree::clear_code;
        return cells_(x, y) != 0 ? quadtree::set_code : quadtree::clear_code;
    }

    const multi_array<unsigned char, 2>& cells_;
    std::vector<std::uint16_t>& nodes_;
    // Finds an identical node in constant time; it holds the same index a search of the node
    // array from the first would, since a node is only ever appended when it is new.
    std::unordered_map<std::uint64_t, std::uint16_t> index_;
};

}  // namespace

quadtree::quadtree(const multi_array<unsigned char, 2>& cells)
    : width_(cells.width()),
      height_(cells.height()),
      size_(covering_size(std::max(width_, height_))) {
    root_ = builder(cells, nodes_).build(0, 0, size_);
}

bool quadtree::contains(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    std::uint16_t code = root_;
    std::int32_t side = size_;
    for (;;) {
        if (code == set_code)
            return true;
        if (code == clear_code)
            return false;
        side /= 2;
        std::size_t quadrant = 0;
        if (x >= side) {
            quadrant += 1;
            x -= side;
        }
        if (y >= side) {
            quadrant += 2;
            y -= side;
        }
        code = nodes_[std::size_t{code} * 4 + quadrant];
    }
}

}  // namespace tarvine

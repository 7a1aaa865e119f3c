#pragma once

// A read-only region of set cells, held as a quadtree whose identical subtrees are stored once.
// Each node is four 16-bit codes (top-left, top-right, bottom-left, bottom-right; y grows
// downwards); a code is either a whole-square leaf or the index of another node.

#include <cstdint>
#include <vector>

#include "tarvine/util/multi_array.hpp"

namespace tarvine {

class quadtree {
public:
    static constexpr std::uint16_t set_code = 0xFFFF;
    static constexpr std::uint16_t clear_code = 0xFFFE;
    // Node indices stop below the leaf codes.
    static constexpr std::size_t max_nodes = 0xFFFE;

    // Cells hold 0 (clear) or 1 (set). The tree covers the square of the smallest power-of-two
    // side from (0, 0) that holds the array; cells outside the array's bounds are clear.
    // Raises tarvine::data_error when the region needs more than max_nodes distinct nodes.
    explicit quadtree(const multi_array<unsigned char, 2>& cells);

    // True when (x, y), with 0 <= x < width and 0 <= y < height, lies in the set part.
    bool contains(std::int32_t x, std::int32_t y) const;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t size() const { return size_; }
    std::uint16_t root() const { return root_; }
    // Four codes per node; node n is elements 4n to 4n+3.
    const std::vector<std::uint16_t>& nodes() const { return nodes_; }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t size_;
    std::uint16_t root_;
    std::vector<std::uint16_t> nodes_;
};

}  // namespace tarvine

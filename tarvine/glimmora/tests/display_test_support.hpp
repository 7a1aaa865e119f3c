#pragma once

// Driver objects that record what reaches them, a guard that puts the driver registry back,
// and a fixture with SDL's video started, for the tests of the display and its drivers.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/display_driver.hpp"
#include "tarvine/glimmora/display_impl.hpp"
#include "tarvine/glimmora/native_bitmap.hpp"
#include "tarvine/glimmora/tests/gl_driver_pin.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::glimmora::testing {

class fake_native final : public native_bitmap {
public:
    fake_native(bitmap_data& data, display_impl& owner) : native_bitmap(data, owner) {}
};

// A driver without a window that keeps every default of the interface and records its quads.
class basic_impl : public display_impl {
public:
    struct quad_call {
        fixed_quad vertices;
        native_bitmap* source;
        render_state state;
    };

    explicit basic_impl(const display_settings& s) : display_impl(s) {}

    std::unique_ptr<native_bitmap> create_native_bitmap(const bitmap& b) override {
        ++natives_made;
        return std::make_unique<fake_native>(b.data(), *this);
    }
    void draw_quad(const fixed_quad& vertices, native_bitmap* source,
                   const render_state& state) override {
        quads.push_back({vertices, source, state});
    }
    void present() override { ++presents; }
    void clear(unsigned flags) override { clears.push_back(flags); }
    void resize() override { ++resizes; }

    int natives_made = 0;
    int presents = 0;
    int resizes = 0;
    std::vector<unsigned> clears;
    std::vector<quad_call> quads;
};

// Also records clipped quads, meshes and reflections.
class recording_impl final : public basic_impl {
public:
    struct clipped_call {
        fixed_quad vertices;
        native_bitmap* source;
        rect<int> clip;
    };
    struct mesh_call {
        std::vector<fixed_vertex> vertices;
        std::size_t index_count;
        native_bitmap* source;
        rect<int> clip;
    };
    struct reflection_call {
        rect<int> area;
        int line;
    };

    using basic_impl::basic_impl;

    void draw_quad_clipped(const fixed_quad& vertices, native_bitmap* source, const render_state&,
                           const rect<int>& clip) override {
        clipped.push_back({vertices, source, clip});
    }
    void draw_mesh(std::size_t vertex_count, const fixed_vertex* vertices, std::size_t index_count,
                   const std::uint16_t*, native_bitmap* source, const render_state&,
                   const rect<int>& clip) override {
        meshes.push_back({std::vector<fixed_vertex>(vertices, vertices + vertex_count), index_count,
                          source, clip});
    }
    void render_reflection(const rect<int>& area, int line) override {
        reflections.push_back({area, line});
    }

    std::vector<clipped_call> clipped;
    std::vector<mesh_call> meshes;
    std::vector<reflection_call> reflections;
};

// Keeps the registry as it is and puts it back at the end of the scope: records registered in
// the scope must be declared after the guard, so that they go first.
class scoped_registry {
public:
    scoped_registry() : saved_(exchange_display_driver_registry(nullptr)) {
        exchange_display_driver_registry(saved_);
    }
    ~scoped_registry() { exchange_display_driver_registry(saved_); }
    scoped_registry(const scoped_registry&) = delete;
    scoped_registry& operator=(const scoped_registry&) = delete;

private:
    display_driver* saved_;
};

// SDL's video started (the dummy driver under CTest, X11 under Xvfb), the log captured, and any
// OpenGL driver module that a test loaded pinned before SDL goes.
class with_video : public ::testing::Test {
protected:
    ~with_video() override { pin_gl_driver_modules(); }

    sdl_system sdl_{sdl_init_video};
    log_capture capture_;
};

}  // namespace tarvine::glimmora::testing

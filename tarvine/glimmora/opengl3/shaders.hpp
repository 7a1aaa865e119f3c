#pragma once

// The GLSL programs of the OpenGL 3 driver: one vertex shader shared by five fragment variants,
// chosen per batch by whether the draw has a bitmap (textured) and how it is shaded. Most draws
// multiply the texel by the colour their vertices carry, which holds their alpha and any plain
// multiply of their colour transform; a textured draw whose transform has offsets, cross terms
// or weights above one sends it as uniforms (transformed), and a draw that mixes its two
// transforms by the light map sends both (lit). A program caches the uniform values it sent
// last, so a run of batches with one state sends none. Main thread only, with the driver's
// context current.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "tarvine/glimmora/color_transform.hpp"

namespace tarvine::glimmora::opengl3_driver {

class binding_cache;

enum class shading : std::uint8_t { vertex_color, transformed, lit };

constexpr int variant_count = 5;

// 2 * lit + textured, then the transformed textured variant. An untextured draw is never
// transformed: its colour is white under its transform, worked out before it is queued.
constexpr int variant_of(bool textured, shading shade) {
    return shade == shading::transformed ? 4 : 2 * int{shade == shading::lit} + int{textured};
}

struct variant_key {
    bool textured;
    shading shade;
};

constexpr std::array<variant_key, variant_count> variant_keys{{{false, shading::vertex_color},
                                                               {true, shading::vertex_color},
                                                               {false, shading::lit},
                                                               {true, shading::lit},
                                                               {true, shading::transformed}}};

// The texts a driver compiles; tests replace one to see a failure handled.
struct shader_sources {
    std::string vertex;
    std::array<std::string, variant_count> fragments;
};

// The vertex shader (no version line: attributes and varyings in the compiler's default GLSL)
// and the fragment variants ("#version 120").
const shader_sources& default_shader_sources();
std::string fragment_shader_text(bool textured, shading shade);

// One GL shader object, deleted with it.
class shader {
public:
    // Compiles the text; logs "Compiled shader: %s" with the info log at information level, or
    // "Failed to compile shader: %s" at error level and raises glimmora::exception.
    shader(unsigned type, const std::string& text);
    shader(const shader&) = delete;
    shader& operator=(const shader&) = delete;
    ~shader();

    unsigned name() const { return name_; }

private:
    unsigned name_ = 0;
};

// The values a draw sends to a program: each uniform's last value is kept and a value equal to
// it is not sent again. Every last value starts at zero, as GL starts the uniforms of a newly
// linked program, so a first value of zero is not sent either.
class shader_program {
public:
    // Binds a_position to attribute 0, a_tex_coords to 1 and a_color to 2 and links; logs "Linked
    // shader program: %s" at information level, or "Failed to link shader program: %s" at error
    // level and raises glimmora::exception.
    shader_program(std::shared_ptr<shader> vertex, std::shared_ptr<shader> fragment);
    shader_program(const shader_program&) = delete;
    shader_program& operator=(const shader_program&) = delete;
    ~shader_program();

    unsigned name() const { return name_; }

    // Makes the program current and sends what the shading asks of it: transform 0 when
    // transformed, both when lit, as matrix and offset (textured) or as the colour of white
    // under them (untextured); the light map on unit 1 with the inverse of its size when lit.
    // A textured draw binds `texture` on unit 0.
    void apply_state(binding_cache& cache, shading shade,
                     const std::array<color_transform, 2>& transforms, unsigned texture,
                     unsigned light_map, float light_map_width, float light_map_height);

    // The glUniform calls made so far.
    std::uint64_t uniform_calls() const { return uniform_calls_; }

private:
    struct transform_slot {
        color_transform last{zero_transform()};
        int matrix_location = -1;
        int offset_location = -1;
        std::array<float, 3> last_color{};  // white under the transform, untextured
    };

    static color_transform zero_transform();
    void send_transform(transform_slot& slot, const color_transform& t);
    void send_color(transform_slot& slot, const color_transform& t);
    void send(int location, int& last, int value);

    unsigned name_ = 0;
    std::shared_ptr<shader> vertex_;
    std::shared_ptr<shader> fragment_;
    std::array<transform_slot, 2> transforms_;
    int texture_location_ = -1;
    int texture_unit_ = 0;
    int light_map_location_ = -1;
    int light_map_unit_ = 0;
    int inverse_size_location_ = -1;
    std::array<float, 2> inverse_size_{};
    std::uint64_t uniform_calls_ = 0;
};

}  // namespace tarvine::glimmora::opengl3_driver

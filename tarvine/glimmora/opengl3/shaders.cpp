/*
 * Generates the GLSL text of the fragment variants, compiles and links it into GL objects that
 * their C++ owners delete, and feeds each program its uniforms. The generated text and apply_state
 * meet through uniform names, looked up once after linking. The send functions skip a value equal
 * to the last one sent, so the remembered values hold only while nothing else sets a program's
 * uniforms. Both constructors throw on a failed build, so a constructed object has been built
 * successfully.
 */
#include "tarvine/glimmora/opengl3/shaders.hpp"

#include <GL/glew.h>

#include <algorithm>

#include <boost/throw_exception.hpp>

#include "tarvine/core/log.hpp"
#include "tarvine/glimmora/exception.hpp"
#include "tarvine/glimmora/opengl3/binding_cache.hpp"

namespace tarvine::glimmora::opengl3_driver {

namespace {

constexpr GLsizei info_log_size = 1024;

const char* const vertex_text =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_tex_coords;\n"
    "attribute vec4 a_color;\n"
    "varying vec2 v_tex_coords;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    // The batcher's y grows downwards like the window's rows; clip space grows upwards.
    "    gl_Position = vec4(a_position.x, -a_position.y, 0.0, 1.0);\n"
    "    v_tex_coords = a_tex_coords;\n"
    "    v_color = a_color;\n"
    "}\n";

// Whether the shader compiled or the program linked, its info log logged: at information level
// when it did, at error level when it did not.
bool built(GLuint name, GLenum status, PFNGLGETSHADERIVPROC get_status,
           PFNGLGETSHADERINFOLOGPROC get_log, const char* success, const char* failure) {
    GLchar log[info_log_size] = {};
    GLsizei log_length = 0;
    get_log(name, info_log_size, &log_length, log);
    GLint result = GL_FALSE;
    get_status(name, status, &result);
    // The reported length leaves out the terminator. Clamping it to 0 .. 1024 keeps a negative or
    // oversized length from taking the string outside the buffer, and the zeroed buffer gives an
    // empty log when nothing is written.
    const std::string info(log, std::size_t(std::clamp<GLsizei>(log_length, 0, info_log_size)));
    log_message(result == GL_TRUE ? 2 : 4, result == GL_TRUE ? success : failure, info);
    return result == GL_TRUE;
}

}  // namespace

std::string fragment_shader_text(bool textured, shading shade) {
    const bool lit = shade == shading::lit;
    const bool transformed = textured && shade != shading::vertex_color;
    // No precision line: GLSL 1.20 compilers may reject it as a reserved word.
    std::string text = "#version 120\n";
    auto uniform = [&](const char* declaration) {
        text += "uniform ";
        text += declaration;
        text += ";\n";
    };
    // u_color0 and u_color1 have two meanings: beside a matrix they are offsets added to the
    // transformed texel, in an untextured lit text they are finished colours. send_transform and
    // send_color fill them accordingly.
    if (transformed) {
        uniform("mat3 u_colors0");
        uniform("vec3 u_color0");
        if (lit) {
            uniform("mat3 u_colors1");
            uniform("vec3 u_color1");
        }
    } else if (lit) {
        uniform("vec3 u_color0");
        uniform("vec3 u_color1");
    }
    if (lit) {
        uniform("sampler2D u_light_map");
        uniform("vec2 u_inv_screen_dim");
    }
    if (textured)
        uniform("sampler2D u_texture");
    text += "varying vec2 v_tex_coords;\n";
    text += "varying vec4 v_color;\n";
    text += "void main() {\n";
    if (lit)
        text += "    vec3 l = texture2D(u_light_map, gl_FragCoord.xy * u_inv_screen_dim).rgb;\n";
    if (textured) {
        // The texture holds the engine's 0xAARRGGBB read from its top byte down: transparency,
        // red, green, blue. The colours are premultiplied by opacity, and so is every offset.
        text += "    vec4 s = texture2D(u_texture, v_tex_coords).yzwx;\n";
        // After the swizzle s.a is transparency, so a stored 0 becomes an opacity of 1.0. This has
        // to come before the transforms, which scale their offsets by s.a and clamp to it.
        text += "    s.a = 1.0 - s.a;\n";
    }
    if (transformed) {
        // Each transformed colour stays within 0 .. opacity before the two are mixed, as the
        // software driver keeps it, so that both draw one picture.
        text += "    vec3 c = clamp(u_colors0 * s.rgb + u_color0 * s.a, 0.0, s.a);\n";
        // The right side still reads c as transform 0's result. The mix runs per channel: results
        // of 0.2 and 0.8 under a light of 0.25 give 0.8 * 0.25 + 0.2 * 0.75 = 0.35.
        if (lit)
            text +=
                "    c = clamp(u_colors1 * s.rgb + u_color1 * s.a, 0.0, s.a) * l + "
                "c * (vec3(1.0) - l);\n";
        text += "    vec4 f = vec4(c, s.a);\n";
    } else if (textured) {
        text += "    vec4 f = s;\n";
    } else if (lit) {
        text += "    vec4 f = vec4(u_color1 * l + u_color0 * (vec3(1.0) - l), 1.0);\n";
    } else {
        text += "    vec4 f = vec4(1.0);\n";
    }
    // The vertex colour holds the draw's alpha, and its plain multiply when it has no uniforms.
    text += "    gl_FragColor = v_color * f;\n";
    text += "}\n";
    return text;
}

const shader_sources& default_shader_sources() {
    static const shader_sources sources = [] {
        shader_sources s;
        s.vertex = vertex_text;
        // variant_of places each text, so the order of variant_keys does not matter here: the
        // textured lit key lands at 2 * 1 + 1 = 3.
        for (const variant_key& v : variant_keys)
            s.fragments[std::size_t(variant_of(v.textured, v.shade))] =
                fragment_shader_text(v.textured, v.shade);
        return s;
    }();
    return sources;
}

shader::shader(unsigned type, const std::string& text) {
    name_ = glCreateShader(type);
    const GLchar* source = text.c_str();
    const GLint length = static_cast<GLint>(text.size());
    glShaderSource(name_, 1, &source, &length);
    glCompileShader(name_);
    if (!built(name_, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "Compiled shader: %s",
               "Failed to compile shader: %s")) {
        // A constructor that throws leaves its destructor unrun, so the GL object is deleted by
        // hand first.
        glDeleteShader(name_);
        BOOST_THROW_EXCEPTION(exception());
    }
}

shader::~shader() {
    glDeleteShader(name_);
}

shader_program::shader_program(std::shared_ptr<shader> vertex, std::shared_ptr<shader> fragment)
    : vertex_(std::move(vertex)), fragment_(std::move(fragment)) {
    name_ = glCreateProgram();
    // Attribute bindings take effect at the next link, so they have to come before glLinkProgram.
    glBindAttribLocation(name_, 0, "a_position");
    glBindAttribLocation(name_, 1, "a_tex_coords");
    glBindAttribLocation(name_, 2, "a_color");
    glAttachShader(name_, vertex_->name());
    glAttachShader(name_, fragment_->name());
    glLinkProgram(name_);
    if (!built(name_, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog,
               "Linked shader program: %s", "Failed to link shader program: %s")) {
        glDeleteProgram(name_);
        BOOST_THROW_EXCEPTION(exception());
    }
    // A name the variant does not use yields -1, a location glUniform calls silently ignore, so
    // one set of lookups serves every variant.
    transforms_[0].matrix_location = glGetUniformLocation(name_, "u_colors0");
    transforms_[0].offset_location = glGetUniformLocation(name_, "u_color0");
    transforms_[1].matrix_location = glGetUniformLocation(name_, "u_colors1");
    transforms_[1].offset_location = glGetUniformLocation(name_, "u_color1");
    texture_location_ = glGetUniformLocation(name_, "u_texture");
    light_map_location_ = glGetUniformLocation(name_, "u_light_map");
    inverse_size_location_ = glGetUniformLocation(name_, "u_inv_screen_dim");
}

shader_program::~shader_program() {
    glDeleteProgram(name_);
}

color_transform shader_program::zero_transform() {
    color_transform t;
    t.entries.fill(0);
    return t;
}

// Entries run in rows of four, three weights and then the offset, with 255 standing for 1.0.
// send_color writes to the same offset location but remembers its value separately, so one program
// has to serve either textured or untextured draws, not both.
void shader_program::send_transform(transform_slot& slot, const color_transform& t) {
    if (slot.last == t)
        return;
    const auto& e = t.entries;
    // Column after column, so that the matrix times (r, g, b) gives the transform's rows.
    GLfloat m[9];
    // Entry 1, green's weight in the red result, goes to m[1 * 3 + 0] = m[3]; a value of 51
    // becomes 0.2.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m[column * 3 + row] = static_cast<GLfloat>(e[row * 4 + column] / 255.0);
    const GLfloat offset[3] = {static_cast<GLfloat>(e[3] / 255.0),
                               static_cast<GLfloat>(e[7] / 255.0),
                               static_cast<GLfloat>(e[11] / 255.0)};
    glUniformMatrix3fv(slot.matrix_location, 1, GL_FALSE, m);
    glUniform3fv(slot.offset_location, 1, offset);
    uniform_calls_ += 2;
    slot.last = t;
}

void shader_program::send_color(transform_slot& slot, const color_transform& t) {
    // The zero top byte means no transparency, so this is opaque white. Comparing the result
    // rather than the transform lets two transforms that turn white into the same colour share one
    // upload.
    const std::uint32_t white = t.apply(0x00ffffffu);
    const std::array<float, 3> color{static_cast<float>(((white >> 16) & 0xff) / 255.0),
                                     static_cast<float>(((white >> 8) & 0xff) / 255.0),
                                     static_cast<float>((white & 0xff) / 255.0)};
    if (slot.last_color == color)
        return;
    glUniform3fv(slot.offset_location, 1, color.data());
    ++uniform_calls_;
    slot.last_color = color;
}

void shader_program::send(int location, int& last, int value) {
    if (last == value)
        return;
    glUniform1i(location, value);
    ++uniform_calls_;
    last = value;
}

void shader_program::apply_state(binding_cache& cache, shading shade,
                                 const std::array<color_transform, 2>& transforms, unsigned texture,
                                 unsigned light_map, float light_map_width,
                                 float light_map_height) {
    // glUniform calls act on the current program, so this has to come before every send below.
    cache.use_program(name_);
    const bool lit = shade == shading::lit;
    const int sent = lit ? 2 : shade == shading::transformed ? 1 : 0;
    if (texture != 0) {
        for (int i = 0; i < sent; ++i)
            send_transform(transforms_[i], transforms[i]);
        cache.bind_texture(0, texture);
        // The remembered unit starts at 0, so this makes no GL call: the sampler already reads
        // unit 0. The light map's unit, 1, is sent on the first lit draw.
        send(texture_location_, texture_unit_, 0);
    } else {
        for (int i = 0; i < sent; ++i)
            send_color(transforms_[i], transforms[i]);
    }
    if (lit) {
        // Scales gl_FragCoord to light map coordinates: with a width of 640 the pixel centre 320.5
        // maps to about 0.501. Both sizes must be non-zero for a lit draw.
        const std::array<float, 2> inverse{1.0f / light_map_width, 1.0f / light_map_height};
        if (inverse_size_ != inverse) {
            glUniform2fv(inverse_size_location_, 1, inverse.data());
            ++uniform_calls_;
            inverse_size_ = inverse;
        }
        cache.bind_texture(1, light_map);
        send(light_map_location_, light_map_unit_, 1);
    }
}

}  // namespace tarvine::glimmora::opengl3_driver

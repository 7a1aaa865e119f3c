#include "tarvine/glimmora/opengl3/opengl3_display.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <boost/throw_exception.hpp>

#include "tarvine/core/log.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/color_transform.hpp"
#include "tarvine/glimmora/exception.hpp"
#include "tarvine/glimmora/opengl_util.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine::glimmora::opengl3_driver {

namespace {

constexpr std::uint16_t quad_indices[6] = {0, 1, 2, 0, 2, 3};

// Position, texture position and colour (gl_vertex).
constexpr GLuint vertex_attributes = 3;

struct blend_setting {
    GLenum source, destination, equation;
};

// Source colours come premultiplied by opacity, hence GL_ONE as source factor throughout.
blend_setting blend_of(draw_mode mode) {
    switch (mode) {
        case draw_mode::over:
        case draw_mode::light_over:
            return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD};
        case draw_mode::subtract:
        case draw_mode::light_subtract:
            return {GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT};
        case draw_mode::light_maximum:
            return {GL_ONE, GL_ONE, GL_MAX};
        default:
            return {GL_ONE, GL_ONE, GL_FUNC_ADD};
    }
}

const char* variant_name(int variant) {
    constexpr std::array<const char*, variant_count> names{
        "untextured", "textured", "untextured lit", "textured lit", "textured transformed"};
    return names[std::size_t(variant)];
}

}  // namespace

opengl3_display_impl::opengl3_display_impl(const display_settings& settings,
                                           const shader_sources& sources)
    : display_impl(settings) {
    sdl::gl_set_attribute(sdl::gl_attribute::context_major_version, 3);
    sdl::gl_set_attribute(sdl::gl_attribute::context_minor_version, 0);
    opengl_window made = init_opengl(settings_);
    window_ = std::move(made.first);
    context_ = std::move(made.second);
    try {
        if (!GLEW_VERSION_2_0) {
            log_message(4, "OpenGL 2.0 not supported.");
            BOOST_THROW_EXCEPTION(exception());
        }
        build_programs(sources);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        window_framebuffer_ = static_cast<unsigned>(bound);
        cache_ = binding_cache(window_framebuffer_);
        // Made when something first draws into it or clears it (bind_light_target): the game
        // never does, and one made here raised the peak of a play in full screen at 1024 by 768
        // by 1.5 MB, growing with the window. Until then lit draws read no light from the
        // missing texture, as they would from the zeros of a new one.
        light_size_ = settings_.window_size;
        margins_ = settings_.margins != rect<int>{};
        glViewport(0, 0, settings_.window_size.x, settings_.window_size.y);
        glGenBuffers(GLsizei{ring_size}, buffers_.data());
        cache_.enable_blending(true);
        // A new window's pixels are undefined; black, they make the frame's black fill needless.
        glClear(GL_COLOR_BUFFER_BIT);
        window_black_ = true;
        log_opengl_errors_and_throw("OpenGL 3 display set-up:");
    } catch (...) {
        release_gl();
        throw;
    }
}

opengl3_display_impl::~opengl3_display_impl() {
    release_gl();
}

void opengl3_display_impl::release_gl() {
    sdl::gl_make_current(window_.get(), context_.get());
    // Dropping a reference may destroy pixel data and its texture, which needs the cache.
    batcher_.clear();
    glDeleteBuffers(GLsizei{ring_size}, buffers_.data());
    buffers_.fill(0);
    cache_.use_program(0);
    programs_ = {};
    fragment_shaders_ = {};
    vertex_shader_.reset();
    release_light_map();
}

void opengl3_display_impl::release_light_map() {
    if (light_texture_) {
        cache_.forget_texture(light_texture_);
        glDeleteTextures(1, &light_texture_);
        light_texture_ = 0;
    }
    if (light_framebuffer_) {
        cache_.bind_framebuffer(window_framebuffer_);
        glDeleteFramebuffers(1, &light_framebuffer_);
        light_framebuffer_ = 0;
    }
}

void opengl3_display_impl::build_programs(const shader_sources& sources) {
    fragment_sources_ = sources.fragments;
    vertex_shader_ = std::make_shared<shader>(GL_VERTEX_SHADER, sources.vertex);
    // The plain variants now, so that a driver that cannot build what nearly every frame draws
    // with fails to open and the display falls back. Every program a GL links holds its own
    // compiled copies, which a software GL keeps in memory: the others wait for a draw that
    // needs them, and most games never draw one.
    for (const bool textured : {false, true})
        build_program(variant_of(textured, shading::vertex_color));
}

void opengl3_display_impl::build_program(int variant) {
    const auto v = std::size_t(variant);
    fragment_shaders_[v] = std::make_shared<shader>(GL_FRAGMENT_SHADER, fragment_sources_[v]);
    programs_[v] = std::make_shared<shader_program>(vertex_shader_, fragment_shaders_[v]);
}

shader_program* opengl3_display_impl::program_for(int variant) {
    const auto v = std::size_t(variant);
    if (!programs_[v] && !unbuildable_[v]) {
        try {
            build_program(variant);
        } catch (const exception&) {
            // The compiler's log is logged already. Made in the middle of a frame, it must not
            // end the frame, nor the game: the draws that need it are left out.
            fragment_shaders_[v].reset();
            unbuildable_[v] = true;
            log_message(4, "The %s shader variant could not be built: its draws are left out",
                        variant_name(variant));
        }
    }
    return programs_[v].get();
}

void opengl3_display_impl::make_light_map(point size) {
    if (size == light_size_ && light_texture_)
        return;
    light_size_ = size;
    if (light_texture_) {
        cache_.forget_texture(light_texture_);
        glDeleteTextures(1, &light_texture_);
        light_texture_ = 0;
    }
    glGenTextures(1, &light_texture_);
    cache_.bind_texture(1, light_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    log_opengl_errors_and_throw("Error creating light map texture:");
    // The texture is attached whenever the frame buffer is bound, so a new one needs no more.
    bind_window_target();
    if (light_framebuffer_)
        glDeleteFramebuffers(1, &light_framebuffer_);
    light_framebuffer_ = 0;
    glGenFramebuffers(1, &light_framebuffer_);
    log_opengl_errors_and_throw("Error creating light map frame buffer object:");
}

void opengl3_display_impl::bind_window_target() {
    cache_.bind_framebuffer(window_framebuffer_);
}

bool opengl3_display_impl::light_map_made(point size) {
    if (light_texture_ && size == light_size_)
        return true;
    if (without_lights_)
        return false;
    try {
        make_light_map(size);
        return true;
    } catch (const exception&) {
        // Made in the middle of a frame, it must not end the frame, nor the game: the picture
        // goes on without the light plane, as the software driver's would without its lights.
        release_light_map();
        without_lights_ = true;
        log_message(4,
                    "The light map (%s by %s pixels) could not be made: drawing goes on without "
                    "lights",
                    size.x, size.y);
        return false;
    }
}

bool opengl3_display_impl::bind_light_target() {
    if (!light_map_made(light_size_))
        return false;
    if (!cache_.bind_framebuffer(light_framebuffer_))
        return true;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, light_texture_, 0);
    log_opengl_errors_and_throw("glFramebufferTexture2D:");
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        log_message(4, "glFramebufferTexture2D() failed.");
    return true;
}

void opengl3_display_impl::resize() {
    window_black_ = false;
    margins_ = settings_.margins != rect<int>{};
    glViewport(0, 0, settings_.window_size.x, settings_.window_size.y);
    if (light_texture_)
        light_map_made(settings_.window_size);
    light_size_ = settings_.window_size;
}

std::unique_ptr<native_bitmap> opengl3_display_impl::create_native_bitmap(const bitmap& b) {
    auto made = std::make_unique<opengl3_bitmap>(b.data(), *this, cache_);
    log_opengl_errors_and_throw("(unknown operation before opengl3_bitmap construction)");
    glGenTextures(1, &made->texture);
    cache_.bind_texture(0, made->texture);
    const bool mipmap = b.mipmap() && GLEW_VERSION_3_1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The picture is drawn at whole pixel scales, where nearest sampling is exact and costs the
    // rasteriser least.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    log_opengl_errors_and_throw("glTexParameteri");
    // A software GL compiles its sampling code once for each shape of texture it meets: each
    // side a power of two or not. Sides that are one get one more texel, a copy of the edge's,
    // so that nearly every texture has the one shape: what nearest sampling at clamped edges
    // reads is the same. Mipmaps would blend the copies in.
    const auto widened = [&](std::int32_t side) {
        return side + std::int32_t{!mipmap && side > 0 && (side & (side - 1)) == 0};
    };
    const point texels = b.size();
    made->size = {widened(texels.x), widened(texels.y)};
    const std::int32_t width = std::max(texels.x, 0), height = std::max(texels.y, 0);
    // The rows lie one after another, the width apart: GL reads them where they are, with no
    // copy of the picture on the way, which a large tile set's load left in the heap.
    const std::uint32_t* pixels = width > 0 && height > 0 ? b.row(0) : nullptr;
    std::uint32_t transparency = 0;
    if (pixels)
        for (const std::uint32_t* p = pixels; p != pixels + std::size_t(width) * height; ++p)
            transparency |= *p;
    made->opaque = transparency >> 24 == 0;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    log_opengl_errors_and_throw("glPixelStorei");
    // Read from the most significant byte down, each 0xAARRGGBB gives the channels
    // (transparency, red, green, blue); the fragment shaders put them back in order.
    const bool widens = made->size != texels;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, made->size.x, made->size.y, 0, GL_RGBA,
                 GL_UNSIGNED_INT_8_8_8_8, widens ? nullptr : pixels);
    log_opengl_errors_and_throw("glTexImage2D");
    if (widens && pixels) {
        const auto put = [](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                            const std::uint32_t* from) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, from);
        };
        const std::uint32_t* last_row = pixels + std::size_t(width) * (height - 1);
        put(0, 0, width, height, pixels);
        // The added column repeats the last one, the added row the last row, and the corner
        // the last texel.
        if (made->size.x > width)
            put(width, 0, 1, height, pixels + (width - 1));
        if (made->size.y > height)
            put(0, height, width, 1, last_row);
        if (made->size.x > width && made->size.y > height)
            put(width, height, 1, 1, last_row + (width - 1));
        log_opengl_errors_and_throw("glTexSubImage2D");
    }
    if (mipmap) {
        glGenerateMipmap(GL_TEXTURE_2D);
        log_opengl_errors_and_throw("glGenerateMipmap");
    }
    return made;
}

opengl3_bitmap::~opengl3_bitmap() {
    if (!texture)
        return;
    cache_.forget_texture(texture);
    glDeleteTextures(1, &texture);
}

void opengl3_display_impl::queue(const fixed_vertex* vertices, std::size_t index_count,
                                 const std::uint16_t* indices, native_bitmap* source,
                                 const render_state& state, const std::optional<rect<int>>& clip) {
    draw_request draw;
    draw.vertices = vertices;
    draw.index_count = index_count;
    draw.indices = indices;
    if (auto* texture = static_cast<opengl3_bitmap*>(source)) {
        draw.data = texture->data();
        draw.texture_size = texture->size;
        draw.opaque_texture = texture->opaque;
    }
    draw.state = state;
    draw.clip = clip;
    if (!is_light_mode(state.mode))
        window_black_ = false;
    batcher_.add(draw, settings_.window_size);
}

void opengl3_display_impl::fill(const rect<float>& area, std::uint32_t color,
                                const render_state& state) {
    if (window_black_ && opaque_color_of(color, state) == std::optional<std::uint32_t>{0})
        return;
    if (!clear_fill(area, color, state))
        display_impl::fill(area, color, state);
}

// The colour the quad's vertices would carry (white under the transform after the colour) when
// the fill covers what is under it with it, alike in the dark and in the light.
std::optional<std::uint32_t> opengl3_display_impl::opaque_color_of(std::uint32_t color,
                                                                   const render_state& state) {
    if (state.alpha != 255 || state.mode != draw_mode::over ||
        state.transforms[0] != state.transforms[1])
        return std::nullopt;
    return compose_color_transforms(make_color_transform(color, 0, 0), state.transforms[0])
        .apply(0x00ffffffu);
}

// A frame starts with such a fill of the whole window; as a clear it is drawn without the
// rasteriser's shader for it, which a software GL compiles at its first use. Only the whole
// window: a GL clears a part of it (a scissored clear) by drawing a quad with a shader of its own,
// one more to compile beside the fills' own.
bool opengl3_display_impl::clear_fill(const rect<float>& area, std::uint32_t color,
                                      const render_state& state) {
    const std::optional<std::uint32_t> opaque = opaque_color_of(color, state);
    if (!batcher_.empty() || !opaque)
        return false;
    // Whole pixels only: a quad with whole-pixel edges covers exactly the pixels of its box.
    // Not-a-number edges and areas outside 16.16 fail here and take the base's way.
    const auto whole = [](float v) { return std::abs(v) < 32768.0f && std::trunc(v) == v; };
    if (!whole(area.x0) || !whole(area.y0) || !whole(area.x1) || !whole(area.y1) ||
        !(area.x0 < area.x1) || !(area.y0 < area.y1))
        return false;
    const point size = settings_.window_size;
    const rect<int> box{
        std::max(static_cast<int>(area.x0), 0), std::max(static_cast<int>(area.y0), 0),
        std::min(static_cast<int>(area.x1), size.x), std::min(static_cast<int>(area.y1), size.y)};
    if (box.x0 >= box.x1 || box.y0 >= box.y1)
        return true;
    if (box != rect<int>{0, 0, size.x, size.y})
        return false;
    const std::uint32_t c = *opaque;
    bind_window_target();
    cache_.scissor(std::nullopt, 0);
    glClearColor(static_cast<float>((c >> 16) & 0xff) / 255.0f,
                 static_cast<float>((c >> 8) & 0xff) / 255.0f,
                 static_cast<float>(c & 0xff) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // clear() and the margins expect the initial clear colour, black with no opacity.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    window_black_ = c == 0;
    return true;
}

void opengl3_display_impl::draw_quad(const fixed_quad& vertices, native_bitmap* source,
                                     const render_state& state) {
    queue(vertices.data(), 6, quad_indices, source, state, std::nullopt);
}

void opengl3_display_impl::draw_quad_clipped(const fixed_quad& vertices, native_bitmap* source,
                                             const render_state& state, const rect<int>& clip) {
    draw_mesh(vertices.size(), vertices.data(), 6, quad_indices, source, state, clip);
}

void opengl3_display_impl::draw_mesh(std::size_t vertex_count, const fixed_vertex* vertices,
                                     std::size_t index_count, const std::uint16_t* indices,
                                     native_bitmap* source, const render_state& state,
                                     const rect<int>& clip) {
    const std::uint16_t* end = indices + index_count;
    const std::uint16_t* bad =
        std::find_if(indices, end, [&](std::uint16_t i) { return i >= vertex_count; });
    if (bad != end) {
        if (!bad_mesh_logged_)
            log_message(4, "Mesh index %s past its %s vertices: mesh not drawn.", *bad,
                        vertex_count);
        bad_mesh_logged_ = true;
        return;
    }
    queue(vertices, index_count, indices, source, state, clip);
}

void opengl3_display_impl::flush() {
    if (batcher_.empty())
        return;
    const std::size_t slot = ring_index_;
    ring_index_ = (ring_index_ + 1) % ring_size;
    try {
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[slot]);
        const std::vector<gl_vertex>& vertices = batcher_.vertices();
        const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(gl_vertex));
        // A buffer only grows: re-specifying it each time would cost a fresh allocation.
        if (buffer_vertices_[slot] < vertices.size()) {
            glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
            log_opengl_errors_and_throw("glBufferData (vertices):");
            buffer_vertices_[slot] = vertices.size();
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
            log_opengl_errors_and_throw("glBufferSubData (vertices):");
        }
        constexpr GLsizei stride = sizeof(gl_vertex);
        for (GLuint attribute = 0; attribute < vertex_attributes; ++attribute)
            glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(gl_vertex, x)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(gl_vertex, s)));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(gl_vertex, color)));
        for (const batch& b : batcher_.batches()) {
            cache_.scissor(b.clip, settings_.window_size.y);
            draw_batch(b);
        }
        // Asked once for the whole queue: each question waits for the driver.
        log_opengl_errors_and_throw("glDrawArrays:");
    } catch (...) {
        end_flush();
        throw;
    }
    end_flush();
}

void opengl3_display_impl::end_flush() {
    batcher_.clear();
    cache_.scissor(std::nullopt, 0);
    for (GLuint attribute = 0; attribute < vertex_attributes; ++attribute)
        glDisableVertexAttribArray(attribute);
}

void opengl3_display_impl::draw_batch(const batch& b) {
    unsigned texture = 0;
    if (b.data) {
        // The data keeps its texture while a batch refers to it; one of another driver (or
        // none) cannot be drawn here.
        const native_bitmap* native = b.data->native();
        if (!native || native->owner() != this)
            return;
        texture = static_cast<const opengl3_bitmap*>(native)->texture;
    }
    shader_program* program = program_for(variant_of(texture != 0, b.shade));
    if (!program)
        return;
    program->apply_state(cache_, b.shade, b.transforms, texture, light_texture_,
                         static_cast<float>(light_size_.x), static_cast<float>(light_size_.y));
    if (is_light_mode(b.mode)) {
        if (!bind_light_target())
            return;
    } else {
        bind_window_target();
    }
    cache_.enable_blending(b.blended);
    if (b.blended) {
        const blend_setting blend = blend_of(b.mode);
        cache_.blend(blend.source, blend.destination, blend.equation);
    }
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first_vertex),
                 static_cast<GLsizei>(b.vertex_count));
    ++draw_calls_;
}

void opengl3_display_impl::present() {
    flush();
    bind_window_target();
    sdl::gl_swap_window(window_.get());
    // Without margins the new back buffer holds whatever the swap left there.
    window_black_ = margins_;
    if (margins_)
        glClear(GL_COLOR_BUFFER_BIT);
}

void opengl3_display_impl::clear(unsigned flags) {
    flush();
    GLbitfield window_bits = 0;
    if (flags & clear_color)
        window_bits |= GL_COLOR_BUFFER_BIT;
    if (flags & clear_stencil)
        window_bits |= GL_STENCIL_BUFFER_BIT;
    if (window_bits) {
        bind_window_target();
        glClear(window_bits);
    }
    if (flags & clear_color)
        window_black_ = true;
    if ((flags & clear_light) && bind_light_target())
        glClear(GL_COLOR_BUFFER_BIT);
}

bitmap opengl3_display_impl::read_pixels() {
    flush();
    bind_window_target();
    const point size = settings_.window_size;
    const std::int32_t width = std::max(size.x, 0), height = std::max(size.y, 0);
    multi_array<unsigned int, 2> image(width, height);
    log_opengl_errors_and_throw("unknown operation before glReadPixels");
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.elements.data());
    log_opengl_errors_and_throw("glReadPixels");
    for (unsigned int& p : image.elements) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&p);
        p = std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2];
    }
    // GL's rows start at the bottom.
    for (std::int32_t y = 0; y < height / 2; ++y)
        std::swap_ranges(image.elements.begin() + std::ptrdiff_t(y) * width,
                         image.elements.begin() + std::ptrdiff_t(y + 1) * width,
                         image.elements.begin() + std::ptrdiff_t(height - 1 - y) * width);
    return bitmap(image);
}

std::uint64_t opengl3_display_impl::uniform_calls() const {
    std::uint64_t calls = 0;
    for (const auto& program : programs_)
        if (program)
            calls += program->uniform_calls();
    return calls;
}

std::unique_ptr<display_impl> create_opengl3_display(const display_settings& settings) {
    return std::make_unique<opengl3_display_impl>(settings);
}

}  // namespace tarvine::glimmora::opengl3_driver

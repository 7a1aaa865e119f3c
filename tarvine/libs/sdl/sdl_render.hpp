#pragma once

// SDL's 2-D renderer and its textures in the forms of the current SDL interface (boolean
// results, float rectangles for texture draws, the renderer's current output size), implemented
// on SDL2. Renderers are counted while they live (sdl_testing.hpp). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace tarvine::sdl {

// SDL_Rect and SDL_FRect: a corner and a size.
struct rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const rect&) const = default;
};
struct frect {
    float x = 0, y = 0, w = 0, h = 0;
};

// The kinds the engine uses.
enum class texture_access { streaming };
enum class blend_mode { none };

// What draws a renderer's output: the backend SDL chooses, or the processor alone (SDL's software
// renderer on the window's own surface, shown without any GPU backend behind it, so that showing
// pixels made on the processor compiles no shader).
enum class render_backend { chosen_by_sdl, processor };

// Null when SDL cannot make one. The processor's renderer falls back to SDL's choice where the
// window has no surface of its own; either way the creation counts once (sdl_testing.hpp).
SDL_Renderer* create_renderer(SDL_Window* window,
                              render_backend backend = render_backend::chosen_by_sdl);
// Also destroys the renderer's textures. Null is ignored.
void destroy_renderer(SDL_Renderer* renderer);

bool get_current_render_output_size(SDL_Renderer* renderer, int* width, int* height);

// Null when SDL cannot make it. `format` is an SDL pixel format (pixel_format_argb8888).
SDL_Texture* create_texture(SDL_Renderer* renderer, std::uint32_t format, texture_access access,
                            int width, int height);
void destroy_texture(SDL_Texture* texture);
bool set_texture_blend_mode(SDL_Texture* texture, blend_mode mode);
// Pixels of the area (null: the whole texture), rows `pitch` bytes apart.
bool update_texture(SDL_Texture* texture, const rect* area, const void* pixels, int pitch);
// The pixels of a streaming texture to write, rows `pitch` bytes apart, until it is unlocked;
// false (nothing locked) when SDL cannot.
bool lock_texture(SDL_Texture* texture, void** pixels, int* pitch);
// What was written goes to the texture.
void unlock_texture(SDL_Texture* texture);

bool render_clear(SDL_Renderer* renderer);
// Null rectangles stand for the whole texture and the whole output.
bool render_texture(SDL_Renderer* renderer, SDL_Texture* texture, const frect* source,
                    const frect* destination);
void render_present(SDL_Renderer* renderer);

// What the renderer of the window shows, row after row as 0x00RRGGBB words (a screen shows no
// transparency); empty when the window has no renderer or SDL cannot read it back. For tests
// and screenshots: slow.
std::vector<std::uint32_t> read_render_output(SDL_Window* window);
// The backend of the window's renderer as SDL names it ("software", "opengl"); empty when the
// window has none. For tests.
std::string render_backend_name(SDL_Window* window);

struct renderer_deleter {
    void operator()(SDL_Renderer* renderer) const { destroy_renderer(renderer); }
};
using unique_renderer = std::unique_ptr<SDL_Renderer, renderer_deleter>;

struct texture_deleter {
    void operator()(SDL_Texture* texture) const { destroy_texture(texture); }
};
using unique_texture = std::unique_ptr<SDL_Texture, texture_deleter>;

}  // namespace tarvine::sdl

// A vertical retrace for an X server that has none, for the tests that play the game in real time.
//
// Xvfb shows its picture to nobody, and Mesa's software GLX there offers no swap control: a window
// that asks for one swap per retrace (SDL_GL_SetSwapInterval(1), as the OpenGL 3 display does)
// presents as fast as it can draw. The game's loop never
// sleeps while its window is active; on a monitor the retrace paces it, under Xvfb it drew
// hundreds of frames a second that no one saw, a whole processor core for the length of a route
// whose length is game time.
//
// SDL loads this library as its OpenGL library (SDL_OPENGL_LIBRARY) and finds every GLX entry
// point through its glXGetProcAddressARB. Everything is the system libGL's, which this library
// links, except three: the extension list names GLX_MESA_swap_control, whose calls keep the
// interval here, and a swap with an interval of n waits for the n-th retrace after the last swap's
// (or the first one after now, when drawing took longer), on a 60 Hz grid.
#include <GL/glx.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr long long nanoseconds_per_second = 1'000'000'000;
constexpr long long retrace_period = nanoseconds_per_second / 60;

using get_proc_address_fn = __GLXextFuncPtr (*)(const GLubyte*);
using swap_buffers_fn = void (*)(Display*, GLXDrawable);
using query_extensions_fn = const char* (*)(Display*, int);

// The program's one window swaps on its main thread, as the game's does.
int swap_interval = 0;
long long first_retrace_at = -1;
long long last_retrace = -1;  // the grid index of the last swap's retrace

template <class Function>
Function system_gl(const char* name) {
    // libGL is this library's dependency: the next definition after ours is the system's.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

long long monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * nanoseconds_per_second + now.tv_nsec;
}

void wait_for_retrace() {
    if (swap_interval <= 0)
        return;
    const long long now = monotonic_now();
    if (first_retrace_at < 0)
        first_retrace_at = now;
    long long next = (now - first_retrace_at) / retrace_period + 1;
    if (last_retrace >= 0 && next < last_retrace + swap_interval)
        next = last_retrace + swap_interval;
    const long long at = first_retrace_at + next * retrace_period;
    const timespec until{static_cast<time_t>(at / nanoseconds_per_second),
                         static_cast<long>(at % nanoseconds_per_second)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    last_retrace = next;
}

void swap_buffers(Display* display, GLXDrawable drawable) {
    static const auto system_swap = system_gl<swap_buffers_fn>("glXSwapBuffers");
    wait_for_retrace();
    system_swap(display, drawable);
}

const char* query_extensions(Display* display, int screen) {
    static const auto system_query = system_gl<query_extensions_fn>("glXQueryExtensionsString");
    static std::string extensions;
    const char* own = system_query(display, screen);
    extensions = own ? own : "";
    extensions += " GLX_MESA_swap_control ";
    return extensions.c_str();
}

int set_swap_interval(unsigned interval) {
    swap_interval = static_cast<int>(interval);
    return 0;
}

int get_swap_interval() {
    return swap_interval;
}

__GLXextFuncPtr our_entry_point(const char* name) {
    if (std::strcmp(name, "glXSwapBuffers") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(swap_buffers);
    if (std::strcmp(name, "glXQueryExtensionsString") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(query_extensions);
    if (std::strcmp(name, "glXSwapIntervalMESA") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(set_swap_interval);
    if (std::strcmp(name, "glXGetSwapIntervalMESA") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(get_swap_interval);
    return nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) __GLXextFuncPtr glXGetProcAddressARB(
    const GLubyte* name) {
    static const auto system_get = system_gl<get_proc_address_fn>("glXGetProcAddressARB");
    if (const auto ours = our_entry_point(reinterpret_cast<const char*>(name)))
        return ours;
    return system_get(name);
}

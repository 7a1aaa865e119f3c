// The one place where the display drivers register, so that their order does not hang on the
// order in which the language runs the static initialisers of different files. The registry
// lists the driver registered last first: the OpenGL 3 driver registers before the software
// one, so that the names read "software", "opengl3".

#include "tarvine/glimmora/display_driver.hpp"
#include "tarvine/glimmora/opengl3/opengl3_display.hpp"
#include "tarvine/glimmora/software/sw_display.hpp"

namespace tarvine::glimmora {

namespace {

display_driver opengl3_record;
display_driver software_record;

const struct registration {
    registration() {
        register_display_driver(opengl3_record, &opengl3_driver::create_opengl3_display, "opengl3");
        register_display_driver(software_record, &software_driver::create_sw_display, "software");
    }
} registered;

}  // namespace

}  // namespace tarvine::glimmora

#pragma once

// A display driver's record of one bitmap data: a texture for the OpenGL driver, a reference to
// the pixels for the software driver. The data owns it and destroys it whenever its pixels
// change or the driver goes away.

#include "tarvine/glimmora/primitives.hpp"

namespace tarvine::glimmora {

class bitmap_data;
class display_impl;
struct render_state;

class native_bitmap {
public:
    native_bitmap(const native_bitmap&) = delete;
    native_bitmap& operator=(const native_bitmap&) = delete;
    virtual ~native_bitmap();

    // The source rectangle of the data onto the destination rectangle in window pixels: the
    // owner's draw_quad with the corners make_quad gives (nothing where they do not fit 16.16).
    virtual void draw(const rect<float>& destination, const rect<float>& source,
                      const render_state& state);

    // The data it stands for (not counted: the data owns this record) and the driver that made
    // it; both null for a record made by no driver.
    bitmap_data* data() const { return data_; }
    display_impl* owner() const { return owner_; }

protected:
    native_bitmap() = default;
    native_bitmap(bitmap_data& data, display_impl& owner) : data_(&data), owner_(&owner) {}

private:
    bitmap_data* data_ = nullptr;
    display_impl* owner_ = nullptr;
};

}  // namespace tarvine::glimmora

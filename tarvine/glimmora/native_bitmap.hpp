#pragma once

// A display driver's record of one bitmap data: a texture for the OpenGL driver, a reference to
// the pixels for the software driver. The data owns it and destroys it whenever its pixels
// change or the driver goes away.

namespace tarvine::glimmora {

class native_bitmap {
public:
    native_bitmap(const native_bitmap&) = delete;
    native_bitmap& operator=(const native_bitmap&) = delete;
    virtual ~native_bitmap();

protected:
    native_bitmap() = default;
};

}  // namespace tarvine::glimmora

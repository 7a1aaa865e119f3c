#pragma once

namespace tarvine::corvel {

// What the per-tick input poll hands key presses and typed text to: the screen being run.
class key_receiver {
public:
    virtual ~key_receiver() = default;
    // A key press comes with character 0 and its key code, each typed character with its code
    // point and key code 0.
    virtual void on_key(int character, int key_code) = 0;
};

}  // namespace tarvine::corvel

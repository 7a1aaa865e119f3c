#pragma once

// The dialog that asks for the name of a new game, and of an imported one being renamed: a text
// field of up to 32 characters under "Please name your game:". Confirming the name of a game
// that exists asks whether to replace it; an empty name stands for the first free default name.

#include <string>

#include "game/ui/text_field.hpp"
#include "game/ui/window.hpp"

namespace tarvine::corvel {

class GetSaveNameInteraction final : public WindowInteraction {
public:
    // Edits `name`, which holds the field's text after every step.
    explicit GetSaveNameInteraction(std::string& name);

    void draw(int x, int y) const override;
    // Above 0 once a name is confirmed (and, for a taken name, its replacement agreed), below 0
    // once cancelled.
    int update() override;
    void on_key(int character, int key_code) override;

private:
    text_input_field field_;
    int result_ = 0;
    std::string& name_;
    font_ptr font_;
};

// "saved game N" for the first N from 1 to 999 whose file does not exist; empty when all do.
std::string free_default_game_name();

// Whether a name was given: false when cancelled, or when the name was left empty and no
// default name is free.
bool ask_save_name(std::string& name);

}  // namespace tarvine::corvel

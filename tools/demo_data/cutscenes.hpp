#pragma once

// The cutscenes: the intro on black and over the demo street, and the first chapter's two,
// which the title's "View" menu offers once the first chapter is reached. They use the
// heroine's walking and standing pictures, the music pieces and the menu's click.

#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace cutscene_detail {

inline const char* const intro =
    R"(# The intro: a story box on black, then the heroine walks into the street.
play_music main
set_text [Harrow Street, at the end of the rains]
advance 50
clear_text
story_box d8d0a0 [The lamps of Harrow Street have gone out one by one.
Tonight the last of them flickers.] quest_ondrel_stand 4
level demo/street 0 0
create heroine 40 352 quest_ondrel_walk 0 2 0
set_hot_spot heroine 32 0
set_scroll 1 0
advance 60
set_velocity heroine 0 0
set_appearance heroine quest_ondrel_stand 1
# The view stands still while she speaks, so that she and her bubble stay in the picture.
set_scroll 0 0
speak heroine ffffff [Someone has to find out why.]
wait_speech
play_sound menu
advance 25
)";

inline const char* const chapter1a = R"(# The first chapter begins in the cellar.
play_music tunnels
level demo/cellar
create heroine 96 320 quest_ondrel_stand 1
speak * c0c0ff [Chapter I: Below the Street]
wait_speech
)";

inline const char* const chapter1b = R"(no_level
play_music rain
set_text [The rain begins again.]
advance 100
)";

}  // namespace cutscene_detail

inline void write_cutscenes(const fs::path& data) {
    write_file(data / "cutscenes" / "intro.txt", cutscene_detail::intro);
    write_file(data / "cutscenes" / "chapter1a.txt", cutscene_detail::chapter1a);
    write_file(data / "cutscenes" / "chapter1b.txt", cutscene_detail::chapter1b);
}

}  // namespace tarvine::corvel::demo_data

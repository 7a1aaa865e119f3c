#pragma once

// Interactive songs: a directory holding "isong.txt", a small program that plays the directory's
// Opus clips, waits, jumps and raises events, steered at play time by variables and a variant.
// Loading flattens the program (sections and repetitions copied in place) into one list, so the
// player knows no nesting; the song never changes afterwards and many sources may play it.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarvine/audio/clip.hpp"
#include "tarvine/core/qstring.hpp"

namespace tarvine {
class token_scanner;
namespace fs {
class path;
}
}  // namespace tarvine

namespace tarvine::audio {

struct isong_condition {
    enum kind_type : std::int32_t { constant = 0, variable = 1, variant = 2 };

    std::int32_t kind = constant;
    std::int32_t value = 0;  // of a constant
    qstring name;            // the variable or the variant

    // The condition after "if": a variable name, or "variant" ":" and a variant name.
    static isong_condition parse(token_scanner& scanner);
};

struct isong_instruction {
    enum kind_type : std::int32_t { jump = 0, play = 1, wait = 2, event = 3 };

    std::int32_t kind = jump;
    std::int64_t count = 0;  // frames of a wait, never negative
    qstring name;            // the marker, the clip name (a format over the variant), the event
    isong_condition condition;
};

using isong_program = std::vector<isong_instruction>;

// What one song may hold, so that nested repeats and sections copying sections fail while
// loading instead of exhausting memory: every instruction held at once (main list, section
// bodies and blocks being read) and the depth of nested blocks.
inline constexpr std::uint64_t max_isong_instructions = 1000000;
inline constexpr int max_isong_block_depth = 64;

class isong : public clip {
public:
    // Loads the song of the directory: its clips (every listed name ending in ".opus") and its
    // program. Raises tarvine::parse_error naming "isong.txt" with line and column for a bad
    // program, and the errors of reading the directory's files.
    explicit isong(const fs::path& directory);
    ~isong() override;

    std::unique_ptr<source> make_source() const override;

    const std::string& directory_name() const { return directory_name_; }
    const isong_program& instructions() const { return instructions_; }
    const std::vector<qstring>& variants() const { return variants_; }
    const std::unordered_map<qstring, std::int32_t>& markers() const { return markers_; }
    const std::unordered_map<qstring, isong_program>& sections() const { return sections_; }
    // A name may stand for no clip (an alias of a name no file provides).
    const std::unordered_map<qstring, clip_ptr>& clips() const { return clips_; }

private:
    friend class isong_parser;

    std::string directory_name_;
    isong_program instructions_;
    std::vector<qstring> variants_;
    std::unordered_map<qstring, std::int32_t> markers_;
    std::unordered_map<qstring, isong_program> sections_;
    std::unordered_map<qstring, clip_ptr> clips_;
};

clip_ptr load_isong(const fs::path& directory);

}  // namespace tarvine::audio

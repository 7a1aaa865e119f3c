#pragma once

// The text of a cutscene read line by line: the first word of a line is its command, and the
// command reads its arguments from the rest of the line one after another. Numbers are decimal
// until a colour switches the line to hexadecimal; a bracketed text may run over many lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvine::corvel {

class cutscene_script {
public:
    explicit cutscene_script(std::string text);

    // Takes the next line, reading decimal again; false at the end of the text.
    bool next_line();
    // Back to the first line, with no line taken.
    void rewind();
    bool at_end() const noexcept { return next_ >= text_.size(); }

    // The next whitespace-separated word of the line; empty at its end.
    std::optional<std::string> word();
    // The next number of the line, in the line's base; empty when none can be read there (the
    // characters looked at stay read) or it does not fit 32 bits.
    std::optional<std::int32_t> number();
    void read_hexadecimal() noexcept { hexadecimal_ = true; }

    // "[text]": a newline where the text runs on to the next line; \n or \\ give a newline,
    // \] a bracket, a backslash at the end of a line joins the next line. Malformed parts are
    // logged at level 4 and read over; reading goes on after the bracket.
    std::string bracketed_text();

private:
    void skip_space();

    std::string text_;
    std::size_t next_ = 0;  // where the next line starts
    std::string line_;
    std::size_t at_ = 0;  // in line_
    bool hexadecimal_ = false;
};

}  // namespace tarvine::corvel

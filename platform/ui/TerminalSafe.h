#pragma once
// Texts as a terminal shows them rather than acts on them: a control character in a message
// (an escape sequence that clears or colours the screen, a line break that splits the message)
// is written as an escape, as the table output writes it.
#include <cstddef>
#include <string>
#include <string_view>

class TerminalSafe {
public:
    // A value shown inside a text (a cell of the table, a value the user gave echoed in a
    // message): \n, \r and \t, \xNN for the other C0 controls, DEL and a byte that is no
    // UTF-8, \u0080 to \u009f for the C1 controls, and a backslash doubled, so that no escape
    // can be taken for the value's own text.
    static std::string Value(std::string text);
    // A whole message: its line breaks ("\n", "\r\n") and tabs stay, every other control
    // character and byte that is no UTF-8 is escaped as Value escapes it; a backslash stays.
    static std::string Message(std::string text);
    // The length of the well-formed UTF-8 sequence of more than one byte at `i` of `text` (no
    // overlong form, no surrogate, nothing past U+10FFFF), 0 when the byte there begins none.
    static size_t Utf8SequenceLength(std::string_view text, size_t i);
};

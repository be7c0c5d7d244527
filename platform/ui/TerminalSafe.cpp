#include "platform/ui/TerminalSafe.h"

#include <string_view>

namespace {

// `whole`: a message, whose line breaks, tabs and backslashes stay.
std::string TerminalEscaped(std::string text, bool whole) {
    static const char hex[] = "0123456789abcdef";
    const auto kept = [whole](std::string_view t, size_t i) {
        const auto byte = static_cast<unsigned char>(t[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            return whole || byte != '\\';
        }
        return whole && (byte == '\n' || byte == '\t' ||
                         (byte == '\r' && i + 1 < t.size() && t[i + 1] == '\n'));
    };
    size_t i = 0;
    // Most texts need nothing: printable ASCII and well-formed UTF-8 without C1 controls.
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (!kept(text, i)) {
                break;
            }
            ++i;
            continue;
        }
        const size_t length = TerminalSafe::Utf8SequenceLength(text, i);
        if (length == 0 || (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
            break;
        }
        i += length;
    }
    if (i == text.size()) {
        return text;
    }
    std::string out = text.substr(0, i);
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 && kept(text, i)) {
            out += text[i++];
            continue;
        }
        if (byte == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        const size_t length = byte >= 0x80 ? TerminalSafe::Utf8SequenceLength(text, i) : 0;
        if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            const auto code = static_cast<unsigned char>(text[i + 1]);
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 0xF];
        } else if (length > 0) {
            out.append(text, i, length);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
        i += length > 0 ? length : 1;
    }
    return out;
}

} // namespace

std::string TerminalSafe::Value(std::string text) {
    return TerminalEscaped(std::move(text), false);
}

std::string TerminalSafe::Message(std::string text) {
    return TerminalEscaped(std::move(text), true);
}

size_t TerminalSafe::Utf8SequenceLength(std::string_view text, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const auto follows = [&](size_t k, unsigned char low, unsigned char high) {
        return i + k < text.size() && at(k) >= low && at(k) <= high;
    };
    const unsigned char lead = at(0);
    if (lead >= 0xC2 && lead <= 0xDF) {
        return follows(1, 0x80, 0xBF) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

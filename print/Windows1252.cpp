/*
 * Turns UTF-8 into Windows-1252 by copying runs of printable ASCII directly and passing the other
 * characters, one at a time, through a per-thread iconv converter. Decoding and the control check
 * come first, so the converter gets only characters that passed both.
 */
#include "print/Windows1252.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/Utf8.h"

namespace print {
namespace {

// One iconv conversion from UTF-8 to Windows-1252; iconv handles are not shared between
// threads, so each thread keeps its own.
class Converter {
public:
    Converter() : cd_(iconv_open("WINDOWS-1252", "UTF-8")) {
        // iconv_open signals failure with -1, not null. Throwing here also means the destructor
        // never runs on the bad handle.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(
                std::string("iconv: sem conversão de UTF-8 para WINDOWS-1252: ") +
                std::strerror(errno));
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The Windows-1252 byte of one well-formed UTF-8 character, or '?' when it has none.
    char Convert(std::string_view character) {
        char in[4];
        std::memcpy(in, character.data(), character.size());
        char out[4];
        char* inPtr = in;
        std::size_t inLeft = character.size();
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        const std::size_t irreversible = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
        // Success is nothing substituted, all input used and one byte written, so outLeft drops
        // from 4 to 3.
        if (irreversible != 0 || inLeft != 0 || outLeft != sizeof out - 1) {
            // Null buffers reset the conversion state, so a failed character cannot affect the
            // next one.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            return '?';
        }
        return out[0];
    }

private:
    iconv_t cd_;
};

Converter& converter() {
    thread_local Converter instance;
    return instance;
}

bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

void appendWindows1252(std::string& out, std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Printable ASCII is the same in both; copy it in runs.
        std::size_t run = i;
        while (run < utf8.size()) {
            const auto b = static_cast<unsigned char>(utf8[run]);
            if (b < 0x20 || b >= 0x7F) {
                break;
            }
            ++run;
        }
        out.append(utf8.data() + i, run - i);
        i = run;
        if (i == utf8.size()) {
            break;
        }

        char32_t cp = 0;
        const std::size_t length = base::decodeUtf8(utf8.substr(i), cp);
        if (length == 0) {
            out += '?';
            // Steps over one byte only, so a valid character right after a bad byte is still
            // decoded.
            ++i;
        } else if (isControl(cp)) {
            out += '?';
            i += length;
        } else {
            out += converter().Convert(utf8.substr(i, length));
            i += length;
        }
    }
}

std::string toWindows1252(std::string_view utf8) {
    std::string out;
    // Enough for the whole result, since each output byte uses up at least one input byte.
    out.reserve(utf8.size());
    appendWindows1252(out, utf8);
    return out;
}

}  // namespace print

// The charset of an address list and its conversion to UTF-8: lists come from spreadsheets in
// Windows code pages, UTF-8 with or without a byte order mark, and UTF-16 ("Unicode Text").
#pragma once

#include <iconv.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/error.h"

namespace lists {

// Why the charset is the one it is; only Detected is a guess worth telling the user about.
enum class CharsetSource { Named, ByteOrderMark, Utf8, Configured, Detected };

struct Charset {
    std::string name;  // as iconv knows it: "UTF-8", "UTF-16LE", "WINDOWS-1252", ...
    CharsetSource source = CharsetSource::Utf8;
    std::size_t bomLength = 0;  // bytes of byte order mark before the text

    bool Guessed() const { return source == CharsetSource::Detected; }
};

// What the user said: --encoding on the command line, the encoding of the settings' lists.
struct CharsetChoice {
    std::optional<std::string> named;
    std::optional<std::string> configured;
};

// Collects what the choice needs from the list's first bytes or the whole file, fed in chunks:
// the byte order mark, whether the bytes are UTF-8, and a sample for the detector.
class CharsetDetector {
public:
    void Feed(std::string_view bytes);

    // True when further bytes cannot change the answer, so the caller may stop feeding.
    bool Settled() const;

    // The named charset if any; else the byte order mark's; else UTF-8 when all bytes fed are
    // UTF-8 (a sequence cut at the end of the bytes fed counts as UTF-8); else the configured
    // one; else the detector's guess. The error says what is wrong with a name, or that the
    // detector could not tell.
    platform::Result<Charset> Choose(const CharsetChoice& choice) const;

private:
    void FeedSample(std::string_view bytes, std::uint64_t offset);

    std::string start_;  // the first bytes, for the byte order mark
    std::uint64_t fed_ = 0;
    bool utf8_ = true;
    std::string utf8Tail_;  // a UTF-8 sequence cut at the end of the last chunk
    std::string sample_;    // from shortly before the first byte that is not ASCII text
    std::uint64_t sampleOffset_ = 0;
};

// The choice for bytes at hand (the list's first bytes or all of it).
platform::Result<Charset> ChooseCharset(std::string_view bytes, const CharsetChoice& choice);

// The notice for a guessed charset: `list.csv read as WINDOWS-1252 (say --encoding to choose)`.
std::string CharsetNotice(std::string_view listName, const Charset& charset);

// Turns the list's bytes, fed from the start of the file in chunks of any size, into UTF-8.
// The byte order mark is dropped; a character cut between two chunks is joined.
class Utf8Converter {
public:
    // The converter, or why iconv cannot read the charset.
    static platform::Result<Utf8Converter> Open(const Charset& charset);

    Utf8Converter(Utf8Converter&& other) noexcept;
    Utf8Converter& operator=(Utf8Converter&& other) noexcept;
    Utf8Converter(const Utf8Converter&) = delete;
    Utf8Converter& operator=(const Utf8Converter&) = delete;
    ~Utf8Converter();

    // Appends the UTF-8 of the chunk to out, up to an incomplete character at its end. A byte
    // that is not valid in the charset is refused with its offset from the start of the file
    // ("byte 0xFC at offset 5 is not UTF-8").
    platform::Result<void> Convert(std::string_view chunk, std::string& out);
    // At the end of the file: a character left incomplete is an error.
    platform::Result<void> Finish(std::string& out);

private:
    Utf8Converter(std::string name, std::size_t skip, iconv_t handle);
    platform::Result<void> Run(std::string_view bytes, std::string& out, std::size_t& used);
    platform::Result<void> Validate(std::string_view bytes, std::string& out, std::size_t& used);
    platform::Error BadByte(unsigned char byte, std::uint64_t offset) const;
    void Close();
    // A charset of one byte a character (Windows-1252, ISO-8859-1) is decoded by a table
    // that iconv fills once: each byte's UTF-8, none for a byte the charset lacks.
    void TableSingleBytes();
    platform::Result<void> Decode(std::string_view bytes, std::string& out, std::size_t& used);
    struct Utf8Of {
        char bytes[4] = {};
        unsigned char length = 0;  // 0: not a character of the charset
    };

    std::string name_;
    std::size_t skip_ = 0;      // bytes of byte order mark still to drop
    iconv_t handle_;            // none for UTF-8, which is only checked
    std::uint64_t offset_ = 0;  // file offset of the first byte not yet converted
    std::string pending_;       // an incomplete character from the end of the last chunk
    std::unique_ptr<const std::array<Utf8Of, 256>> singleBytes_;
};

}  // namespace lists

#include "lists/charset.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include <uchardet.h>

#include "platform/text/ascii.h"
#include "platform/text/shellquote.h"
#include "platform/text/utf8.h"

namespace lists {
namespace {

constexpr platform::Plain kInQuotes = platform::Plain::InQuotes;

// A charset's name as a message shows it: the user may have typed it.
std::string Shown(const std::string& name, platform::Plain plain = platform::Plain::Bare) {
    return platform::Quoted(name, plain);
}

using platform::Utf8Prefix;

// The value iconv_open returns on failure. In a Utf8Converter it also stands for having no iconv
// handle, which is the case for UTF-8 and after a move.
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

constexpr std::size_t kStartLimit = 4096;         // bytes looked at for UTF-16 without a mark
constexpr std::size_t kSampleLimit = 256 * 1024;  // bytes given to the detector
constexpr std::size_t kSampleContext = 64;        // ASCII kept before the first other byte
constexpr std::size_t kJoinLimit = 16;            // longer than any character of any charset

// "utf-8", "UTF8" and "utf_8" are one name to iconv.
std::string Canonical(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_') out += platform::AsciiUpper(c);
    return out;
}

bool IsUtf8Name(std::string_view name) { return Canonical(name) == "UTF8"; }

bool IconvReads(const std::string& name) {
    iconv_t handle = iconv_open("UTF-8", name.c_str());
    if (handle == kNone) return false;
    iconv_close(handle);
    return true;
}

struct Mark {
    const char* charset;
    std::string_view bytes;
};
// UTF-32LE's mark starts with UTF-16LE's, so it is looked for first.
constexpr Mark kMarks[] = {
    {"UTF-8", "\xEF\xBB\xBF"},
    {"UTF-32LE", std::string_view("\xFF\xFE\0\0", 4)},
    {"UTF-32BE", std::string_view("\0\0\xFE\xFF", 4)},
    {"UTF-16LE", "\xFF\xFE"},
    {"UTF-16BE", "\xFE\xFF"},
};

const Mark* MarkOf(std::string_view start) {
    for (const Mark& mark : kMarks)
        if (start.substr(0, mark.bytes.size()) == mark.bytes) return &mark;
    return nullptr;
}

// UTF-16 without a byte order mark: many NULs, nearly all in the high byte of each unit.
const char* Utf16ByNuls(std::string_view start) {
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (start[i] == '\0') ++(i % 2 ? odd : even);
    std::size_t nuls = even + odd;
    // At least 4 NULs, making up a quarter of the bytes, are needed, and then nine tenths of them
    // on one side. "Name" in UTF-16LE is 8 bytes with 4 NULs, all at odd places: 16 >= 8 and 40 >=
    // 36.
    if (nuls < 4 || nuls * 4 < start.size()) return nullptr;
    if (odd * 10 >= nuls * 9) return "UTF-16LE";
    if (even * 10 >= nuls * 9) return "UTF-16BE";
    return nullptr;
}

// The bytes as UTF-8, or nothing when the charset does not read them; a character cut at the
// end is left out.
std::optional<std::string> Decode(const std::string& charset, std::string_view bytes) {
    auto opened = Utf8Converter::Open({charset, CharsetSource::Named, 0});
    if (!opened) return std::nullopt;
    std::string out;
    if (!opened.Value().Convert(bytes, out)) return std::nullopt;
    return out;
}

// Spreadsheets on Windows write Windows-1252; the detector often names a Latin charset that
// reads a short sample the same, or ISO-8859-1, whose 0x80-0x9F are controls no list holds.
std::string PreferWindows1252(const std::string& detected, std::string_view sample) {
    const std::string kWindows = "WINDOWS-1252";
    if (Canonical(detected) == Canonical(kWindows)) return kWindows;
    auto windows = Decode(kWindows, sample);
    if (!windows) return detected;
    if (Canonical(detected) == "ISO88591") return kWindows;
    // Equal text means the sample gives no reason to prefer the detected name; when that charset
    // cannot decode the sample, its name is still kept.
    auto other = Decode(detected, sample);
    return other && *other == *windows ? kWindows : detected;
}

struct DetectorDeleter {
    void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};

}  // namespace

void CharsetDetector::Feed(std::string_view bytes) {
    std::uint64_t offset = fed_;
    fed_ += bytes.size();
    // Kept from the very first byte, so that even and odd positions still tell the two UTF-16 byte
    // orders apart.
    if (start_.size() < kStartLimit) start_.append(bytes.substr(0, kStartLimit - start_.size()));
    if (utf8_) {
        std::string joined;
        std::string_view check = bytes;
        if (!utf8Tail_.empty()) {
            // Only the cut sequence and the start of this chunk need joining.
            std::size_t take = std::min(bytes.size(), kJoinLimit);
            joined = utf8Tail_ + std::string(bytes.substr(0, take));
            bool cut;
            // With E2 82 left over and a chunk of AC 41, all 4 bytes are valid and the check goes
            // on at chunk byte 4 - 2 = 2. If the valid part ends inside the old tail, the sequence
            // is either broken or still incomplete.
            std::size_t valid = Utf8Prefix(joined, cut);
            if (valid < utf8Tail_.size() && !cut) {
                utf8_ = false;
            } else if (valid < utf8Tail_.size()) {
                utf8Tail_ = joined.substr(valid);  // the chunk was shorter than the sequence
                check = {};
            } else {
                check = bytes.substr(valid - utf8Tail_.size());
                utf8Tail_.clear();
            }
        }
        if (utf8_ && !check.empty()) {
            bool cut;
            std::size_t valid = Utf8Prefix(check, cut);
            if (cut)
                utf8Tail_ = check.substr(valid);
            else if (valid < check.size())
                utf8_ = false;
        }
    }
    FeedSample(bytes, offset);
}

void CharsetDetector::FeedSample(std::string_view bytes, std::uint64_t offset) {
    if (sample_.size() >= kSampleLimit) return;
    std::size_t from = 0;
    if (sample_.empty()) {
        auto other = std::find_if(bytes.begin(), bytes.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        // ASCII before the first other byte says little about the charset and would use up the
        // sample.
        if (other == bytes.end()) return;
        std::size_t at = static_cast<std::size_t>(other - bytes.begin());
        // With the first non-ASCII byte at 100 the sample starts at 36; at 10 it starts at 0. The
        // context comes from this chunk alone.
        from = at > kSampleContext ? at - kSampleContext : 0;
        sampleOffset_ = offset + from;
    }
    sample_.append(bytes.substr(from, kSampleLimit - sample_.size()));
}

bool CharsetDetector::Settled() const {
    // A mark is settled once no longer mark can still begin with the bytes seen.
    const auto longerMayFollow = [this](const Mark& m) {
        return m.bytes.size() > start_.size() && m.bytes.starts_with(start_);
    };
    if (MarkOf(start_) && std::none_of(std::begin(kMarks), std::end(kMarks), longerMayFollow))
        return true;
    return !utf8_ && sample_.size() >= kSampleLimit;
}

platform::Result<Charset> CharsetDetector::Choose(const CharsetChoice& choice) const {
    const Mark* mark = MarkOf(start_);
    if (choice.named) {
        const std::string& name = *choice.named;
        if (!IconvReads(name))
            return platform::Refusal("unknown charset " + Shown(name, kInQuotes) +
                                     " (iconv --list names them)");
        // A mark of the named charset is still not text; "UTF-16" reads its own mark.
        std::size_t skip =
            mark && Canonical(mark->charset) == Canonical(name) ? mark->bytes.size() : 0;
        return Charset{name, CharsetSource::Named, skip};
    }
    if (mark) return Charset{mark->charset, CharsetSource::ByteOrderMark, mark->bytes.size()};
    if (const char* utf16 = Utf16ByNuls(start_)) return Charset{utf16, CharsetSource::Detected, 0};
    if (utf8_) return Charset{"UTF-8", CharsetSource::Utf8, 0};
    if (choice.configured) {
        const std::string& name = *choice.configured;
        if (!IconvReads(name))
            return platform::Refusal("unknown charset " + Shown(name, kInQuotes) +
                                     " in lists.encoding");
        return Charset{name, CharsetSource::Configured, 0};
    }
    std::unique_ptr<struct uchardet, DetectorDeleter> detector(uchardet_new());
    if (!detector) return platform::Refusal("cannot tell the charset (say --encoding)");
    uchardet_handle_data(detector.get(), sample_.data(), sample_.size());
    uchardet_data_end(detector.get());
    const char* found = uchardet_get_charset(detector.get());
    std::string name = found ? found : "";
    if (name.empty() || Canonical(name) == "ASCII")
        return platform::Refusal("cannot tell the charset (say --encoding)");
    // The sample may begin inside a character of a multibyte charset, which only the
    // comparison with Windows-1252 decodes.
    name = PreferWindows1252(name, sample_);
    if (!IconvReads(name))
        return platform::Refusal("looks like " + Shown(name) +
                                 ", which iconv cannot read (say --encoding)");
    return Charset{name, CharsetSource::Detected, 0};
}

platform::Result<Charset> ChooseCharset(std::string_view bytes, const CharsetChoice& choice) {
    CharsetDetector detector;
    detector.Feed(bytes);
    return detector.Choose(choice);
}

std::string CharsetNotice(std::string_view listName, const Charset& charset) {
    return std::string(listName) + " read as " + Shown(charset.name) +
           " (say --encoding to choose)";
}

platform::Result<Utf8Converter> Utf8Converter::Open(const Charset& charset) {
    if (IsUtf8Name(charset.name)) return Utf8Converter(charset.name, charset.bomLength, kNone);
    iconv_t handle = iconv_open("UTF-8", charset.name.c_str());
    if (handle == kNone)
        return platform::Refusal("unknown charset " + Shown(charset.name, kInQuotes));
    Utf8Converter converter(charset.name, charset.bomLength, handle);
    converter.TableSingleBytes();
    return converter;
}

void Utf8Converter::TableSingleBytes() {
    auto table = std::make_unique<std::array<Utf8Of, 256>>();
    for (int byte = 0; byte < 256; ++byte) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // the initial state for each byte
        char in = static_cast<char>(byte);
        char* from = &in;
        std::size_t inLeft = 1;
        Utf8Of& entry = (*table)[byte];
        char* to = entry.bytes;
        std::size_t toLeft = sizeof entry.bytes;
        const std::size_t result = iconv(handle_, &from, &inLeft, &to, &toLeft);
        if (result == static_cast<std::size_t>(-1) && errno == EILSEQ) continue;
        // A byte that begins a longer character, changes a state or makes none: no table.
        if (result == static_cast<std::size_t>(-1) || inLeft != 0 || to == entry.bytes) return;
        entry.length = static_cast<unsigned char>(to - entry.bytes);
    }
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    singleBytes_ = std::move(table);
}

platform::Result<void> Utf8Converter::Decode(std::string_view bytes, std::string& out,
                                             std::size_t& used) {
    const std::array<Utf8Of, 256>& table = *singleBytes_;
    used = 0;
    while (used < bytes.size()) {
        // ASCII that stands for itself is the same in UTF-8: a run of it is copied at once.
        std::size_t ascii = used;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80 &&
               table[static_cast<unsigned char>(bytes[ascii])].bytes[0] == bytes[ascii])
            ++ascii;
        out.append(bytes.data() + used, ascii - used);
        used = ascii;
        if (used == bytes.size()) break;
        const Utf8Of& entry = table[static_cast<unsigned char>(bytes[used])];
        if (entry.length == 0)
            return BadByte(static_cast<unsigned char>(bytes[used]), offset_ + used);
        out.append(entry.bytes, entry.length);
        ++used;
    }
    return {};
}

Utf8Converter::Utf8Converter(std::string name, std::size_t skip, iconv_t handle)
    : name_(std::move(name)), skip_(skip), handle_(handle) {}

Utf8Converter::Utf8Converter(Utf8Converter&& other) noexcept
    : name_(std::move(other.name_)),
      skip_(other.skip_),
      handle_(std::exchange(other.handle_, kNone)),
      offset_(other.offset_),
      pending_(std::move(other.pending_)),
      singleBytes_(std::move(other.singleBytes_)) {}

Utf8Converter& Utf8Converter::operator=(Utf8Converter&& other) noexcept {
    if (this != &other) {
        Close();
        name_ = std::move(other.name_);
        skip_ = other.skip_;
        handle_ = std::exchange(other.handle_, kNone);
        offset_ = other.offset_;
        pending_ = std::move(other.pending_);
        singleBytes_ = std::move(other.singleBytes_);
    }
    return *this;
}

Utf8Converter::~Utf8Converter() { Close(); }

void Utf8Converter::Close() {
    if (handle_ != kNone) iconv_close(handle_);
    handle_ = kNone;
}

platform::Result<void> Utf8Converter::Convert(std::string_view chunk, std::string& out) {
    std::size_t skip = std::min(skip_, chunk.size());
    chunk.remove_prefix(skip);
    skip_ -= skip;
    offset_ += skip;
    std::size_t used = 0;
    if (!pending_.empty()) {
        // Join the cut character with the start of this chunk, then go on in place.
        std::size_t take = std::min(chunk.size(), kJoinLimit);
        std::string joined = pending_ + std::string(chunk.substr(0, take));
        if (auto run = Run(joined, out, used); !run) return run;
        if (used < pending_.size()) {
            if (take < chunk.size())
                return BadByte(static_cast<unsigned char>(joined[used]), offset_ + used);
            offset_ += used;
            pending_ = joined.substr(used);
            return {};
        }
        chunk.remove_prefix(used - pending_.size());
        offset_ += used;
        pending_.clear();
    }
    if (auto run = Run(chunk, out, used); !run) return run;
    offset_ += used;
    pending_.assign(chunk.substr(used));
    return {};
}

platform::Result<void> Utf8Converter::Finish(std::string& out) {
    if (!pending_.empty())
        return platform::Refusal("the file ends inside a character (" + Shown(name_) + ")");
    if (handle_ != kNone) {
        // A stateful charset may owe bytes that return it to its initial state.
        char buffer[32];
        char* to = buffer;
        std::size_t left = sizeof buffer;
        iconv(handle_, nullptr, nullptr, &to, &left);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
    }
    return {};
}

platform::Result<void> Utf8Converter::Run(std::string_view bytes, std::string& out,
                                          std::size_t& used) {
    if (handle_ == kNone) return Validate(bytes, out, used);
    if (singleBytes_) return Decode(bytes, out, used);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (true) {
        std::size_t old = out.size();
        out.resize(old + inLeft * 2 + 16);
        char* to = out.data() + old;
        std::size_t toLeft = out.size() - old;
        std::size_t result = iconv(handle_, &in, &inLeft, &to, &toLeft);
        int error = errno;
        out.resize(static_cast<std::size_t>(to - out.data()));
        used = bytes.size() - inLeft;
        // EINVAL: a character cut at the end, kept for the next chunk.
        if (result != static_cast<std::size_t>(-1) || error == EINVAL) return {};
        if (error == EILSEQ) return BadByte(static_cast<unsigned char>(*in), offset_ + used);
        if (error != E2BIG) return platform::Refusal("cannot convert from " + Shown(name_));
    }
}

platform::Result<void> Utf8Converter::Validate(std::string_view bytes, std::string& out,
                                               std::size_t& used) {
    bool cut;
    used = Utf8Prefix(bytes, cut);
    out.append(bytes.substr(0, used));
    if (!cut && used < bytes.size())
        return BadByte(static_cast<unsigned char>(bytes[used]), offset_ + used);
    return {};
}

platform::Error Utf8Converter::BadByte(unsigned char byte, std::uint64_t offset) const {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return platform::Refusal("byte " + std::string(hex) + " at offset " + std::to_string(offset) +
                             " is not " + Shown(name_));
}

}  // namespace lists

#include "ui/lineeditor.h"

#include <algorithm>

#include "platform/console.h"

namespace ui {

namespace {

constexpr uint8_t SCAN_HOME = 71, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_END = 79, SCAN_INS = 82,
                  SCAN_DEL = 83;

// The field on screen: its first column and row, and the buffer it shows.
struct Field {
    int x, y, len;
    std::string buf;
    void place(int pos) const { con::GotoXY(x + pos - 1, y); }
    // Rewrites the field from position pos to its end; the cursor returns to cursorPos.
    void redraw(int pos, int cursorPos) const {
        place(pos);
        con::Write(std::string_view(buf).substr(static_cast<std::size_t>(pos - 1)));
        place(cursorPos);
    }
};

}  // namespace

LineAnswer EditLine(const LineOptions& options, std::string_view startinput, int len, int fore,
                    int back) {
    len = std::clamp(len, 0, 255);
    Field f{con::WhereX(), con::WhereY(), len, std::string(static_cast<std::size_t>(len), ' ')};
    bool inserton = true;

    con::TextBackground(back);
    con::Write(f.buf);
    f.place(1);
    con::TextColor(fore);
    std::string_view start = startinput.substr(0, static_cast<std::size_t>(len));
    f.buf.replace(0, start.size(), start);
    con::Write(start);
    int pos = static_cast<int>(start.size()) + 1;
    f.place(pos);

    uint8_t last = 0;
    for (;;) {
        uint8_t k = con::ReadKey();
        last = k;
        if (k == 0) {
            switch (con::ReadKey()) {
                case SCAN_LEFT:
                    if (pos > 1) f.place(--pos);
                    break;
                case SCAN_RIGHT:
                    if (pos < len) f.place(++pos);
                    break;
                case SCAN_HOME:
                    f.place(pos = 1);
                    break;
                case SCAN_END: {
                    std::size_t k2 = f.buf.find_last_not_of(' ');
                    pos = k2 == std::string::npos ? 1 : static_cast<int>(k2) + 2;
                    f.place(pos);
                    break;
                }
                case SCAN_DEL:
                    if (pos <= len) {
                        f.buf.erase(static_cast<std::size_t>(pos - 1), 1).push_back(' ');
                        f.redraw(pos, pos);
                    }
                    break;
                case SCAN_INS:
                    inserton = !inserton;
                    break;
                default:
                    break;
            }
            continue;
        }
        if (k == 13) break;
        if (k == 27) {
            if (options.allowEsc) break;
            continue;
        }
        if (k == 8) {
            if (pos > 1) {
                --pos;
                f.buf.erase(static_cast<std::size_t>(pos - 1), 1).push_back(' ');
                f.redraw(pos, pos);
            }
            continue;
        }
        if (options.allCaps && k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 32);
        if (k < 32 || !options.charSet.has(k) || pos > len) continue;
        auto at = static_cast<std::size_t>(pos - 1);
        if (inserton) {
            f.buf.insert(at, 1, static_cast<char>(k));
            f.buf.pop_back();
            f.redraw(pos, pos + 1);
        } else {
            f.buf[at] = static_cast<char>(k);
            f.redraw(pos, pos + 1);
        }
        ++pos;
    }

    con::TextBackground(0);
    std::size_t end = f.buf.find_last_not_of(' ');
    return {end == std::string::npos ? std::string() : f.buf.substr(0, end + 1), last == 27};
}

}  // namespace ui

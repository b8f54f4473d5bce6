/*
 * Edits one line of text in place on the console. EditLine keeps a buffer that is len characters
 * long between keys, padded with spaces, and Field copies each change to the screen by rewriting
 * the line from the changed position. A key moves the position, changes the buffer or is dropped,
 * until Enter or an allowed Esc ends the loop.
 */
#include "ui/lineeditor.h"

#include <algorithm>

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "ui/colours.h"

namespace ui {

namespace {

// The field on screen: its first column and row, and the buffer it shows.
struct Field {
    int x, y, len;
    std::string buf;
    void Place(int pos) const { con::GotoXY(x + pos - 1, y); }
    // Rewrites the field from position pos to its end; the cursor returns to cursorPos.
    void Redraw(int pos, int cursorPos) const {
        Place(pos);
        con::Write(std::string_view(buf).substr(static_cast<std::size_t>(pos - 1)));
        Place(cursorPos);
    }
};

}  // namespace

LineAnswer EditLine(const LineOptions& options, std::string_view startText, int len, int fore,
                    int back) {
    len = std::clamp(len, 0, 255);
    Field f{con::WhereX(), con::WhereY(), len, std::string(static_cast<std::size_t>(len), ' ')};
    bool insertOn = true;

    con::TextBackground(back);
    con::Write(f.buf);
    f.Place(1);
    con::TextColor(fore);
    std::string_view start = startText.substr(0, static_cast<std::size_t>(len));
    f.buf.replace(0, start.size(), start);
    con::Write(start);
    // A start text that fills the line puts pos at len + 1, where typed characters are dropped
    // until the cursor moves back.
    int pos = static_cast<int>(start.size()) + 1;
    f.Place(pos);

    keys::Key lastKey{};
    for (;;) {
        const keys::Key k = con::ReadKey();
        lastKey = k;
        if (k == keys::kEnter) break;
        if (k == keys::kEsc) {
            if (options.allowEsc) break;
            continue;
        }
        if (k == keys::kBackspace) {
            if (pos > 1) {
                --pos;
                // The added space keeps the length at len and blanks the last column on screen:
                // "ABC  " with pos 3 becomes "AC   " with pos 2.
                f.buf.erase(static_cast<std::size_t>(pos - 1), 1).push_back(' ');
                f.Redraw(pos, pos);
            }
            continue;
        }
        if (k == keys::kLeft) {
            if (pos > 1) f.Place(--pos);
        } else if (k == keys::kRight) {
            if (pos < len) f.Place(++pos);
        } else if (k == keys::kHome) {
            f.Place(pos = 1);
        } else if (k == keys::kEnd) {
            const std::size_t last = f.buf.find_last_not_of(' ');
            // last counts from 0 and pos from 1, so + 2 lands just after the text: "AB   " gives
            // last 1 and pos 3.
            pos = last == std::string::npos ? 1 : static_cast<int>(last) + 2;
            f.Place(pos);
        } else if (k == keys::kDel) {
            if (pos <= len) {
                f.buf.erase(static_cast<std::size_t>(pos - 1), 1).push_back(' ');
                f.Redraw(pos, pos);
            }
        } else if (k == keys::kIns) {
            insertOn = !insertOn;
        }
        // Only typed characters are text: control, two-part and mouse keys have none.
        const int typed = keys::TypedChar(options.allCaps ? keys::Capital(k) : k);
        if (typed < 0 || !options.charSet.Has(static_cast<unsigned char>(typed)) || pos > len)
            continue;
        auto at = static_cast<std::size_t>(pos - 1);
        if (insertOn) {
            f.buf.insert(at, 1, static_cast<char>(typed));
            // Inserting into a full line loses its last character: X typed at position 2 of
            // "ABCDE" gives "AXBCD".
            f.buf.pop_back();
        } else {
            f.buf[at] = static_cast<char>(typed);
        }
        f.Redraw(pos, pos + 1);
        ++pos;
    }

    con::TextBackground(kScreenBack);
    std::size_t end = f.buf.find_last_not_of(' ');
    // Esc does not undo anything: the text as edited so far is returned with the flag set.
    return {end == std::string::npos ? std::string() : f.buf.substr(0, end + 1),
            lastKey == keys::kEsc};
}

}  // namespace ui

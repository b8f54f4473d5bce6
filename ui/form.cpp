/*
 * Runs a form whose fields edit the caller's strings in place. Edit draws the fields and then
 * takes one key at a time: an ending key leaves the loop, a key between fields goes to MoveTo
 * along the links given to DefineField, and the others go to EditKey, which hands characters to
 * TypeChar. Changes reach the strings at once, so ending with Esc does not undo them. The methods
 * share the current field's number and the insert mode, while each field keeps its own cursor.
 * Field 1 must be defined before Edit is called.
 */
#include "ui/form.h"

#include <algorithm>
#include <optional>

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "ui/colours.h"
#include "ui/painters.h"

namespace ui {

namespace {

// Ends the form, so a semicolon cannot be typed into a field.
constexpr keys::Key kSemicolon = keys::OnePart(';');
// Refused keys and moves between fields are followed by this pause.
constexpr int kPauseMs = 150;

void Refuse() { con::Delay(kPauseMs); }

// The mouse as the form takes it: its moves go between fields as the arrows do, left and right
// to the "left" and "right" fields; the left button is Enter and the right button Esc.
keys::Key AsKeyboard(keys::Key k) {
    // Taken before MouseAsKeys, whose arrows would move the cursor inside the field instead.
    if (k == keys::kMouseLeft) return keys::kShiftTab;
    if (k == keys::kMouseRight) return keys::kTab;
    return MouseAsKeys(k);
}

}  // namespace

// One place more than count, because fields are numbered from 1; a negative count gives a form
// without fields.
Form::Form(int count) : fields_(static_cast<std::size_t>(count < 0 ? 1 : count + 1)) {}

// Lets the links name undefined fields or numbers out of range: MoveTo checks them here and stays
// where it is.
bool Form::Valid(int n) const {
    return n >= 1 && n < static_cast<int>(fields_.size()) && At(n).defined;
}

void Form::DefineField(int n, int upField, int downField, int leftField, int rightField, int x,
                       int y, std::string& text, std::string_view format) {
    if (n < 1 || n >= static_cast<int>(fields_.size())) return;
    Field& f = At(n);
    f = Field{true,       upField, downField, leftField,
              rightField, x,       y,         static_cast<int>(format.size()),
              &text,      1};
    // Cuts the caller's own string: with the format "***", "ABCDE" becomes "ABC" before anything
    // is edited.
    if (static_cast<int>(text.size()) > f.width) text.resize(static_cast<std::size_t>(f.width));
}

void Form::DrawField(int n) const {
    const Field& f = At(n);
    const bool active = n == current_;
    const uint8_t attr = con::Monochrome()
                             ? (active ? con::MakeAttr(kMonoActiveFieldFore, kMonoActiveFieldBack)
                                       : con::MakeAttr(kMonoFieldFore, kMonoFieldBack))
                             : (active ? con::MakeAttr(kActiveFieldFore, kActiveFieldBack)
                                       : con::MakeAttr(kFieldFore, kFieldBack));
    std::string shown = f.text->substr(0, static_cast<std::size_t>(f.width));
    // The blanks paint the field to its full width and wipe characters just deleted from the text.
    shown.resize(static_cast<std::size_t>(f.width), ' ');
    PaintText(f.x, f.y, shown, attr);
}

void Form::DrawAll() const {
    for (int n = 1; n < static_cast<int>(fields_.size()); ++n)
        if (Valid(n)) DrawField(n);
}

void Form::PlaceCursor() const {
    const Field& f = At(current_);
    // The cursor counts from 1: place 4 of a field at column 20 is screen column 23.
    con::GotoXY(f.x + f.cursor - 1, f.y);
    con::SetCursorShape(insert_ ? con::CursorShape::HalfBlock : con::CursorShape::Normal);
}

void Form::MoveTo(int n) {
    if (Valid(n)) {
        const int old = current_;
        // Must change before the redrawing, because DrawField takes the active colours from
        // current_; the old field then loses them.
        current_ = n;
        DrawField(old);
        DrawField(n);
    }
    insert_ = false;  // every field is entered in overtype mode
    PlaceCursor();
    con::Delay(kPauseMs);
}

// The left button pressed at a place: on a field, the cursor goes there (after the text at
// most); anywhere else nothing happens.
void Form::PressAt(keys::Place at) {
    for (int n = 1; n < static_cast<int>(fields_.size()); ++n) {
        if (!Valid(n)) continue;
        Field& f = At(n);
        if (at.y != f.y || at.x < f.x || at.x >= f.x + f.width) continue;
        // With "ABC" in a field 10 wide, a press on the eighth place puts the cursor at 4, just
        // after the text.
        const int end = std::min(static_cast<int>(f.text->size()) + 1, f.width);
        // Set before MoveTo, which places the screen cursor from it.
        f.cursor = std::min(at.x - f.x + 1, end);
        if (n == current_)
            PlaceCursor();
        else
            MoveTo(n);
        return;
    }
}

// One printable character typed at the cursor of the current field.
void Form::TypeChar(char c) {
    Field& f = At(current_);
    std::string& t = *f.text;
    auto at = static_cast<std::size_t>(f.cursor - 1);
    if (insert_) {
        // Inserting into a full field would push the text past its width. Overtyping needs no such
        // check: the cursor never passes the last place.
        if (static_cast<int>(t.size()) >= f.width) return Refuse();
        t.insert(at, 1, c);
    } else if (at < t.size()) {
        t[at] = c;
    } else {
        t.push_back(c);
    }
    // At the last place the cursor stays, so further overtyped characters replace the last one.
    if (f.cursor < f.width) ++f.cursor;
}

// Applies an editing key to the current field; false when the key is not one of them.
bool Form::EditKey(keys::Key key) {
    // The keys below keep the cursor between 1 and the place after the text, and within the width.
    Field& f = At(current_);
    std::string& t = *f.text;
    const int len = static_cast<int>(t.size());
    switch (key) {
        case keys::kLeft:
            if (f.cursor > 1) --f.cursor;
            return true;
        case keys::kRight:
            if (f.cursor <= len && f.cursor < f.width) ++f.cursor;
            return true;
        case keys::kBackspace:
            // The cursor steps back first: at 4 in "ABC" it goes to 3, and index 2, the "C", is
            // erased.
            if (f.cursor > 1) t.erase(static_cast<std::size_t>(--f.cursor - 1), 1);
            return true;
        case keys::kDel:
            if (f.cursor <= len) t.erase(static_cast<std::size_t>(f.cursor - 1), 1);
            return true;
        case keys::kIns:
            insert_ = !insert_;
            return true;
        case keys::kAltD:
            t.clear();
            f.cursor = 1;
            return true;
        default:
            // Printable characters: ASCII and the PC's letters, symbols and line characters.
            const int typed = keys::TypedChar(key);
            // 127 and 255 are left out and so refused.
            if ((typed >= 32 && typed <= 126) || (typed >= 128 && typed <= 254)) {
                TypeChar(static_cast<char>(typed));
                return true;
            }
            return false;
    }
}

std::optional<keys::Key> Form::Edit() {
    if (!Valid(1)) return std::nullopt;
    current_ = 1;
    // Cleared with current_, so that a second run starts afresh in field 1.
    insert_ = false;
    DrawAll();
    PlaceCursor();
    keys::Key endKey{};
    for (;;) {
        keys::Key key = GetKey();
        if (const std::optional<keys::Place> at = keys::PlaceOf(key)) {
            key = keys::Unplaced(key);
            if (key == keys::kMouseLeftButton) {
                PressAt(*at);
                // PressAt has already drawn what changed.
                continue;
            }
        }
        key = AsKeyboard(key);
        // The reference stays good through the moves, because fields_ keeps its size after
        // construction.
        const Field& f = At(current_);
        // Esc that is not allowed passes on to EditKey, which does not know it, and ends in the
        // pause.
        if (key == keys::kF1 || key == kSemicolon || (key == keys::kEsc && allowEsc)) {
            endKey = key;
            break;
        }
        switch (key) {
            case keys::kUp:
                MoveTo(f.up);
                continue;
            case keys::kDown:
                MoveTo(f.down);
                continue;
            case keys::kEnter:
            case keys::kTab:
            case keys::kCtrlRight:
                MoveTo(f.right);
                continue;
            case keys::kShiftTab:
            case keys::kCtrlLeft:
                MoveTo(f.left);
                continue;
            case keys::kAltE:
                for (int n = 1; n < static_cast<int>(fields_.size()); ++n) {
                    if (!Valid(n)) continue;
                    At(n).text->clear();
                    At(n).cursor = 1;
                }
                MoveTo(1);
                // MoveTo redraws only the field left and the one entered, but the texts of all
                // have changed.
                DrawAll();
                continue;
            default:
                break;
        }
        if (!EditKey(key)) Refuse();
        DrawField(current_);
        PlaceCursor();
    }
    // The form may end in insert mode, whose cursor shape must not stay behind.
    con::SetCursorShape(con::CursorShape::Normal);
    return endKey;
}

}  // namespace ui

#include "ui/form.h"

#include <vector>

#include "platform/console.h"
#include "ui/painters.h"

namespace ui {

namespace {

constexpr int KEY_TAB = 9, KEY_ENTER = 13, KEY_ESC = 27, KEY_BACKSPACE = 8, KEY_SEMICOLON = ';',
              KEY_SHIFTTAB = 143, KEY_ALTE = 146, KEY_ALTD = 160, KEY_F1 = 187, KEY_UP = 200,
              KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208, KEY_INS = 210, KEY_DEL = 211,
              KEY_CTRLLEFT = 243, KEY_CTRLRIGHT = 244;
// A typed character above 127 is its byte plus this, apart from the two-part keys' codes.
constexpr int KEY_TYPED = 256;
// Refused keys and moves between fields are followed by this pause.
constexpr int PAUSE_MS = 150;

struct FormField {
    bool defined = false;
    int up = 1, down = 1, left = 1, right = 1;
    int x = 1, y = 1, width = 0;
    std::string* text = nullptr;
    int cursor = 1;  // 1-based place in the text, at most width
};

struct Form {
    std::vector<FormField> fields;  // index 0 unused
    bool allowEsc = false;
    bool beeper = false;
    int current = 1;
    bool insert = false;
};

Form& form() {
    static Form f;
    return f;
}

bool valid(int n) {
    const Form& f = form();
    return n >= 1 && n < static_cast<int>(f.fields.size()) &&
           f.fields[static_cast<std::size_t>(n)].defined;
}

FormField& field(int n) { return form().fields[static_cast<std::size_t>(n)]; }

void drawField(int n) {
    const FormField& fl = field(n);
    bool active = n == form().current;
    uint8_t attr = con::Monochrome() ? (active ? con::MakeAttr(7, 0) : con::MakeAttr(0, 7))
                                     : (active ? con::MakeAttr(1, 7) : con::MakeAttr(15, 1));
    std::string shown = fl.text->substr(0, static_cast<std::size_t>(fl.width));
    shown.resize(static_cast<std::size_t>(fl.width), ' ');
    PaintText(fl.x, fl.y, shown, attr);
}

void placeCursor() {
    const FormField& fl = field(form().current);
    con::GotoXY(fl.x + fl.cursor - 1, fl.y);
    con::SetCursorShape(form().insert ? con::CursorShape::HalfBlock : con::CursorShape::Normal);
}

void moveTo(int n) {
    Form& f = form();
    if (valid(n)) {
        int old = f.current;
        f.current = n;
        drawField(old);
        drawField(n);
    }
    f.insert = false;  // every field is entered in overtype mode
    placeCursor();
    con::Delay(PAUSE_MS);
}

void refuse() { con::Delay(PAUSE_MS); }

// One printable character typed at the cursor of the current field.
void typeChar(char c) {
    Form& f = form();
    FormField& fl = field(f.current);
    std::string& t = *fl.text;
    auto at = static_cast<std::size_t>(fl.cursor - 1);
    if (f.insert) {
        if (static_cast<int>(t.size()) >= fl.width) return refuse();
        t.insert(at, 1, c);
    } else if (at < t.size()) {
        t[at] = c;
    } else {
        t.push_back(c);
    }
    if (fl.cursor < fl.width) ++fl.cursor;
}

// Applies an editing key to the current field; false when the key is not one of them.
bool editKey(int k) {
    Form& f = form();
    FormField& fl = field(f.current);
    std::string& t = *fl.text;
    int len = static_cast<int>(t.size());
    switch (k) {
        case KEY_LEFT:
            if (fl.cursor > 1) --fl.cursor;
            return true;
        case KEY_RIGHT:
            if (fl.cursor <= len && fl.cursor < fl.width) ++fl.cursor;
            return true;
        case KEY_BACKSPACE:
            if (fl.cursor > 1) t.erase(static_cast<std::size_t>(--fl.cursor - 1), 1);
            return true;
        case KEY_DEL:
            if (fl.cursor <= len) t.erase(static_cast<std::size_t>(fl.cursor - 1), 1);
            return true;
        case KEY_INS:
            f.insert = !f.insert;
            return true;
        case KEY_ALTD:
            t.clear();
            fl.cursor = 1;
            return true;
        default:
            bool ascii = k >= 32 && k <= 126 && k != KEY_SEMICOLON;
            if (ascii || (k >= KEY_TYPED + 128 && k <= KEY_TYPED + 254)) {
                typeChar(static_cast<char>(k & 0xFF));
                return true;
            }
            return false;
    }
}

// The next key as the toolkit codes it, except that a typed character above 127 (a PC letter or
// symbol) is KEY_TYPED plus its byte rather than a code shared with a two-part key.
int readKey() {
    for (;;) {
        uint8_t k = con::ReadKey();
        if (k >= 128) return KEY_TYPED + k;
        if (k != 0) return k;
        uint8_t scan = con::ReadKey();
        if (scan <= 127) return 128 + scan;
    }
}

}  // namespace

void SetFormBeeper(bool on) { form().beeper = on; }

void StartForm(int count) {
    Form& f = form();
    f.fields.assign(static_cast<std::size_t>(count < 0 ? 1 : count + 1), FormField{});
    f.current = 1;
    f.insert = false;
}

void AllowFormEsc(bool on) { form().allowEsc = on; }

void DefineFormField(int n, int upfield, int downfield, int leftfield, int rightfield, int x, int y,
                  std::string& text, std::string_view format) {
    Form& f = form();
    if (n < 1 || n >= static_cast<int>(f.fields.size())) return;
    FormField& fl = field(n);
    fl = FormField{true, upfield, downfield, leftfield, rightfield, x, y,
                   static_cast<int>(format.size()), &text, 1};
    if (static_cast<int>(text.size()) > fl.width) text.resize(static_cast<std::size_t>(fl.width));
}

void EditForm(int& code) {
    Form& f = form();
    if (!valid(1)) {
        code = 0;
        return;
    }
    f.current = 1;
    f.insert = false;
    for (int n = 1; n < static_cast<int>(f.fields.size()); ++n)
        if (valid(n)) drawField(n);
    placeCursor();
    for (;;) {
        int k = readKey();
        const FormField& fl = field(f.current);
        if (k == KEY_F1 || k == KEY_SEMICOLON || (k == KEY_ESC && f.allowEsc)) {
            code = k;
            break;
        }
        switch (k) {
            case KEY_UP: moveTo(fl.up); continue;
            case KEY_DOWN: moveTo(fl.down); continue;
            case KEY_ENTER:
            case KEY_TAB:
            case KEY_CTRLRIGHT: moveTo(fl.right); continue;
            case KEY_SHIFTTAB:
            case KEY_CTRLLEFT: moveTo(fl.left); continue;
            case KEY_ALTE:
                for (int n = 1; n < static_cast<int>(f.fields.size()); ++n) {
                    if (!valid(n)) continue;
                    field(n).text->clear();
                    field(n).cursor = 1;
                }
                moveTo(1);
                for (int n = 1; n < static_cast<int>(f.fields.size()); ++n)
                    if (valid(n)) drawField(n);
                continue;
            default: break;
        }
        if (!editKey(k)) refuse();
        drawField(f.current);
        placeCursor();
    }
    con::SetCursorShape(con::CursorShape::Normal);
}

void ResetForm() {
    form() = Form{};
}

}  // namespace ui

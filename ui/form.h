// The input form: text fields edited in place on the screen, with keys that move between them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/keys.h"

namespace ui {

class Form {
public:
    // A form of count fields, all undefined.
    explicit Form(int count);

    // Whether Esc ends the form.
    bool allowEsc = false;

    // Defines field number field (1-based): the fields that Up, Down, "left" (Shift+Tab,
    // Ctrl+Left) and "right" (Enter, Tab, Ctrl+Right) go to, its screen column and row, the text
    // it edits in place (cut to the format) and its format (one "*" per character place: any
    // printable character). The text must outlive the form.
    void DefineField(int field, int upField, int downField, int leftField, int rightField, int x,
                     int y, std::string& text, std::string_view format);

    // Runs the form from its first field until F1, the semicolon key or (when allowed) Esc ends
    // it, and returns that key; none at once when field 1 is undefined. The left button pressed
    // on a field puts the cursor there.
    [[nodiscard]] std::optional<keys::Key> Edit();

private:
    struct Field {
        bool defined = false;
        int up = 1, down = 1, left = 1, right = 1;
        int x = 1, y = 1, width = 0;
        std::string* text = nullptr;
        int cursor = 1;  // 1-based place in the text, at most width
    };

    bool Valid(int n) const;
    Field& At(int n) { return fields_[static_cast<std::size_t>(n)]; }
    const Field& At(int n) const { return fields_[static_cast<std::size_t>(n)]; }
    void DrawField(int n) const;
    void DrawAll() const;
    void PlaceCursor() const;
    void MoveTo(int n);
    void PressAt(keys::Place at);
    void TypeChar(char c);
    bool EditKey(keys::Key key);

    std::vector<Field> fields_;  // index 0 unused
    int current_ = 1;
    bool insert_ = false;
};

}  // namespace ui

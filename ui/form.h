// The input form: text fields edited in place on the screen, with keys that move between them.
// Set up a form with StartForm and DefineFormField, run it with EditForm, release it with
// ResetForm.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// Whether refused keys sound (there is no sound here: the pause after them stays either way).
void SetFormBeeper(bool on);
// Starts a form of count fields, all undefined.
void StartForm(int count);
// Whether Esc ends the form.
void AllowFormEsc(bool on);
// Defines field number field (1-based): the fields that Up, Down, "left" (Shift+Tab, Ctrl+Left)
// and "right" (Enter, Tab, Ctrl+Right) go to, its screen column and row, the text it edits in
// place and its format (one "*" per character place: any printable character).
void DefineFormField(int field, int upfield, int downfield, int leftfield, int rightfield, int x,
                  int y, std::string& text, std::string_view format);
// Runs the form until F1 (or the semicolon key, or Esc when allowed) ends it; code receives the
// GetKey code of that key.
void EditForm(int& code);
// Releases the form.
void ResetForm();

}  // namespace ui

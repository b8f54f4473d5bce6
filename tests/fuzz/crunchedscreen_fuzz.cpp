// DrawCrunched on any bytes, drawn from any origin, with or without a key that stops the drawing.
#include "ui/crunchedscreen.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    const int x = in.range(-3, 84), y = in.range(-3, 28);
    const bool stopOnKey = in.flag();
    const int keyAtPoll = in.range(0, 40);  // 0: no key arrives while drawing
    const std::string_view code = in.rest();

    con::ScriptBackend script;
    if (keyAtPoll > 0) script.typeAtPoll(keyAtPoll, " ");
    RunOnKeys(script, [&] {
        ui::DrawCrunched(x, y, reinterpret_cast<const uint8_t*>(code.data()),
                         static_cast<int>(code.size()), stopOnKey);
    });
    const con::Screen& s = con::GetScreen();
    FUZZ_EXPECT(s.cursorX >= 1 && s.cursorX <= con::kCols && s.cursorY >= 1 && s.cursorY <= con::kRows);
    return 0;
}

// DrawCrunched on any bytes, drawn from any origin, with or without a key that stops the drawing.
#include "tests/fuzz/fuzzinput.h"
#include "ui/crunchedscreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    const int x = in.Range(-3, 84), y = in.Range(-3, 28);
    const bool stopOnKey = in.Flag();
    const int keyAtPoll = in.Range(0, 40);  // 0: no key arrives while drawing
    const std::string_view code = in.Rest();

    con::ScriptBackend script;
    if (keyAtPoll > 0) script.TypeAtPoll(keyAtPoll, " ");
    RunOnKeys(script, [&] {
        ui::DrawCrunched(x, y, reinterpret_cast<const uint8_t*>(code.data()),
                         static_cast<int>(code.size()), stopOnKey);
    });
    const con::Screen& s = con::GetScreen();
    FUZZ_EXPECT(s.cursorX >= 1 && s.cursorX <= con::kCols && s.cursorY >= 1 &&
                s.cursorY <= con::kRows);
    return 0;
}

// DISPLAYMENU with any menu record, starting choice and key stream.
#include "platform/menu.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    MENU_RECORD m;
    m.TOTALPICKS = in.range(-2, 34);
    m.PICKSPERLINE = in.range(-1, 32);
    m.ADDPREFIX = in.range(-1, 5);
    m.TOPLEFTXY[1] = in.range(0, 90);
    m.TOPLEFTXY[2] = in.range(0, 30);
    m.BOXTYPE = in.flag() ? 5 : in.range(0, 255);
    for (std::size_t c = 1; c <= 5; ++c) m.COLORS[c] = in.byte();
    m.MARGINS = in.range(-1, 45);
    m.ALLOWESC = in.flag();
    const bool window = in.flag();
    int choice = in.range(-1, 33);
    m.HEADING1 = in.text(100);
    m.HEADING2 = in.text(100);
    for (int k = 1; k <= MAX_CHOICES && k <= m.TOTALPICKS; ++k)
        m.TOPIC[static_cast<std::size_t>(k)] = in.text(100);

    const MENULAYOUT L = MENULAYOUTOF(m);
    con::ScriptBackend script;
    AddKeys(script, in.rest());
    int retcode = -1;
    con::Screen before;
    int cx = 0, cy = 0, attr = 0;
    const bool returned = RunOnKeys(script, [&] {
        con::GotoXY(7, 3);
        con::TextColor(12);
        before = con::GetScreen();
        cx = con::WhereX();
        cy = con::WhereY();
        attr = con::TextAttr();
        DISPLAYMENU(m, window, choice, retcode);
    });
    if (!returned) return 0;

    FUZZ_EXPECT(retcode == 0 || (retcode == 1 && m.ALLOWESC));
    if (L.N > 0) FUZZ_EXPECT(choice >= 1 && choice <= L.N);
    FUZZ_EXPECT(con::WhereX() == cx && con::WhereY() == cy && con::TextAttr() == attr);
    // (A menu with no items returns before any key and keeps what it painted.)
    if (window && L.N > 0) FUZZ_EXPECT(con::GetScreen().cells == before.cells);
    return 0;
}

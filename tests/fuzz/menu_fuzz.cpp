// ShowMenu with any menu record, starting choice and key stream.
#include "tests/fuzz/fuzzinput.h"
#include "ui/menu.h"

// The menu is built from the front of the input and the keys from what is left, so the order of
// the reads fixes what a saved input means.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    ui::MenuRequest m;
    const int topics = in.Range(-2, 34);  // below 0: none
    m.picksPerLine = in.Range(-1, 32);
    m.prefix = static_cast<ui::MenuPrefix>(in.Range(0, 3));
    m.left = in.Range(0, 90);
    m.top = in.Range(0, 30);
    m.box = in.Flag() ? ui::MenuBox::Edged : ui::MenuBox::Plain;
    for (int* c : {&m.colours.heading, &m.colours.highlight, &m.colours.text, &m.colours.back,
                   &m.colours.lines})
        *c = in.Byte();
    m.margins = in.Range(-1, 45);
    m.allowEsc = in.Flag();
    const bool window = in.Flag();
    int choice = in.Range(-1, 33);
    m.heading1 = in.Text(100);
    m.heading2 = in.Text(100);
    for (int k = 1; k <= topics; ++k) m.topics.push_back(in.Text(100));

    const ui::MenuLayout lay = ui::LayOutMenu(m);
    con::ScriptBackend script;
    AddKeys(script, in.Rest());
    ui::MenuAnswer answer;
    con::Screen before;
    int cx = 0, cy = 0, attr = 0;
    const bool returned = RunOnKeys(script, [&] {
        // The cursor and colour are set before the snapshot, inside the run, so the later checks
        // compare against the state ShowMenu was entered with.
        con::GotoXY(7, 3);
        con::TextColor(12);
        before = con::GetScreen();
        cx = con::WhereX();
        cy = con::WhereY();
        attr = con::TextAttr();
        answer = ui::ShowMenu(m, choice, window);
    });
    // Without a return from ShowMenu, answer holds no result to check.
    if (!returned) return 0;

    FUZZ_EXPECT(!answer.escaped || m.allowEsc);
    // The starting choice may lie outside the menu, such as 33 with five items, yet the answer
    // must be 1 to 5.
    if (lay.count > 0) FUZZ_EXPECT(answer.choice >= 1 && answer.choice <= lay.count);
    // Cursor and colour must come back even without a window or items.
    FUZZ_EXPECT(con::WhereX() == cx && con::WhereY() == cy && con::TextAttr() == attr);
    // (A menu with no items returns before any key and keeps what it painted.)
    if (window && lay.count > 0) FUZZ_EXPECT(con::GetScreen().cells == before.cells);
    return 0;
}

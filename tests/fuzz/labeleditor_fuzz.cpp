// The label form (EditLabel) with any starting label and any key stream.
#include "labels/labeleditor.h"
#include "app/globals.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    const bool editing = in.flag();
    labels::Label label;
    label.name = in.text(60);
    label.first = in.text(60);
    label.second = in.text(60);
    label.third = in.text(60);
    const labels::Label before = label;

    con::ScriptBackend script;
    AddKeys(script, in.rest());
    RESETGLOBALS();
    const bool returned = RunOnKeys(script, [&] { labels::EditLabel(label, editing ? "y" : "n"); });
    if (!returned) return 0;

    if (ABORT) {
        FUZZ_EXPECT(label.name == before.name && label.first == before.first &&
                    label.second == before.second && label.third == before.third);
        return 0;
    }
    for (const std::string* line : {&label.name, &label.first, &label.second, &label.third})
        FUZZ_EXPECT(line->size() <= labels::kLineSize);
    return 0;
}

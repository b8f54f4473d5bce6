// The label form (INPUTLABEL) with any starting label and any key stream.
#include "labels/labeleditor.h"
#include "shell/globals.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    const bool editing = in.flag();
    LABELTYPE label;
    label.NAME = in.text(60);
    label.FIRST = in.text(60);
    label.SECOND = in.text(60);
    label.THIRD = in.text(60);
    const LABELTYPE before = label;

    con::ScriptBackend script;
    AddKeys(script, in.rest());
    RESETGLOBALS();
    const bool returned = RunOnKeys(script, [&] { INPUTLABEL(label, editing ? "y" : "n"); });
    if (!returned) return 0;

    if (ABORT) {
        FUZZ_EXPECT(label.NAME == before.NAME && label.FIRST == before.FIRST &&
                    label.SECOND == before.SECOND && label.THIRD == before.THIRD);
        return 0;
    }
    for (const std::string* line : {&label.NAME, &label.FIRST, &label.SECOND, &label.THIRD})
        FUZZ_EXPECT(line->size() <= LABELLINESIZE);
    return 0;
}

// The label form (EditLabel) with any starting label and any key stream.
#include "labels/labeleditor.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    labels::Label start;
    // Up to 60 bytes, more than the 40 places of a line, so overlong starting lines are tried as
    // well.
    start.name = in.Text(60);
    start.first = in.Text(60);
    start.second = in.Text(60);
    start.third = in.Text(60);

    con::ScriptBackend script;
    AddKeys(script, in.Rest());
    std::optional<labels::Label> edited;
    const bool returned = RunOnKeys(script, [&] { edited = labels::EditLabel(start); });
    // Either the keys ran out or EditLabel gave back no label, so there is no result to check.
    if (!returned || !edited) return 0;

    for (const std::string* line : {&edited->name, &edited->first, &edited->second, &edited->third})
        FUZZ_EXPECT(line->size() <= labels::kLineSize);
    return 0;
}

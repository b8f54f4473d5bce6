#include "labels/labeleditor.h"

#include <array>
#include <string>

#include "platform/console.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "app/globals.h"
#include "ui/prompts.h"

namespace labels {

namespace {

ui::MenuRequest reviewMenu() {
    ui::MenuRequest m = ui::StandardMenu("What would you like to do?", "", {"Continue", "  Edit", "  Abort"});
    m.picksPerLine = 3;
    m.topLeftXY = {0, 0, 12};
    m.margins = 2;
    return m;
}

void formScreen(std::array<std::string, 5>& line) {
    ui::FillScreen(1, 1, 80, 25, 15, 1, 177);
    ui::GrowBox(1, 1, 80, 9, 14, 0, 2);
    con::TextBackground(0);
    ui::Center(14, 2, "Input Label");
    con::TextColor(9);
    for (int n = 1; n <= 4; ++n) {
        con::GotoXY(13, 3 + n);
        con::Write("Line " + std::to_string(n) + ":");
    }
    ui::SetFormBeeper(false);
    ui::StartForm(4);
    ui::AllowFormEsc(false);
    ui::GrowBox(17, 12, 61, 17, 13, 0, 1);
    ui::Center(14, 13, "Use arrow keys  to scroll through fields.");
    ui::Center(14, 14, "Press <F1> when you are finished editing.");
    ui::Center(12, 16, "Read the documentation  if you need help.");
    const std::string format = ui::Replicate(40, '*');
    ui::DefineFormField(1, 4, 2, 1, 2, 21, 4, line[1], format);
    ui::DefineFormField(2, 1, 3, 2, 3, 21, 5, line[2], format);
    ui::DefineFormField(3, 2, 4, 3, 4, 21, 6, line[3], format);
    ui::DefineFormField(4, 3, 1, 4, 1, 21, 7, line[4], format);
    int code = 0;
    ui::EditForm(code);
    CODE = static_cast<int16_t>(code);
    ui::ResetForm();
}

}  // namespace

void EditLabel(Label& zlabel, std::string_view maybe) {
    std::array<std::string, 5> line{};  // LINE[1] to LINE[4]
    if (maybe == "y") {
        line[1] = zlabel.name;
        line[2] = zlabel.first;
        line[3] = zlabel.second;
        line[4] = zlabel.third;
    }
    for (;;) {
        formScreen(line);

        con::ClrScr();
        ui::FillScreen(1, 1, 80, 25, 15, 1, 177);
        ui::GrowBox(1, 1, 80, 6, 14, 0, 2);
        con::TextBackground(0);
        for (int n = 1; n <= 4; ++n) {
            con::GotoXY(19, 1 + n);
            con::TextColor(11);
            con::Write("Line " + std::to_string(n) + ": ");
            con::TextColor(3);
            con::Write(line[static_cast<std::size_t>(n)]);
        }
        const int choice = ui::ShowMenu(reviewMenu()).choice;
        if (choice == 1) {
            zlabel.name = line[1].substr(0, 40);
            zlabel.first = line[2].substr(0, 40);
            zlabel.second = line[3].substr(0, 40);
            zlabel.third = line[4].substr(0, 40);
            return;
        }
        if (choice == 3) {
            ABORT = true;
            return;
        }
    }
}

}  // namespace labels

// The pop-up menu: its request record, the layout rules and the menu's key loop.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

constexpr int MAX_CHOICES = 30;

// The colours every menu of the program passes: white headings and highlight on red, light grey
// items, a blue box, light cyan lines and marker (slot 0 unused).
constexpr std::array<int, 6> STANDARDCOLORS = {0, 15, 4, 7, 1, 11};

struct MENU_RECORD {
    std::string HEADING1, HEADING2;
    std::array<std::string, MAX_CHOICES + 1> TOPIC{};  // 1-based: TOPIC[1]..TOPIC[30]
    int TOTALPICKS = 0;
    int PICKSPERLINE = 1;
    int ADDPREFIX = 0;  // 0 none, 1 numbers, 2 letters, 3 function keys
    std::array<int, 3> TOPLEFTXY{};  // [1] column, [2] row; 0 = centred
    int BOXTYPE = 5;
    std::array<int, 6> COLORS{};  // [1]..[5]
    int MARGINS = 0;
    bool ALLOWESC = false;
};

// Where everything of a menu goes, computed before anything is drawn.
struct MENULAYOUT {
    int prefix = 0;                   // the prefix in force after the prefix rule
    std::vector<std::string> items;   // 0-based: item texts with prefix, padded to W
    int W = 0, w = 0;                 // item width and box width
    int X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
    int H = 0, R = 0;                 // heading rows (with edge and rule) and item rows
    std::string heading1, heading2;   // the headings as shown, cut to the box
    int heading1X = 0, heading2X = 0; // start columns of the headings
    int headingCount = 0;
    int ruleY = 0;
    // Screen position of item k (1-based): text column and row; the marker is one column left.
    int itemX(int k) const;
    int itemY(int k) const;
    int P = 1, N = 0, M = 0;
};

MENULAYOUT MENULAYOUTOF(const MENU_RECORD& m);

// A one-column menu in the standard colours and box style 5, centred both ways, with no prefix,
// no margins and Esc not allowed; callers then set the fields in which their menu differs.
MENU_RECORD STANDARDMENU(std::string_view heading1, std::string_view heading2,
                         std::initializer_list<std::string_view> topics);

// Shows the menu and returns when the user has chosen: choice (in: first highlighted item;
// out: chosen item), retcode 0 for a selection, 1 for Esc. Paints cells directly and moves
// neither the console's cursor nor its colours.
void DISPLAYMENU(MENU_RECORD m, bool window, int& choice, int& retcode);

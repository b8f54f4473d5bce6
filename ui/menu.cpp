#include "ui/menu.h"

#include <algorithm>

#include "platform/console.h"
#include "ui/painters.h"

namespace ui {

namespace {

constexpr uint8_t TOPEDGE = 223, RULE = 196, MARKER = 16;
// The widest box: its columns X1 to X1 + 78 leave the screen's last column free.
constexpr int kMaxBoxWidth = 78;

std::string prefixOf(int prefix, int k) {
    switch (prefix) {
        case 1: return std::to_string(k) + " ";
        case 2: return std::string(1, static_cast<char>('A' + k - 1)) + " ";
        case 3: return "F" + std::to_string(k) + " ";
        default: return {};
    }
}

}  // namespace

int MenuLayout::itemX(int k) const { return X1 + M + 2 + (W + 1) * ((k - 1) % P); }
int MenuLayout::itemY(int k) const { return Y1 + H + (k - 1) / P + 1; }

MenuRequest StandardMenu(std::string_view heading1, std::string_view heading2,
                         std::initializer_list<std::string_view> topics) {
    MenuRequest m;
    m.heading1 = std::string(heading1);
    m.heading2 = std::string(heading2);
    for (std::string_view t : topics)
        if (m.totalPicks < kMaxChoices) m.topic[static_cast<std::size_t>(++m.totalPicks)] = std::string(t);
    m.picksPerLine = 1;
    m.addPrefix = 0;
    m.topLeftXY = {0, 0, 0};
    m.boxType = 5;
    m.colors = kStandardColors;
    m.margins = 0;
    m.allowEsc = false;
    return m;
}

MenuLayout LayOutMenu(const MenuRequest& m) {
    MenuLayout L;
    L.N = std::clamp(m.totalPicks, 0, kMaxChoices);
    L.P = std::clamp(m.picksPerLine, 1, std::max(L.N, 1));
    L.M = std::max(m.margins, 0);

    int prefix = m.addPrefix;
    if (L.N == 10 && prefix == 1) prefix = 3;
    if (L.N > 10 && (prefix == 1 || prefix == 3)) prefix = 2;
    if (prefix > 3 || prefix < 0 || L.N > 26) prefix = 0;
    L.prefix = prefix;

    L.headingCount = (m.heading1.empty() ? 0 : 1) + (m.heading2.empty() ? 0 : 1);
    L.H = L.headingCount + (L.headingCount > 0 ? 1 : 0) + (m.boxType == 5 ? 1 : 0);

    // Too tall for the screen: the items beyond the fitting number are dropped.
    const int maxRows = std::max(1, 25 - L.H - 3);
    L.N = std::min(L.N, maxRows * L.P);
    L.R = L.N / L.P + (L.N % L.P != 0 ? 1 : 0);

    for (int k = 1; k <= L.N; ++k) {
        L.items.push_back(prefixOf(prefix, k) + m.topic[static_cast<std::size_t>(k)]);
        L.W = std::max(L.W, static_cast<int>(L.items.back().size()));
    }
    // Too wide for the screen: the items are cut, then the margins narrowed.
    auto width = [&L] { return 2 * L.M + L.P * (L.W + 1) + 1; };
    while (width() > kMaxBoxWidth && L.W > 1) --L.W;
    if (width() > kMaxBoxWidth) L.M = std::max(0, (kMaxBoxWidth - 1 - L.P * (L.W + 1)) / 2);
    for (auto& it : L.items) it.resize(static_cast<std::size_t>(L.W), ' ');
    L.w = width();
    // A heading longer than the box widens it, with a blank column on either side, up to the
    // screen's limit; the items stay centred. The headings are cut to the box once it is placed.
    const int longest = static_cast<int>(std::max(m.heading1.size(), m.heading2.size()));
    if (longest > L.w + 1) {
        const int wider = std::min(longest + 1, kMaxBoxWidth);
        L.M += (wider - L.w) / 2;
        L.w = wider;
    }

    L.X1 = m.topLeftXY[1] != 0 ? m.topLeftXY[1] : (80 - L.w) / 2;
    L.X2 = L.X1 + L.w;
    if (L.X2 >= 80) {
        L.X2 = 80;
        L.X1 = 81 - L.w;
    }

    const int T = L.H + L.R + 3;
    L.Y1 = m.topLeftXY[2] != 0 ? m.topLeftXY[2] : (25 - T) / 2 + 1;
    if (L.Y1 + T - 1 > 25) {
        L.Y1 = 26 - T;
        L.Y2 = 24;
    } else {
        L.Y2 = L.Y1 + T - 2;
    }
    L.ruleY = L.Y1 + L.H - 1;

    const int boxWidth = L.X2 - L.X1 + 1;
    L.heading1 = m.heading1.substr(0, static_cast<std::size_t>(boxWidth));
    L.heading2 = m.heading2.substr(0, static_cast<std::size_t>(boxWidth));
    auto headX = [&](const std::string& h) {
        int len = static_cast<int>(h.size());
        return len >= boxWidth ? L.X1 : L.X1 + (boxWidth - len) / 2;
    };
    L.heading1X = headX(L.heading1);
    L.heading2X = headX(L.heading2);
    return L;
}

namespace {

struct Painter {
    const MenuRequest& m;
    const MenuLayout& L;

    uint8_t attr(int fgSlot, int bgSlot) const {
        return con::MakeAttr(m.colors[static_cast<std::size_t>(fgSlot)] & 15,
                             m.colors[static_cast<std::size_t>(bgSlot)] & 7);
    }

    void row(int y, uint8_t ch, uint8_t a) const {
        PaintText(L.X1, y, std::string(static_cast<std::size_t>(L.X2 - L.X1 + 1), static_cast<char>(ch)), a);
    }

    void item(int k, bool highlighted) const {
        const int x = L.itemX(k), y = L.itemY(k);
        if (highlighted) {
            PaintText(x - 1, y, std::string(1, static_cast<char>(MARKER)), attr(5, 2));
            PaintText(x, y, L.items[static_cast<std::size_t>(k - 1)], attr(1, 2));
        } else {
            PaintText(x - 1, y, " ", attr(3, 4));
            PaintText(x, y, L.items[static_cast<std::size_t>(k - 1)], attr(3, 4));
        }
    }

    void box() const {
        FillScreen(L.X1, L.Y1, L.X2, L.Y2, m.colors[3], m.colors[4], ' ');
        if (L.X1 > 1) {
            con::Screen& s = con::MutableScreen();
            auto shade = [&s](int x, int y) {
                if (x < 1 || x > con::kCols || y < 1 || y > con::kRows) return;
                con::Cell& c = s.at(x, y);
                c = con::Cell{' ', con::MakeAttr(con::AttrFg(c.attr), 0)};
            };
            for (int y = L.Y1 + 1; y <= L.Y2 + 1; ++y) shade(L.X1 - 1, y);
            for (int x = L.X1; x <= L.X2 - 2; ++x) shade(x, L.Y2 + 1);
        }
        row(L.Y1, TOPEDGE, attr(5, 4));
        int y = L.Y1 + 1;
        for (const std::string* h : {&L.heading1, &L.heading2}) {
            if (h->empty()) continue;
            PaintText(h == &L.heading1 ? L.heading1X : L.heading2X, y++, *h, attr(1, 4));
        }
        if (L.H > 0) row(L.ruleY, RULE, attr(5, 4));
        for (int k = 1; k <= L.N; ++k) item(k, false);
    }
};

}  // namespace

MenuAnswer ShowMenu(const MenuRequest& m, int first, bool window) {
    const MenuLayout L = LayOutMenu(m);
    const con::Screen saved = con::GetScreen();
    const Painter paint{m, L};
    paint.box();
    MenuAnswer answer{first, false};
    if (L.N == 0) {
        if (window) con::MutableScreen().cells = saved.cells;
        return answer;
    }

    int k = (first >= 1 && first <= L.N) ? first : 1;
    paint.item(k, true);
    auto moveTo = [&](int next) {
        if (next == k || next < 1 || next > L.N) return;
        paint.item(k, false);
        k = next;
        paint.item(k, true);
    };

    bool done = false;
    while (!done) {
        int key = GetKey();
        if (key >= 'a' && key <= 'z') key -= 32;
        const int col = (k - 1) % L.P + 1;
        switch (key) {
            case 208: case 205: case ' ': moveTo(k == L.N ? 1 : k + 1); break;  // Down Right Space
            case 200: case 203: moveTo(k == 1 ? L.N : k - 1); break;            // Up Left
            case 199: moveTo(1); break;                                         // Home
            case 207: moveTo(L.N); break;                                       // End
            case 13: case 133: done = true; break;                              // Enter, left button
            case 27: case 132:                                                  // Esc, right button
                if (m.allowEsc) {
                    answer.escaped = true;
                    done = true;
                } else {
                    moveTo(L.N);
                }
                break;
            case 128: moveTo(k - L.P); break;  // mouse up
            case 129: moveTo(k + L.P); break;  // mouse down
            case 130:                          // mouse left
                if (col > 1 || L.P == 1) moveTo(k - 1);
                break;
            case 131:  // mouse right
                if (col < L.P) moveTo(k + 1);
                break;
            default: {
                int hot = 0;
                if ((L.prefix == 1 || L.prefix == 3) && key >= '1' && key <= '9') hot = key - '0';
                if (L.prefix == 2 && key >= 'A' && key <= 'Z') hot = key - 'A' + 1;
                if (L.prefix == 3 && key >= 187 && key <= 196) hot = key - 186;
                if (hot >= 1 && hot <= L.N) {
                    moveTo(hot);
                    done = true;
                }
            }
        }
    }
    answer.choice = k;
    if (window) {
        // Only the cells go back: the console's cursor and colours were never touched.
        con::MutableScreen().cells = saved.cells;
    }
    return answer;
}

}  // namespace ui

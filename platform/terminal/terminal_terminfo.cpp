/*
 * Looks up terminal capabilities by their terminfo names and returns them as plain strings,
 * numbers and flags. Load has to succeed first; before that, and again after Unload, lookups
 * answer as if the capability were absent. Strings lose their padding marks when they are read, so
 * Format works on templates that are already stripped.
 */
#include "platform/terminal/terminal_terminfo.h"

#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace con::terminfo {
namespace {

// The terminal library holds one loaded description for the process.
bool descriptionLoaded = false;

// Padding ($<5>) only matters to terminals slower than any that runs this program.
std::string Unpadded(const char* s) {
    std::string r;
    for (; *s; ++s) {
        // "ab$<5>c" gives "abc": s is set to the '>' and the loop's ++s steps past it. A "$<" with
        // no closing '>' is copied as ordinary text.
        if (s[0] == '$' && s[1] == '<') {
            const char* e = s + 2;
            while (*e && *e != '>') ++e;
            if (*e == '>') {
                s = e;
                continue;
            }
        }
        r += *s;
    }
    return r;
}

const char* RawCap(const char* cap) {
    if (!descriptionLoaded) return nullptr;
    // tigetstr has two failure values, null for an absent capability and (char*)-1 for a name that
    // is no string capability; both become null here.
    char* s = tigetstr(cap);
    if (!s || s == reinterpret_cast<char*>(-1)) return nullptr;
    return s;
}

}  // namespace

bool Load() {
    int status = 0;
    // With a status pointer setupterm returns an error; without one it would print a message and
    // exit the process.
    descriptionLoaded = setupterm(nullptr, STDOUT_FILENO, &status) == OK;
    return descriptionLoaded;
}

void Unload() {
    if (!descriptionLoaded) return;
    del_curterm(cur_term);
    descriptionLoaded = false;
}

std::string Str(const char* cap) {
    const char* s = RawCap(cap);
    return s ? Unpadded(s) : std::string();
}

std::string Format(const std::string& capString, int p1, int p2) {
    if (capString.empty()) return {};
    // tiparm's result lies in a buffer the library reuses, so it is copied into the returned
    // string at once. A template with one parameter ignores p2.
    const char* s = tiparm(capString.c_str(), p1, p2);
    return s ? s : "";
}

int Num(const char* cap) { return descriptionLoaded ? tigetnum(cap) : -1; }
// tigetflag gives -1 for a name that is no flag, hence the test for more than zero.
bool Flag(const char* cap) { return descriptionLoaded && tigetflag(cap) > 0; }

TerminalCaps Caps() {
    TerminalCaps c;
    c.cup = Str("cup");
    c.clear = Str("clear");
    c.sgr0 = Str("sgr0");
    c.bold = Str("bold");
    c.blink = Str("blink");
    c.rev = Str("rev");
    c.setaf = Str("setaf");
    c.setab = Str("setab");
    c.op = Str("op");
    c.smacs = Str("smacs");
    c.rmacs = Str("rmacs");
    c.acsc = Str("acsc");
    c.enacs = Str("enacs");
    c.smcup = Str("smcup");
    c.rmcup = Str("rmcup");
    c.rmam = Str("rmam");
    c.smam = Str("smam");
    c.cnorm = Str("cnorm");
    c.cvvis = Str("cvvis");
    c.ss = Str("Ss");
    c.se = Str("Se");
    c.colors = Num("colors");
    c.am = Flag("am");
    c.xenl = Flag("xenl");
    return c;
}

}  // namespace con::terminfo

// What the printer tests share: running code on the scripted console, and environment
// variables set for one test.
#pragma once

#include <stdlib.h>

#include <string>

#include "platform/printerdev.h"
#include "platform/scriptbackend.h"

// Runs body with the script's keys; false when the script ran out of keys first.
template <class Body>
bool PlayScript(con::ScriptBackend& script, Body body) {
    con::BackendScope scope(script);
    try {
        body();
    } catch (const con::ScriptEnd&) {
        return false;
    }
    return true;
}

// Sets an environment variable for the lifetime of the object; the printer status is asked
// afresh on both changes.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
        prn::ForgetStatus();
    }
    ~EnvVar() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
        prn::ForgetStatus();
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

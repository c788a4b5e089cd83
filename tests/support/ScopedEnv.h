#pragma once
// An environment variable set (or unset) for the life of the object and
// given back its old value, or its absence, afterwards.
//
//     qdvtest::ScopedEnv ci("CI", nullptr);  // unset until the scope ends

#include <cstdlib>
#include <string>

namespace qdvtest {

class ScopedEnv {
public:
    // value null: the variable is unset.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* was = std::getenv(name)) {
            hadValue = true;
            old = was;
        }
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadValue)
            ::setenv(name.c_str(), old.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    std::string old;
    bool hadValue = false;
};

} // namespace qdvtest

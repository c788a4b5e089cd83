#pragma once
// Steps that undo what a scope began (a flag raised, a mode switched off
// for a load) however the scope ends: at a return, and when a failed
// allocation is thrown through it to the host's entry, which swallows it
// and leaves the instance to the host's next call.

#include <new>
#include <utility>

// Runs a step when the scope ends, unless it was dismissed: a scope that
// undoes its work itself at its end dismisses the step there, which then
// runs only when the scope is left early or thrown out of. A step that
// runs out of memory itself is left off there (nothing may leave a
// destructor: the host would end).
template <class Step>
class ScopeExit_c {
public:
    explicit ScopeExit_c(Step step) : step(std::move(step)) {}
    ~ScopeExit_c() {
        if (!armed)
            return;
        try {
            step();
        } catch (const std::bad_alloc&) {
        }
    }
    void dismiss() { armed = false; }
    ScopeExit_c(const ScopeExit_c&) = delete;
    ScopeExit_c& operator=(const ScopeExit_c&) = delete;

private:
    Step step;
    bool armed = true;
};

// A flag raised for a scope, and set back to what it was when the scope
// ends.
class FlagRaised_c {
public:
    explicit FlagRaised_c(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~FlagRaised_c() { flag = was; }
    FlagRaised_c(const FlagRaised_c&) = delete;
    FlagRaised_c& operator=(const FlagRaised_c&) = delete;

private:
    bool& flag;
    const bool was;
};

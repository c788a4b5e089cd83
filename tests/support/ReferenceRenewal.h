#pragma once
// The switches that renew stored references (the sound renders, the editor's
// page pictures): a test renews its reference only when its switch is
// exactly "1". Any other value compares as usual, so that "0", "false" or
// a typing slip can never overwrite a reference with what a fault made.
// Where CI is set (a CI machine) renewal is refused: a reference is renewed
// by hand after a deliberate change, never by the run that is to check it.
//
//     const qdvtest::Renewal r = qdvtest::renewalAsked("QDV_RENEW_SOUND_REFERENCES");
//     if (r.refused()) ADD_FAILURE() << r.refusal();

#include <cstdlib>
#include <string>

namespace qdvtest {

// The one value of a switch that renews.
inline constexpr const char* RenewValue = "1";
// Set on CI machines; no reference is renewed there.
inline constexpr const char* CiVariable = "CI";

struct Renewal {
    enum class Kind { Compare, Renew, Refused };
    Kind kind = Kind::Compare;
    std::string variable;  // the switch
    std::string value;     // its value; empty when unset or empty
    bool renews() const { return kind == Kind::Renew; }
    bool refused() const { return kind == Kind::Refused; }
    // The failure a refused renewal reports.
    std::string refusal() const {
        return variable + "=" + value + " is refused where " + CiVariable +
               " is set: references are renewed by hand after a deliberate change, not on a CI machine";
    }
    // A note for a mismatch when the switch holds a value that does not
    // renew (anything but "1", "0" and empty): why nothing was renewed.
    std::string ignoredNote() const {
        if (kind != Kind::Compare || value.empty() || value == "0")
            return {};
        return " (" + variable + "=" + value + " renews nothing: only " + variable + "=" + RenewValue + " renews)";
    }
};

// What the switch `variable` asks of this run.
inline Renewal renewalAsked(const char* variable) {
    Renewal r;
    r.variable = variable;
    const char* value = std::getenv(variable);
    r.value = value != nullptr ? value : "";
    if (r.value != RenewValue)
        return r;
    r.kind = std::getenv(CiVariable) != nullptr ? Renewal::Kind::Refused : Renewal::Kind::Renew;
    return r;
}

} // namespace qdvtest

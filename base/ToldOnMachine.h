#pragma once
// Facts of the whole machine told to the user once, however many plug-in
// libraries and processes of the user come to tell them: a preferences file
// that cannot be written, a line of it that cannot be read. QDV and QDV 32
// are two libraries, each with its own copy of this code, often loaded into
// one host, and two hosts may run at once; each would show its own box.
//
// A fact is claimed by the first that shows it: it binds a socket of the
// abstract namespace (no file on the disk) named by a digest of the user,
// the user's configuration folder and the fact's text, and keeps it open
// while its library stays loaded. Another claim of the same fact fails while
// any process holds it; once the process that told it ends, the fact may be
// told again. Where no socket can be made (a system without them, or more
// facts than MaxHeld), a claim succeeds: a fact is told rather than lost.

#include <string>

namespace ToldOnMachine {

// The most facts a library holds; those after it are told without a hold.
inline constexpr int MaxHeld = 64;

// True when the fact may be told now: no running library of this user has
// claimed it. From then on it counts as told until this library is
// unloaded (or forget is called).
bool claim(const std::string& fact);

// Lets go of every fact this library claimed, so that a test meets each
// first telling afresh.
void forget();

} // namespace ToldOnMachine

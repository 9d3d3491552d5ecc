// What the window tells the user to do when the line to the counter fails: the status
// button's tooltip about the port, and the line added to the message line after a read that
// ended as "Fehler".
#pragma once

#include "MainFormCore.h"

#include <string>

namespace odoline {

// The status button's tooltip: the port and that it is open, or why it is not and what to
// do (plug the adapter in, give the user access, close the other program, choose the port in
// the setup). The button opens the setup.
std::string PortStatusHint(const TCounterConnection& counter);

// What to do after a read that did not succeed (ok false): the counter did not answer at all,
// or not to every request. Empty after a read that succeeded, or one that ended for a reason
// the line does not cure and that the read says itself on the message line (a firmware the
// program does not take, another counter answering). Call it before the outcome is shown.
std::string ReadFailureRemedy(const TMainFormCore& core, bool ok);

}  // namespace odoline

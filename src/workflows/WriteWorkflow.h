// Writing the record on screen into the counter: value after value, each confirmed by
// reading it back, each control coloured by the outcome of its own write; then the whole
// counter is read again. Also the colouring step and the command lock shared with zeroing.
#pragma once

#include "MainFormCore.h"

#include <string_view>

namespace odoline {

// Colours a control by the outcome of its write: ColourOk or ColourFailed on edits, combo
// boxes, static texts and date pickers, and returns ok. Any other kind of control is left
// alone and the result is false. The text is not touched.
bool MarkWriteResult(bool ok, TControl& control);

// The wheel diameter as the write checks it: a decimal number from 700 to 1000 mm, or the
// text "9999" exactly. Empty or non-numeric text counts as 0 and is refused.
bool WheelDiameterAccepted(std::string_view text);

inline constexpr const char* NoAdapterMessage = "Es ist kein Lesegerät angeschlossen.";
inline constexpr const char* DiameterMessage =
    "Unzulässiger Raddurchmesser!\r\rZulässiger Bereich 700..1000 mm!";

// The write button's handler. Checks the port and the diameter (a message box and nothing
// else when either fails), then writes the 24 values in order and stops at the first that
// is not confirmed; after a complete write the counter is read again (SchreibenBtn). The
// closing steps (IsGeandert cleared, operation status, buttons back after 3000 ms) always
// run; an error of the port itself is rethrown after them, and the value that was being
// written when it came is marked as failed.
// Returns true only when every value was confirmed.
bool DatenSchreibenExecute(TMainFormCore& core);

}  // namespace odoline

// Zeroing a counter: the access code and the editor's name are asked for, the name is
// stored in the counter, the counter is zeroed with the PC's date and time, and after five
// seconds its new readings are shown.
//
// The dialog is behind INullstellungDialog, so the same steps run with the Qt dialog, from
// the command line and in tests.
#pragma once

#include "MainFormCore.h"
#include "protocol/RecordFields.h"

#include <optional>
#include <string>
#include <string_view>

namespace odoline {

// How the zeroing dialog closed: OK lets the zeroing go on; Cancel ("Abbruch", closing the
// window) and Abort (a wrong entry, Escape) end it.
enum class TModalResult { None = 0, Ok = 1, Cancel = 2, Abort = 3 };

// The most characters each entry may have: the counter's "Bearbeiter" field holds 8
// bytes; the access code field takes 4 when typed, or as many as the configured code has.
inline constexpr std::size_t ZugangscodeMaxLength = 4;
inline constexpr std::size_t BearbeiterMaxLength = ZusatzdatenLen("Bearbeiter");

struct TNullstellungAnswer {
    TModalResult result = TModalResult::Cancel;
    std::string code;  // text of BerechtigungLEdit
    std::string name;  // text of BearbeiterLEdit
};

class INullstellungDialog {
public:
    virtual ~INullstellungDialog() = default;
    // Shows the dialog modally with zugangscode as the expected access code and returns
    // how it closed with the texts of its two fields.
    virtual TNullstellungAnswer Execute(const std::string& zugangscode) = 0;
};

// The message (one line) that refuses a name longer than the counter's field (the on-screen
// keyboard has no limit), or nothing when it fits. Counted in characters. Callers add what
// happens to the entry. The access code has no such limit: it is compared whole.
std::optional<std::string> NullstellungLengthRefusal(std::string_view name);

// How many characters the access code field takes when typed: 4, or the configured code's
// length when that is longer.
std::size_t ZugangscodeTypingLimit(std::string_view zugangscode);

// What the counter gives back as its zeroing time ("DD.MM.YY-hh:mm") after a zeroing with
// the zeroing text zeroingText ("DD.MM.YYwhh:mm:ss").
std::string ZeroingReadBackText(std::string_view zeroingText);

// The decision of the dialog's Ok button: OK when the code equals the expected one exactly
// (letter case counts, an empty expected code accepts only an empty code) and a name is
// given, otherwise Abort. No message says which entry was wrong.
TModalResult NullstellungOkResult(std::string_view code, std::string_view zugangscode, std::string_view name);

// Outcome of a zeroing command.
enum class TZeroingResult {
    NotRun,   // the dialog did not close with OK: nothing changed, nothing sent
    Refused,  // an entry longer than its field: a message, nothing changed, nothing sent
    Failed,   // steps ran; a write, the zeroing or a read-back failed ("Fehler")
    Ok,       // the name is stored, the counter zeroed and every read-back as expected,
              // the zeroing time the counter holds included
};

// The zeroing button's handler. ZUGANGSCODE is looked up in the preset at every call
// (empty when missing). While the steps run, the read, write and zeroing buttons are
// locked; the closing status and the buttons come back however the steps end, and an
// error of the port itself is rethrown after them.
// The counter's serial and wagon number are asked for first (with a record on screen they
// must be its counter's: otherwise nothing is sent), again right before the zeroing command
// and after the last read-back; another or a silent counter stops the steps with a message.
// What was sent goes into the history, confirmed or not. zeroSent (when given): whether the
// zeroing command went out, so that the counter may be zeroed even when the result is Failed.
TZeroingResult NullBtnClick(TMainFormCore& core, INullstellungDialog& dialog, bool* zeroSent = nullptr);

// Names, for the zeroing dialog, the counter whose record is on screen: its wagon and serial
// number as this run read them ("Wagen 31 80 4795 218-3 · Seriennummer 2010-0001"). A wagon
// number changed on screen since is not the counter's and is not named; without a counter
// read in this run the text says so.
std::string ZeroingCounterText(const TMainFormCore& core);

}  // namespace odoline

// Writing the record on screen into the counter: value after value, each confirmed by
// reading it back, each control coloured by the outcome of its own write; then the whole
// counter is read again. Also the colouring step and the command lock shared with zeroing.
#pragma once

#include "CounterIdentity.h"
#include "HistoryRecorder.h"
#include "MainFormCore.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// Colours a control by the outcome of its write: ColourOk or ColourFailed on edits, combo
// boxes, static texts and date pickers, and returns ok. Any other kind of control is left
// alone and the result is false. The text is not touched.
bool MarkWriteResult(bool ok, TControl& control);

// The wheel diameter as the write checks it: a decimal number from 700 to 1000 mm, or the
// text "9999" exactly. Empty or non-numeric text counts as 0 and is refused.
bool WheelDiameterAccepted(std::string_view text);

inline constexpr const char* NoAdapterMessage =
    "Es ist kein Lesegerät angeschlossen.\r\rBitte das Lesegerät einstecken; steckt es, im Setup den "
    "richtigen Anschluss wählen.";
inline constexpr const char* NoRecordReadMessage =
    "Es wurde in diesem Programmlauf noch kein Zähler gelesen, dessen Daten geschrieben werden "
    "könnten.\r\rBitte lesen Sie den Zähler zuerst mit „Lesen“, ändern Sie dann die Werte und "
    "schreiben Sie sie.\rEs wurde nichts an den Zähler gesendet.";
inline constexpr const char* DiameterMessage =
    "Unzulässiger Raddurchmesser!\r\rZulässiger Bereich 700..1000 mm!";

// Why the record on screen may not be written, or nothing: no counter read in this run
// (NoRecordReadMessage), or a value the user cannot see as a value (a failed or missing
// reading, named by its caption) that was neither typed nor picked since. only: the values
// a WriteRecord would write (nothing: all of them); the others do not count.
std::optional<std::string> WriteRefusal(TScreenModel& s, TCounterConnection& counter,
                                        const std::optional<std::set<const TControl*>>& only = std::nullopt);

// The write button's handler. Checks the port, WriteRefusal and the diameter (a message box
// and nothing else when one fails); then reads the serial and wagon number of the counter on
// the line and sends nothing unless they are RecordSerial and RecordWagon. Writes the 24
// values in order, asking again before every further value and after the last whether it is
// the same counter (the wagon number written by row 2 from then on), and stops at the first
// value that is not confirmed (named in the message line) or at another or silent counter
// (a message box says what reached which counter; the value confirmed last before it counts
// as not confirmed). What was sent of a write that stopped goes into the history. After a
// complete write the counter is read again (SchreibenBtn), which must be the same one. The
// closing steps (IsGeandert cleared, operation status, buttons back after 3000 ms) always
// run; an error of the port itself is rethrown after them, and the value that was being
// written when it came is marked as failed. Returns true only when every value was confirmed.
bool DatenSchreibenExecute(TMainFormCore& core);
// The same, asking confirm() once the checks have passed and before anything is sent;
// false there ends the command with nothing sent and the edits kept.
using TWriteConfirmation = std::function<bool()>;
bool DatenSchreibenExecute(TMainFormCore& core, const TWriteConfirmation& confirm);

// The same write for odoline-cli, which can ask for less and needs to know more.
struct TWriteOutcome {
    bool Written = false;    // every value asked for was confirmed (DatenSchreibenExecute's result)
    bool ReadAgain = false;  // and the read that follows read the whole counter
    // What reached the counter whose record is on screen: the values confirmed, and those sent
    // without confirmation (it may hold them or its old ones). Both empty: nothing was sent.
    std::vector<TSentRow> Confirmed, Unconfirmed;
    // Another counter reached while writing (the adapter moved on), and the values that may
    // have gone to it.
    std::optional<TCounterIdentity> OtherCounter;
    std::vector<TSentRow> OtherUnconfirmed;
};
// only: the controls whose values are written (any of the wheelset buttons stands for the
// wheelset that carries the counter); the rows of the other values are left out, and so are
// they in WriteRefusal, except the lines that follow from a given value (the IS2 line from
// the IS2 date, the wheelset line from the carrying wheelset or the number of that
// wheelset). The diameter is checked only when it is written. Nothing: every value, as
// DatenSchreibenExecute.
TWriteOutcome WriteRecord(TMainFormCore& core, const std::optional<std::set<const TControl*>>& only,
                          const TWriteConfirmation& confirm = {});

}  // namespace odoline

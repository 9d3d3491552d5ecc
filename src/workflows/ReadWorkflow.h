// Reading a counter into the main window: the read command, the read itself, the logbook
// and the export files, and the operation feedback shared with writing and zeroing.
//
// Everything works on TMainFormCore (screen model, device link, environment), so the same
// read runs in the window, headless and in tests.
#pragma once

#include "MainFormCore.h"
#include "record/Dates.h"
#include "record/ExportFiles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// The read button's text on the tool bar when the port is not open, with what to do.
inline constexpr const char* NoAdapterStatusText =
    "Fehler: \rKein Lesegerät angeschlossen!\rLesegerät einstecken oder im Setup den Anschluss wählen.";

// The button that started a read: a read of its own, or the read after a write.
enum class TReadSender { LesenBtn, SchreibenBtn };

// Puts one value read from the counter on its control: the cleaned text on ColourOk, or
// "-" (date pickers: "  --.--.----") on ColourFailed when ok is false. Returns whether a
// value is shown.
bool ShowDeviceValue(TProgramContext& context, bool ok, std::string_view text, TControl& control);

// Puts a value that an operation did not reach on its control: "-" (date pickers
// "  --.--.----", the gauge at 0) on ColourNeutral, state NotReached. The wheelset buttons
// keep the button down and only change their state.
void ShowNotReached(TControl& control);

// Every control that shows a value of the counter: record, readings, wheelset kilometres
// and the wheelset buttons.
std::vector<TControl*> RecordValueControls(TScreenModel& s);

// The time of day of the zeroing when there is none to show.
inline constexpr std::string_view ZeroingTimeNotShown = "--:--:--";

// The zeroing time as ReadZeroingTime gives it ("DD.MM.YY-hh:mm"): the date through
// ShowDeviceValue into NullDatumText, the time of day into NullZeitText (ZeroingTimeNotShown
// on ColourFailed when ok is false).
void ShowZeroingTime(TProgramContext& context, TScreenModel& s, bool ok, std::string_view text);

// Marks the start (starting = true) or the end of a device operation on the tool bar.
// word: "lesen" or "schreiben".
void ShowOperationStatus(TMainFormCore& core, std::string_view word, bool starting, bool ok);

// Locks the read and write buttons; called again, releases them after 3000 ms (the write
// button only in master mode). Returns true.
bool ToggleReadWriteButtons(TMainFormCore& core);

// While a read, a write or a zeroing runs, no other device command can be started from a click
// that the link lets through between two exchanges: the read, write and zeroing buttons
// are disabled. UnlockDeviceCommands gives them back as the preset has them (read always,
// write and zeroing in master mode).
void LockDeviceCommands(TScreenModel& s);
void UnlockDeviceCommands(TScreenModel& s, const TProgramContext& context);

// One device operation, from the lock of the commands to the closing status. However the
// operation ends (its result, a refusal on the way, a port fault, the user closing the
// window), the destructor shows the result, gives back the buttons (after three seconds for
// a read or a write, at once when the window is closing), the port polling and the cursor.
enum class TOperationKind { Read, Write, Zeroing };

class TDeviceOperation {
public:
    TDeviceOperation(TMainFormCore& core, TOperationKind kind);
    ~TDeviceOperation();
    TDeviceOperation(const TDeviceOperation&) = delete;
    TDeviceOperation& operator=(const TDeviceOperation&) = delete;

    void SetOk(bool ok) noexcept { ok_ = ok; }
    // Nothing of the record was sent (keep = true): the edits stay marked as unsaved.
    void KeepEdits(bool keep = true) noexcept { keepEdits_ = keep; }

private:
    TMainFormCore& core_;
    TOperationKind kind_;
    bool ok_ = false;
    bool keepEdits_ = false;
};

// The battery gauge from the usage value and the battery date shown in BatterieText.
void ShowBatteryStatus(TProgramContext& context, TScreenModel& s, float usage);

// Adds a logbook line to Fahrtenbuch and as a new last row to the grid; returns the new
// number of lines.
int AppendLogbookLine(TRecordOnScreen& record, const std::string& line);

// The message box of a file that failed to save (kind 1) or an unexpected error (kind 3).
void ShowResultMessage(TProgramContext& context, std::string_view caption, int kind,
                       std::string_view fileName);

// The whole read; returns true when every value was read and both files (logbook file
// only for LesenBtn) were prepared. The serial number is asked for first and again after the
// logbook: a counter that differs at the end (the adapter moved on to another wagon) ends the
// read as "Fehler" with its message, nothing of the counter on screen, no file and no
// history entry; only a counter that answers the same both times becomes the one whose
// record is on screen (RecordSerial). expectedSerial: a read after a write, which must find
// the counter written (another one is not read). The one exception it lets go is
// EOperationCancelled (the window is closing), after it has removed the files it saved.
bool ReadCounter(TMainFormCore& core, TReadSender sender,
                 std::optional<std::string> expectedSerial = std::nullopt);

// What the message line tells after a read: where the export files went, or that none (or
// only one) were written; a message the read itself put there stays.
std::string ReadOutcomeText(const TRecordOnScreen& record, const TProgramContext& context);

// The read button: confirmation after edits, port check, then the read between the
// button lock and the operation status. Returns the read's result (false when it did not
// run).
bool DatenLesenClick(TMainFormCore& core);

}  // namespace odoline

// The Qt-free half of the main window TMainForm, in three parts: the program's context, the
// record on screen and the counter connection; the window's key filter.
#pragma once

#include "ComPort.h"
#include "PlatformConfig.h"
#include "ScreenModel.h"
#include "WorkflowEnvironment.h"
#include "history/HistoryDatabase.h"
#include "link/LinkIR232.h"
#include "record/NumberFormat.h"
#include "settings/DataFolders.h"
#include "settings/Preset.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace odoline {

// The program's version: the first three numbers of project(VERSION ...) joined by "."
// ("2.2.2" for 2.2.2.124), from OdolineVersion.h.
std::string ProgramVersion();

// The window's key filter: a typed character passes when its code is 3 (Ctrl+C),
// 8 (Backspace), 22 (Ctrl+V) or 32..126; everything else (Enter, Escape, Ctrl+X, umlauts,
// "ß") is dropped before it reaches a field.
bool MainFormKeyAllowed(char32_t ch);

// The program's context: its surroundings, settings and folders, and the history. The same
// for every counter and every record.
struct TProgramContext {
    TProgramContext(IWorkflowEnvironment& env, TPresetStore& preset, TDataFolders folders,
                    TPlatformConfig config);
    TProgramContext(const TProgramContext&) = delete;
    TProgramContext& operator=(const TProgramContext&) = delete;

    const TPlatformConfig Config;
    IWorkflowEnvironment& Env;
    TPresetStore& Preset;  // the setup editor's text; every reader looks keys up here
    const TDataFolders Folders;
    TNumberSeparators Separators;  // of the system's locale, fixed at creation
    bool MasterMode = false;       // MASTER=1: editing, writing and zeroing allowed
    bool ShowBildTasten = false;   // BILDTASTEN=JA: on-screen keyboard on field entry
    std::string Version;           // set at the first activation
    // The history of the operations, opened at its first use (HistoryRecorder.h).
    THistoryDatabase History;
    // A failure of the history has been reported once in this run; further ones are not.
    bool HistoryFailureShown = false;
    // Every read reads the whole logbook (odoline-cli read --full; the preset's VOLL_LESEN=1
    // does the same).
    bool FullReadAlways = false;
};

// The record on screen: what the window shows of one wagon, and what was made of it.
struct TRecordOnScreen {
    TScreenModel Screen;
    bool IsGeandert = false;                    // the record on screen may differ from the counter
    std::vector<std::string> Fahrtenbuch;       // logbook export lines
    std::vector<std::string> Wartungsdaten;     // maintenance export lines
    std::vector<std::string> SavedExportFiles;  // full names of the files the last read saved
};

// How far the running read, write or zeroing has come, for the window's progress bar: Done
// of Total steps of its current part (a read's record, its logbook, a write's values).
struct TOperationProgress {
    int Done = 0;
    int Total = 0;  // 0: not known yet
    // False from the step on that "Abbrechen" does not cut short (the zeroing once the counter
    // is told to zero: its new readings are shown to the end). Closing the window still does.
    bool Cancellable = true;

    void Begin(int total) noexcept
    {
        Done = 0;
        Total = total;
    }
    void Step() noexcept
    {
        if (Done < Total)
            ++Done;
    }
};

// The counter on the line: the serial port and the device link, which counter gave the
// record on screen, and the operation that runs on it.
struct TCounterConnection {
    // config: the port folder of Serial1 and the trace switch of Link; env: the link sleeps
    // and lets the window breathe through it between exchanges.
    TCounterConnection(const TPlatformConfig& config, IWorkflowEnvironment& env);
    TCounterConnection(const TCounterConnection&) = delete;
    TCounterConnection& operator=(const TCounterConnection&) = delete;

    TComPort Serial1;
    TLinkIR232 Link;
    int Com = 1;  // port number from the preset
    // The serial number of the counter whose record is on screen, as the last read in this
    // run got it (and confirmed at its end); empty before any read and after a read that did
    // not get it. A write goes only to the counter that gives this number.
    std::string RecordSerial;
    // The wagon number that counter gave (IdentityText), after a write the one it confirmed;
    // none when it is not known. A write or a zeroing goes only to a counter with this number.
    std::optional<std::string> RecordWagon;
    // The firmware version ("1.2") of the counter that gave RecordSerial.
    std::string RecordFirmware;
    // The last read took the logbook entries it knew from the history and read only these
    // many after them from the counter; none after a full read.
    std::optional<int> NewLogbookDays;
    bool OperationRunning = false;  // a read, write or zeroing is under way
    // The user closed the window during an operation and confirmed, or pressed "Abbrechen"
    // while Progress.Cancellable: it stops before its next exchange (EOperationCancelled).
    bool CancelRequested = false;
    TOperationProgress Progress;  // of the operation under way
    std::uint32_t StartZeit = 0;  // tick counts of the current operation (ms)
    std::uint32_t StopZeit = 0;

    // During a device operation the window processes its messages at most this often
    // (four times a second, the pace at which it shows the logbook): live to the eye, and
    // cheap next to the line's own time.
    static constexpr std::uint32_t ExchangeMessagesIntervalMs = 250;

private:
    void ProcessMessagesBetweenExchanges();
    IWorkflowEnvironment& env_;
    bool messagesProcessed_ = false;
    std::uint32_t lastMessagesMs_ = 0;
};

// The Qt-free half of the main window TMainForm: the program's context, the record on screen
// and the counter connection, and the handlers of the window's lifecycle that decide
// something (preset, first activation, port polling, result timer).
//
// The Qt window owns one TMainFormCore, shows its Record.Screen and calls these handlers from
// its events. The read, write and zeroing take the whole core; everything else takes the
// parts it uses. With THeadlessEnvironment the same object runs without Qt.
class TMainFormCore {
public:
    TMainFormCore(IWorkflowEnvironment& env, TPresetStore& preset, TDataFolders folders,
                  TPlatformConfig config);
    TMainFormCore(const TMainFormCore&) = delete;
    TMainFormCore& operator=(const TMainFormCore&) = delete;

    TProgramContext Context;
    TRecordOnScreen Record;
    TCounterConnection Counter;

    // Reloads the preset file from UserDataDir and applies it: MasterMode, the enabled
    // groups and buttons, read-only fields, port name and speed (the port is neither opened
    // nor closed), status caption, ShowBildTasten; clears IsGeandert.
    void ApplyPreset();

    // First activation (runs once; later calls do nothing): opens the port, sets Version,
    // the caption "Odoline - V" + Version, the status caption, the IS2 date (now), the grid
    // header, the colour scheme and the idle tool bar. Returns true when it ran.
    bool FormActivate();
    bool Activated() const noexcept { return activated_; }

    // PortTimer tick: close and re-open the port, then show its state.
    void PortTimerTimer();
    // Timer tick: hides a shown result ("Ok"/"Fehler" in the ActionBtn caption) and puts
    // the interval back to 1000 ms. The height check stays with the window.
    void TimerTimer();
    // Status picture from the port's state (7 open, 6 closed); called before the tool bar
    // is drawn.
    void UpdateStatusPicture();
    // Closing the window: the port is closed, the line lists emptied.
    void FormClose();

private:
    void ApplyColourScheme();
    bool activated_ = false;
    bool timerBusy_ = false;
};

}  // namespace odoline

#include "ReadWorkflow.h"
#include "LogbookRead.h"

#include "CounterIdentity.h"
#include "Environment.h"
#include "ErrorModel.h"
#include "HistoryRecorder.h"
#include "Remedies.h"
#include "record/Battery.h"
#include "record/Dates.h"
#include "record/ExportFiles.h"
#include "record/Logbook.h"
#include "record/NumberFormat.h"
#include "record/ReadRules.h"
#include "text/Codepage1252.h"
#include "text/DeviceText.h"
#include "text/TextNumbers.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

namespace odoline {

namespace {

using namespace std::chrono;

// Characters [from, from + count) of a text counted in characters (1-based from), as the
// record's date and time texts are cut.
std::string Chars(std::string_view text, std::size_t from, std::size_t count)
{
    const std::u16string wide = Utf8ToUtf16(text);
    if (from < 1 || from > wide.size())
        return {};
    return Utf16ToUtf8(std::u16string_view(wide).substr(from - 1, count));
}

}  // namespace

bool ShowDeviceValue(TProgramContext& context, bool ok, std::string_view text, TControl& control)
{
    const std::string clean = ok ? CleanDeviceText(text) : std::string();
    bool shown = ok;
    switch (control.Kind()) {
    case TControlKind::ComboBox: {
        auto& combo = static_cast<TComboBox&>(control);
        if (!ok) {
            combo.SetItemIndex(-1);
            combo.SetText("-");
            combo.SetColor(ColourFailed);
            break;
        }
        int i = FindItemContaining(clean, combo.Items());
        if (i < 0 && clean.empty()) {
            // No item contains the empty text: reuse an empty entry rather than adding one per read.
            const auto& items = combo.Items();
            const auto it = std::find(items.begin(), items.end(), std::string());
            if (it != items.end())
                i = static_cast<int>(it - items.begin());
        }
        if (i < 0)
            i = combo.AddItem(clean);
        combo.SetItemIndex(i);
        combo.SetColor(ColourOk);
        break;
    }
    case TControlKind::DatePicker: {
        auto& picker = static_cast<TDatePicker&>(control);
        const TPickerDisplay display = DatePickerDisplay(ok, clean, DayNumberOf(context.Env.Now()));
        if (display.ok)
            picker.SetDateTime(LocalDateTimeOf(display.date, display.secondsOfDay));
        picker.SetDisplayFormat(display.format);
        picker.SetColor(display.ok ? ColourOk : ColourFailed);
        shown = display.ok;
        break;
    }
    default:
        control.SetText(ok ? clean : "-");
        control.SetColor(ok ? ColourOk : ColourFailed);
        break;
    }
    // After the text: an edit's change event marks it as edited.
    control.SetValueState(shown ? TValueState::Read : TValueState::Failed);
    return shown;
}

void ShowNotReached(TControl& control)
{
    switch (control.Kind()) {
    case TControlKind::ComboBox: {
        auto& combo = static_cast<TComboBox&>(control);
        combo.SetItemIndex(-1);
        combo.SetText("-");
        break;
    }
    case TControlKind::DatePicker:
        static_cast<TDatePicker&>(control).SetDisplayFormat(PickerFormatFailed);
        break;
    case TControlKind::Gauge:
        static_cast<TGauge&>(control).SetPosition(0);
        break;
    case TControlKind::SpeedButton:
        break;  // the radio group always has a button down; its state tells it was not read
    default:
        control.SetText("-");
        break;
    }
    if (control.Kind() != TControlKind::SpeedButton)
        control.SetColor(ColourNeutral);
    control.SetValueState(TValueState::NotReached);
}

std::vector<TControl*> RecordValueControls(TScreenModel& s)
{
    std::vector<TControl*> out;
    for (const TRecordField& field : RecordFieldTable)
        if (field.ControlKind != TFieldControl::WheelsetButtons)
            out.push_back(&s.FieldControl(field));
    for (int n = 1; n <= 6; ++n) {
        out.push_back(&s.RadsKMText(n));
        out.push_back(&s.RadsBtn(n));
    }
    return out;
}

void ShowZeroingTime(TProgramContext& context, TScreenModel& s, bool ok, std::string_view text)
{
    ShowDeviceValue(context, ok, Chars(text, 1, 8), s.NullDatumText);
    s.NullZeitText.SetText(ok ? Chars(text, 10, 8) : std::string(ZeroingTimeNotShown));
    s.NullZeitText.SetColor(ok ? ColourOk : ColourFailed);
    s.NullZeitText.SetValueState(ok ? TValueState::Read : TValueState::Failed);
}

void ShowOperationStatus(TMainFormCore& core, std::string_view word, bool starting, bool ok)
{
    auto& s = core.Record.Screen;
    if (starting) {
        core.Context.Env.SetBusyCursor(true);
        core.Counter.StartZeit = core.Counter.StopZeit = core.Context.Env.TickCountMs();
        s.ActionBtn.SetImageIndex(word == "lesen" ? TScreenModel::PicReading : TScreenModel::PicWriting);
        s.ActionBtn.SetText(word);
        s.ActionBtn.SetColor(ColourNeutral);
        s.ActionBtn.SetVisible(true);
        s.PortTimer.SetEnabled(false);
    } else {
        // A failure must not look like a success at a glance: its own picture and colour.
        s.ActionBtn.SetImageIndex(ok ? TScreenModel::PicResult : TScreenModel::PicResultFailed);
        s.ActionBtn.SetColor(ok ? ColourOk : ColourFailed);
        core.Counter.StopZeit = core.Context.Env.TickCountMs();
        s.ActionBtn.SetText(
            OperationResultCaption(ok, milliseconds(core.Counter.StopZeit - core.Counter.StartZeit),
                                   word == "lesen" ? core.Counter.NewLogbookDays : std::nullopt));
        // The result stays for ten seconds, also after a result shown a moment ago.
        s.Timer.Restart(10000);
        core.Context.Env.SetBusyCursor(false);
        core.Context.Env.PlayResultSound();
        s.PortTimer.SetEnabled(true);
    }
    core.Context.Env.ProcessMessages();
}

bool ToggleReadWriteButtons(TMainFormCore& core)
{
    auto& s = core.Record.Screen;
    if (s.LesenBtn.Enabled()) {
        s.LesenBtn.SetEnabled(false);
        s.SchreibenBtn.SetEnabled(false);
    } else {
        if (!core.Counter.CancelRequested)  // a closing window does not wait
            core.Context.Env.Sleep(milliseconds(3000));
        s.LesenBtn.SetEnabled(true);
        if (core.Context.MasterMode)
            s.SchreibenBtn.SetEnabled(true);
    }
    return true;
}

void LockDeviceCommands(TScreenModel& s)
{
    s.LesenBtn.SetEnabled(false);
    s.SchreibenBtn.SetEnabled(false);
    s.NullBtn.SetEnabled(false);
}

void UnlockDeviceCommands(TScreenModel& s, const TProgramContext& context)
{
    s.LesenBtn.SetEnabled(true);
    s.SchreibenBtn.SetEnabled(context.MasterMode);
    s.NullBtn.SetEnabled(context.MasterMode);
}

TDeviceOperation::TDeviceOperation(TMainFormCore& core, TOperationKind kind) : core_(core), kind_(kind)
{
    core_.Counter.OperationRunning = true;
    core_.Counter.Progress = {};
    if (kind_ == TOperationKind::Zeroing) {
        LockDeviceCommands(core_.Record.Screen);
    } else {
        ToggleReadWriteButtons(core_);
        core_.Record.Screen.NullBtn.SetEnabled(false);
        if (kind_ == TOperationKind::Write) {
            core_.Record.IsGeandert = false;
            // Each value is taken from the screen when its row runs: what is typed meanwhile
            // would show as written without having been sent.
            for (int n = 1; n <= 10; ++n)
                core_.Record.Screen.GroupBox(n).SetEnabled(false);
        }
    }
    core_.Record.Screen.SpacePanel.SetText("");
    ShowOperationStatus(core_, kind_ == TOperationKind::Read ? "lesen" : "schreiben", true, false);
}

TDeviceOperation::~TDeviceOperation()
{
    try {
        if (kind_ != TOperationKind::Zeroing)
            core_.Record.IsGeandert = keepEdits_;
        ShowOperationStatus(core_, kind_ == TOperationKind::Read ? "lesen" : "schreiben", false, ok_);
        if (kind_ != TOperationKind::Zeroing)
            ToggleReadWriteButtons(core_);
    } catch (...) {
        // Nothing may leave a destructor; the buttons below come back in any case.
    }
    UnlockDeviceCommands(core_.Record.Screen, core_.Context);
    if (kind_ == TOperationKind::Write)
        for (int n = 1; n <= 10; ++n)
            core_.Record.Screen.GroupBox(n).SetEnabled(core_.Context.MasterMode);
    core_.Record.Screen.PortTimer.SetEnabled(true);
    core_.Context.Env.SetBusyCursor(false);
    core_.Counter.OperationRunning = false;
}

void ShowBatteryStatus(TProgramContext& context, TScreenModel& s, float usage)
{
    auto& gauge = s.BatteryStatusGauge;
    const int percent = EstimateBatteryPercent(s.BatterieText.Text(), usage, DayNumberOf(context.Env.Now()));
    gauge.SetBarColor(BatteryColour(percent));
    gauge.SetColor(percent >= BatteryLowPercent ? ColourNeutral : ColourFailed);
    gauge.SetPosition(percent);
    gauge.SetValueState(TValueState::Read);
}

int AppendLogbookLine(TRecordOnScreen& record, const std::string& line)
{
    record.Fahrtenbuch.push_back(line);
    const int count = static_cast<int>(record.Fahrtenbuch.size());
    auto& grid = record.Screen.FahrtenGrid;
    grid.SetRowCount(count + 1);
    grid.SetRow(count, SplitLogbookLine(line));
    return count;
}

void ShowResultMessage(TProgramContext& context, std::string_view caption, int kind,
                       std::string_view fileName)
{
    context.Env.ShowMessage(ResultMessageText(static_cast<TResultMessageKind>(kind), fileName),
                            std::string(caption), TMessageIcon::Error, false);
}

namespace {

class TReadCounter {
public:
    TReadCounter(TMainFormCore& core, TReadSender sender, std::optional<std::string> expectedSerial)
        : core_(core), s_(core.Record.Screen), link_(core.Counter.Link), sender_(sender),
          expectedSerial_(std::move(expectedSerial))
    {
    }

    bool Run()
    {
        actionWord_ = sender_ == TReadSender::LesenBtn ? ActionWordRead : ActionWordWrite;
        const LocalDateTime now = core_.Context.Env.Now();
        timeStamp_ = FormatTimeStamp(CivilDateTimeOf(now));
        today_ = DayNumberOf(now);
        allOk_ = false;

        s_.FahrtenStatus.SetText("-");
        s_.FahrtenStatus.SetColor(ColourNeutral);
        s_.FahrtenGrid.SetRowCount(2);
        s_.FahrtenGrid.SetRow(1, {});
        core_.Record.Fahrtenbuch.clear();
        core_.Record.SavedExportFiles.clear();
        // Nothing of the wagon read before stays on screen looking read, and no record on
        // screen may be written until this counter has given its serial number.
        core_.Counter.RecordSerial.clear();
        core_.Counter.RecordWagon.reset();
        core_.Counter.RecordFirmware.clear();
        core_.Counter.NewLogbookDays.reset();
        for (TControl* c : RecordValueControls(s_))
            ShowNotReached(*c);
        s_.NullZeitText.SetText(ZeroingTimeNotShown);

        try {
            if (!ReadRecordAndReadings())
                return false;
        } catch (const EOperationCancelled&) {
            DropSavedFiles();
            throw;
        } catch (const std::exception&) {
            // Whatever was shown so far stays; the read is not complete.
            allOk_ = false;
            ShowResultMessage(core_.Context, MaintenanceCaption, 3, {});
        }
        try {
            if (allOk_)
                ReadLogbook();
        } catch (const EOperationCancelled&) {
            DropSavedFiles();
            throw;
        } catch (const std::exception&) {
            allOk_ = false;
        }
        s_.FahrtenGrid.ClearSelection();
        if (!ConfirmSameCounter())
            return false;
        SaveExportFiles();
        // A write's read is part of the write, which records itself.
        if (allOk_ && sender_ == TReadSender::LesenBtn)
            RecordHistory(core_.Context, HistoryEntryOf(core_.Record, core_.Counter, THistoryKind::Read,
                                                        *HistoryTimeFromStamp(timeStamp_)));
        if (allOk_ && logbookComplete_)
            KeepLogbookEntries(core_.Context, firstSerial_, zeroing_, entries_, keepFrom_);
        return allOk_;
    }

private:
    // A read cut short leaves no file behind.
    void DropSavedFiles()
    {
        for (const std::string& path : core_.Record.SavedExportFiles) {
            std::error_code ec;
            std::filesystem::remove(Utf8Path(path), ec);
        }
        core_.Record.SavedExportFiles.clear();
    }

    // Steps up to the maintenance export. False for the early ends (no answer, firmware,
    // another counter than the write's).
    bool ReadRecordAndReadings()
    {
        // The serial number comes first and again last (ConfirmSameCounter): every value
        // between the two is then this counter's.
        std::string serial;
        int major = 0, minor = 0;
        allOk_ = link_.ReadSerialNumber(serial) && link_.ReadFirmwareVersion(major, minor);
        if (!allOk_) {
            s_.Caption.SetText("Odoline - V" + core_.Context.Version + "  -  Lesefehler - ");
            return false;
        }
        s_.Caption.SetText("Odoline - V" + core_.Context.Version + "  ·  Firmware - LLZ V" +
                           std::to_string(major) + "." + std::to_string(minor));
        firmware_ = std::to_string(major) + "." + std::to_string(minor);
        if (!FirmwareAccepted(major, minor)) {
            s_.SpacePanel.SetText("Fehler: Falsche Firmware Version!");
            return false;
        }
        firstSerial_ = IdentityText(serial);
        // Shown whenever it was read: the user must see which counter answered.
        allOk_ = ShowDeviceValue(core_.Context, true, serial, s_.SerienNrText) && allOk_;
        if (expectedSerial_ && firstSerial_ != *expectedSerial_) {
            ShowNothingOfTheCounter(
                "Fehler: Nach dem Schreiben antwortete ein anderer Zähler (Seriennummer " + firstSerial_ +
                " statt " + *expectedSerial_ + "); er wurde nicht gelesen.");
            firstSerial_.clear();
            return false;
        }

        core_.Counter.Progress.Begin(static_cast<int>(RecordFieldsInReadOrder().size()));
        for (const TRecordField* field : RecordFieldsInReadOrder()) {
            core_.Counter.Progress.Step();
            if (field->ControlKind == TFieldControl::WheelsetButtons)
                ReadCarryingWheelset(*field);
            else if (!field->Device.empty())
                Field(*field);
            else
                Reading(field->Reading, s_.FieldControl(*field));
        }
        // The file is saved once the same counter answers at the end.
        maintenanceReady_ = allOk_;
        if (maintenanceReady_) {
            core_.Record.Wartungsdaten = MaintenanceLines(MaintenanceScreenOf(s_));
            maintenancePath_ =
                ExportFilePath(core_.Context.Folders.ExportDir,
                               MaintenanceFileName(actionWord_, s_.WagenEdit.Text(), timeStamp_));
        }
        return true;
    }

    // The counter must still be the one that gave its serial number first: otherwise the
    // values on screen may come from two counters, and none of them is exported, recorded or
    // may be written. True when it is, and the record on screen is then this counter's.
    bool ConfirmSameCounter()
    {
        if (firstSerial_.empty())
            return false;
        std::string serial;
        bool answered = false;
        try {
            answered = link_.ReadSerialNumber(serial);
        } catch (const EOperationCancelled&) {
            throw;
        } catch (const std::exception&) {
            answered = false;  // the port failed: the read has failed already
        }
        if (!answered) {
            if (allOk_)
                s_.SpacePanel.SetText(
                    "Fehler: Der Zähler hat am Ende des Lesens seine Seriennummer nicht mehr "
                    "genannt; es ist nicht sicher, dass alle Werte von ihm stammen. Es wurde "
                    "nichts exportiert.");
            allOk_ = false;
            return false;
        }
        if (IdentityText(serial) != firstSerial_) {
            ShowNothingOfTheCounter(
                "Fehler: Während des Lesens wurde ein anderer Zähler erreicht (Seriennummer " + firstSerial_ +
                ", am Ende " + IdentityText(serial) +
                "). Die Werte können von beiden stammen: nichts exportiert, nichts in den "
                "Verlauf übernommen. Bitte lesen Sie den Zähler erneut.");
            return false;
        }
        core_.Counter.RecordSerial = firstSerial_;
        core_.Counter.RecordWagon = recordWagon_;
        core_.Counter.RecordFirmware = firmware_;
        return true;
    }

    // Two counters answered: nothing of either stays on screen looking read.
    void ShowNothingOfTheCounter(const std::string& message)
    {
        allOk_ = false;
        maintenanceReady_ = logbookReady_ = false;
        for (TControl* c : RecordValueControls(s_))
            ShowNotReached(*c);
        ShowNotReached(s_.SerienNrText);
        ShowNotReached(s_.NullZeitText);
        s_.NullZeitText.SetText(ZeroingTimeNotShown);
        s_.FahrtenGrid.SetRowCount(2);
        s_.FahrtenGrid.SetRow(1, {});
        s_.FahrtenStatus.SetText("-");
        s_.FahrtenStatus.SetColor(ColourNeutral);
        core_.Record.Fahrtenbuch.clear();
        core_.Record.Wartungsdaten.clear();
        s_.SpacePanel.SetText(message);
    }

    void SaveExportFiles()
    {
        if (maintenanceReady_)
            Save(maintenancePath_, core_.Record.Wartungsdaten, true, MaintenanceCaption);
        if (logbookReady_)
            Save(logbookPath_, core_.Record.Fahrtenbuch, false, LogbookCaption);
    }

    // A record field read by its name.
    void Field(const TRecordField& field)
    {
        std::string text;
        const bool ok = link_.ReadField(field.Device, text);
        if (ok && field.Key == "Wagennummer")
            recordWagon_ = IdentityText(text);
        // A maintenance date that is no date shows as unreadable and is exported as such; the
        // read goes on (an erased record must not hide the logbook).
        ShowDeviceValue(core_.Context, ok, text, s_.FieldControl(field));
        allOk_ = allOk_ && ok;
    }

    // The wheelset that carries the counter: a number outside 1..6 leaves the buttons, but
    // the button down is then no reading.
    void ReadCarryingWheelset(const TRecordField& field)
    {
        std::string text;
        const bool ok = link_.ReadField(field.Device, text);
        allOk_ = allOk_ && ok;
        const auto wheelset = ok ? TryStrToInt(text) : std::nullopt;
        const bool shown = wheelset && *wheelset >= 1 && *wheelset <= 6;
        if (shown)
            s_.RadsBtn(*wheelset).SetDown(true);
        for (int n = 1; n <= 6; ++n)
            s_.RadsBtn(n).SetValueState(shown ? TValueState::Read : TValueState::Failed);
    }

    // A value the counter gives by its own command. Each read completes before its text is
    // shown.
    void Reading(TReading reading, TControl& control)
    {
        std::string text;
        int number = 0;
        bool ok = false;
        switch (reading) {
        case TReading::Kilometres: {
            float km = 0.0F;
            ok = link_.ReadKilometres(km);
            if (!ok)
                km = 0.0F;
            Show(ok, FormatNumber(km, core_.Context.Separators), control);
            if (allOk_)
                for (int n = 1; n <= 6; ++n) {
                    s_.RadsKMText(n).SetText(WheelsetKilometresText(
                        n, s_.RadsatzEdit(n).Text(), km, s_.RadsRevEdit(n).Text(), core_.Context.Separators));
                    s_.RadsKMText(n).SetValueState(TValueState::Read);
                }
            return;
        }
        case TReading::LastTrip:
            ok = link_.ReadLastTripDate(text);
            break;
        case TReading::BatteryDate:
            ok = link_.ReadBatteryDate(text);
            break;
        case TReading::BatteryUsage: {
            float usage = 0.0F;
            ok = link_.ReadBatteryUsage(usage);
            if (ok) {
                ShowBatteryStatus(core_.Context, s_, usage);
            } else {
                control.SetColor(ColourFailed);
                control.SetValueState(TValueState::Failed);
            }
            allOk_ = allOk_ && ok;
            return;
        }
        case TReading::RunningTime: {
            std::uint32_t count = 0;
            ok = link_.ReadRunningTime(count);
            text = ok ? RunningTimeText(count) : std::string();
            break;
        }
        case TReading::MaxSpeed:
            ok = link_.ReadMaxSpeed(number);
            text = std::to_string(number);
            break;
        case TReading::MaxTemperature:
            ok = link_.ReadMaxTemperature(number);
            text = std::to_string(number);
            break;
        case TReading::WheelDiameter:
            ok = link_.ReadWheelDiameter(text);
            break;
        case TReading::ZeroingTime:
            ok = link_.ReadZeroingTime(text);
            zeroing_ = ok ? text : std::string();
            ShowZeroingTime(core_.Context, s_, ok, text);
            allOk_ = allOk_ && ok;
            return;
        case TReading::SerialNumber:  // read first and last by the read itself
        case TReading::ZeroingTimeOfDay:
        case TReading::None:
            return;
        }
        Show(ok, text, control);
    }

    // Shows a value; the device result, not the display's, counts for the read.
    void Show(bool ok, std::string_view text, TControl& control)
    {
        ShowDeviceValue(core_.Context, ok, text, control);
        allOk_ = allOk_ && ok;
    }

    void ReadLogbook()
    {
        int lastIndex = 0;
        allOk_ = link_.ReadLogLastIndex(lastIndex);
        if (!allOk_)
            return;
        TLogbookBuilder book(s_.WagenEdit.Text(), today_, core_.Context.Separators,
                             [this](const std::string& line) { AppendLogbookLine(core_.Record, line); });
        if (!book.Start(Chars(s_.NullDatumText.Text(), 1, 8), lastIndex)) {
            allOk_ = false;
            return;
        }
        // A full logbook takes minutes: the status line counts the entries meanwhile and
        // says how full the logbook is at the end.
        s_.FahrtenStatus.SetText(LogbookProgressLine(0, lastIndex));
        entries_.clear();
        keepFrom_ = 0;
        if (!FullReadAlways(core_.Context))
            if (auto known = KnownLogbookEntries(core_.Context, link_, firstSerial_, zeroing_, lastIndex)) {
                entries_ = std::move(*known);
                keepFrom_ = std::max(0, entries_.back().Index - 1);
                core_.Counter.NewLogbookDays = lastIndex - entries_.back().Index;
            }
        bool usable = true;
        for (const TRawLogEntry& e : entries_)
            if (!(usable = book.AddEntry(e.Km, e.Date)))
                break;
        if (!entries_.empty())
            s_.FahrtenStatus.SetText(LogbookProgressLine(static_cast<int>(entries_.size()), lastIndex));
        // The bar counts what goes over the line: the entries the history did not have.
        core_.Counter.Progress.Begin(lastIndex + 1 - static_cast<int>(entries_.size()));
        for (int i = static_cast<int>(entries_.size()); usable && i <= lastIndex; ++i) {
            core_.Counter.Progress.Step();
            float km = 0.0F;
            std::string date;
            if (!link_.ReadLogEntry(static_cast<std::uint16_t>(i), km, date)) {
                book.EntryFailed();
                break;
            }
            entries_.push_back({i, km, date});
            if (!(usable = book.AddEntry(km, date)))
                break;  // an unusable reading ends the logbook; Finish then adds nothing
            s_.FahrtenStatus.SetText(LogbookProgressLine(i + 1, lastIndex));
        }
        book.Finish();
        s_.FahrtenStatus.SetText(LogbookStatusLineAfterRead(lastIndex));
        if (LogbookFull(lastIndex))
            s_.FahrtenStatus.SetColor(ColourFailed);
        allOk_ = book.Ok();
        logbookComplete_ = allOk_;
        if (!allOk_ || sender_ != TReadSender::LesenBtn)
            return;

        core_.Record.Fahrtenbuch.insert(core_.Record.Fahrtenbuch.begin(), LogbookHeaderLine());
        logbookPath_ = ExportFilePath(core_.Context.Folders.ExportDir,
                                      LogbookFileName(actionWord_, s_.WagenEdit.Text(), timeStamp_));
        logbookReady_ = true;
    }

    void Save(const std::string& path, const std::vector<std::string>& lines, bool removeExisting,
              std::string_view caption)
    {
        if (WriteLinesCp1252(path, lines, removeExisting).ok)
            core_.Record.SavedExportFiles.push_back(path);
        else
            ShowResultMessage(core_.Context, caption, 1, path);
    }

    TMainFormCore& core_;
    TScreenModel& s_;
    TLinkIR232& link_;
    TReadSender sender_;
    std::optional<std::string> expectedSerial_;  // the counter a write has just written
    std::string_view actionWord_;
    std::string timeStamp_;
    int today_ = 0;
    bool allOk_ = false;
    std::string firstSerial_;                 // IdentityText of the serial number read first
    std::optional<std::string> recordWagon_;  // IdentityText of the wagon number read
    std::string firmware_;
    bool maintenanceReady_ = false;  // the maintenance file is to be saved, under this name
    std::string maintenancePath_;
    bool logbookReady_ = false;  // the logbook file is to be saved, under this name
    std::string logbookPath_;
    std::string zeroing_;                // the zeroing time as the counter gave it
    std::vector<TRawLogEntry> entries_;  // the logbook as the counter gave it, by index
    int keepFrom_ = 0;                   // the first index this read asked of the counter
    bool logbookComplete_ = false;       // every entry up to the last index was read
};

}  // namespace

bool ReadCounter(TMainFormCore& core, TReadSender sender, std::optional<std::string> expectedSerial)
{
    return TReadCounter(core, sender, std::move(expectedSerial)).Run();
}

std::string ReadOutcomeText(const TRecordOnScreen& record, const TProgramContext& context)
{
    const std::string& shown = record.Screen.SpacePanel.Text();
    if (!shown.empty())
        return shown;  // the read's own message (wrong firmware) stays
    switch (record.SavedExportFiles.size()) {
    case 0:
        return "Keine Exportdateien geschrieben.";
    case 1:
        return "Nur eine Exportdatei geschrieben:\r" + record.SavedExportFiles.front();
    default:
        return "Exportdateien gespeichert in\r" + context.Folders.ExportDir;
    }
}

bool DatenLesenClick(TMainFormCore& core)
{
    if (core.Record.IsGeandert &&
        !core.Context.Env.AskYesNo("Der Auslesevorgang wird die letzten Eingaben überschreiben!\r\r"
                                   "Möchten Sie trotzdem fortfahren ?",
                                   "Odoline"))
        return false;
    if (!core.Counter.Serial1.Connected()) {
        core.Record.Screen.SpacePanel.SetText(NoAdapterStatusText);
        return false;
    }
    TDeviceOperation operation(core, TOperationKind::Read);
    const bool ok = ReadCounter(core, TReadSender::LesenBtn);
    operation.SetOk(ok);
    std::string outcome = ReadOutcomeText(core.Record, core.Context);
    if (const std::string remedy = ReadFailureRemedy(core, ok); !remedy.empty())
        outcome += "\r" + remedy;
    core.Record.Screen.SpacePanel.SetText(outcome);
    return ok;
}

}  // namespace odoline

#include "ReadWorkflow.h"

#include "Environment.h"
#include "ErrorModel.h"
#include "HistoryRecorder.h"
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

constexpr local_days LocalDayZero{DayZero};

// Characters [from, from + count) of a text counted in characters (1-based from), as the
// record's date and time texts are cut.
std::string Chars(std::string_view text, std::size_t from, std::size_t count)
{
    const std::u16string wide = Utf8ToUtf16(text);
    if (from < 1 || from > wide.size())
        return {};
    return Utf16ToUtf8(std::u16string_view(wide).substr(from - 1, count));
}

// The cells of a logbook line: split at ";", a double quote encloses a cell (a doubled one
// stands for itself).
std::vector<std::string> SplitLogbookLine(std::string_view line)
{
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ';' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

}  // namespace

int DayNumberOf(LocalDateTime moment)
{
    return static_cast<int>((floor<days>(moment) - LocalDayZero).count());
}

LocalDateTime LocalDateTimeOf(int dayNumber, int secondsOfDay)
{
    return LocalDateTime(LocalDayZero + days(dayNumber)) + seconds(secondsOfDay);
}

TCivilDateTime CivilDateTimeOf(LocalDateTime moment)
{
    const int day = DayNumberOf(moment);
    const auto secs = static_cast<int>((moment - LocalDateTimeOf(day)).count());
    return {DateFromDayNumber(day), secs / 3600, secs / 60 % 60, secs % 60};
}

bool ShowDeviceValue(TMainFormCore& core, bool ok, std::string_view text, TControl& control)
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
        const TPickerDisplay display = DatePickerDisplay(ok, clean, DayNumberOf(core.Env.Now()));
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
    std::vector<TControl*> out = {
        &s.BesitzerEdit,      &s.WagenEdit,    &s.LetzteILDTP,        &s.WerkstattILCombo, &s.LetzteIS1DTP,
        &s.WerkstattIS1Combo, &s.LetzteIS2DTP, &s.WerkstattIS2Combo,  &s.KMText,           &s.KMDateText,
        &s.LaufzeitText,      &s.BatterieText, &s.BatteryStatusGauge, &s.SerienNrText,     &s.MaxSpeedText,
        &s.MaxTempText,       &s.RadEdit,      &s.NullDatumText,      &s.NullZeitText,     &s.BearbeiterText};
    for (int n = 1; n <= 6; ++n) {
        out.push_back(&s.RadsatzEdit(n));
        out.push_back(&s.RadsRevEdit(n));
        out.push_back(&s.RadsKMText(n));
        out.push_back(&s.RadsBtn(n));
    }
    return out;
}

void ShowZeroingTime(TMainFormCore& core, bool ok, std::string_view text)
{
    auto& s = core.Screen;
    ShowDeviceValue(core, ok, Chars(text, 1, 8), s.NullDatumText);
    s.NullZeitText.SetText(ok ? Chars(text, 10, 8) : std::string(ZeroingTimeNotShown));
    s.NullZeitText.SetColor(ok ? ColourOk : ColourFailed);
    s.NullZeitText.SetValueState(ok ? TValueState::Read : TValueState::Failed);
}

void ShowOperationStatus(TMainFormCore& core, std::string_view word, bool starting, bool ok)
{
    auto& s = core.Screen;
    if (starting) {
        core.Env.SetBusyCursor(true);
        core.StartZeit = core.StopZeit = core.Env.TickCountMs();
        s.ActionBtn.SetImageIndex(word == "lesen" ? TScreenModel::PicReading : TScreenModel::PicWriting);
        s.ActionBtn.SetText(word);
        s.ActionBtn.SetColor(ColourNeutral);
        s.ActionBtn.SetVisible(true);
        s.PortTimer.SetEnabled(false);
    } else {
        // A failure must not look like a success at a glance: its own picture and colour.
        s.ActionBtn.SetImageIndex(ok ? TScreenModel::PicResult : TScreenModel::PicResultFailed);
        s.ActionBtn.SetColor(ok ? ColourOk : ColourFailed);
        core.StopZeit = core.Env.TickCountMs();
        s.ActionBtn.SetText(OperationResultCaption(ok, milliseconds(core.StopZeit - core.StartZeit)));
        // The result stays for ten seconds, also after a result shown a moment ago.
        s.Timer.Restart(10000);
        core.Env.SetBusyCursor(false);
        core.Env.PlayResultSound();
        s.PortTimer.SetEnabled(true);
    }
    core.Env.ProcessMessages();
}

bool ToggleReadWriteButtons(TMainFormCore& core)
{
    auto& s = core.Screen;
    if (s.LesenBtn.Enabled()) {
        s.LesenBtn.SetEnabled(false);
        s.SchreibenBtn.SetEnabled(false);
    } else {
        if (!core.CancelRequested)  // a closing window does not wait
            core.Env.Sleep(milliseconds(3000));
        s.LesenBtn.SetEnabled(true);
        if (core.MasterMode)
            s.SchreibenBtn.SetEnabled(true);
    }
    return true;
}

void LockDeviceCommands(TMainFormCore& core)
{
    core.Screen.LesenBtn.SetEnabled(false);
    core.Screen.SchreibenBtn.SetEnabled(false);
    core.Screen.NullBtn.SetEnabled(false);
}

void UnlockDeviceCommands(TMainFormCore& core)
{
    core.Screen.LesenBtn.SetEnabled(true);
    core.Screen.SchreibenBtn.SetEnabled(core.MasterMode);
    core.Screen.NullBtn.SetEnabled(core.MasterMode);
}

TDeviceOperation::TDeviceOperation(TMainFormCore& core, TOperationKind kind) : core_(core), kind_(kind)
{
    core_.OperationRunning = true;
    if (kind_ == TOperationKind::Zeroing) {
        LockDeviceCommands(core_);
    } else {
        ToggleReadWriteButtons(core_);
        core_.Screen.NullBtn.SetEnabled(false);
        if (kind_ == TOperationKind::Write) {
            core_.IsGeandert = false;
            // Each value is taken from the screen when its row runs: what is typed meanwhile
            // would show as written without having been sent.
            for (int n = 1; n <= 10; ++n)
                core_.Screen.GroupBox(n).SetEnabled(false);
        }
    }
    core_.Screen.SpacePanel.SetText("");
    ShowOperationStatus(core_, kind_ == TOperationKind::Read ? "lesen" : "schreiben", true, false);
}

TDeviceOperation::~TDeviceOperation()
{
    try {
        if (kind_ != TOperationKind::Zeroing)
            core_.IsGeandert = keepEdits_;
        ShowOperationStatus(core_, kind_ == TOperationKind::Read ? "lesen" : "schreiben", false, ok_);
        if (kind_ != TOperationKind::Zeroing)
            ToggleReadWriteButtons(core_);
    } catch (...) {
        // Nothing may leave a destructor; the buttons below come back in any case.
    }
    UnlockDeviceCommands(core_);
    if (kind_ == TOperationKind::Write)
        for (int n = 1; n <= 10; ++n)
            core_.Screen.GroupBox(n).SetEnabled(core_.MasterMode);
    core_.Screen.PortTimer.SetEnabled(true);
    core_.Env.SetBusyCursor(false);
    core_.OperationRunning = false;
}

void ShowBatteryStatus(TMainFormCore& core, float usage)
{
    auto& gauge = core.Screen.BatteryStatusGauge;
    const int percent =
        EstimateBatteryPercent(core.Screen.BatterieText.Text(), usage, DayNumberOf(core.Env.Now()));
    gauge.SetBarColor(BatteryColour(percent));
    gauge.SetColor(percent >= BatteryLowPercent ? ColourNeutral : ColourFailed);
    gauge.SetPosition(percent);
    gauge.SetValueState(TValueState::Read);
}

TMaintenanceScreen MaintenanceScreenOf(const TScreenModel& s)
{
    TMaintenanceScreen m;
    m.BesitzerEdit = s.BesitzerEdit.Text();
    m.WagenEdit = s.WagenEdit.Text();
    for (int n = 1; n <= 6; ++n) {
        m.RadsatzEdit[n - 1] = s.RadsatzEdit(n).Text();
        m.RadsRevEdit[n - 1] = s.RadsRevEdit(n).Text();
    }
    m.PressedRadsBtn = s.PressedWheelset();
    m.SerienNrText = s.SerienNrText.Text();
    const auto date = [](const TDatePicker& p) -> std::optional<int> {
        if (p.ValueState() != TValueState::Read && p.ValueState() != TValueState::Written)
            return std::nullopt;
        return DayNumberOf(p.DateTime());
    };
    m.LetzteILDTP = date(s.LetzteILDTP);
    m.LetzteIS1DTP = date(s.LetzteIS1DTP);
    m.LetzteIS2DTP = date(s.LetzteIS2DTP);
    m.WerkstattILCombo = s.WerkstattILCombo.Text();
    m.WerkstattIS1Combo = s.WerkstattIS1Combo.Text();
    m.WerkstattIS2Combo = s.WerkstattIS2Combo.Text();
    m.RadEdit = s.RadEdit.Text();
    m.KMText = s.KMText.Text();
    m.KMDateText = s.KMDateText.Text();
    m.LaufzeitText = s.LaufzeitText.Text();
    m.MaxSpeedText = s.MaxSpeedText.Text();
    m.MaxTempText = s.MaxTempText.Text();
    m.BatteryGaugePosition = s.BatteryStatusGauge.Position();
    m.BatterieText = s.BatterieText.Text();
    m.NullDatumText = s.NullDatumText.Text();
    m.NullZeitText = s.NullZeitText.Text();
    m.BearbeiterText = s.BearbeiterText.Text();
    return m;
}

int AppendLogbookLine(TMainFormCore& core, const std::string& line)
{
    core.Fahrtenbuch.push_back(line);
    const int count = static_cast<int>(core.Fahrtenbuch.size());
    auto& grid = core.Screen.FahrtenGrid;
    grid.SetRowCount(count + 1);
    grid.SetRow(count, SplitLogbookLine(line));
    return count;
}

void ShowResultMessage(TMainFormCore& core, std::string_view caption, int kind, std::string_view fileName)
{
    core.Env.ShowMessage(ResultMessageText(static_cast<TResultMessageKind>(kind), fileName),
                         std::string(caption), TMessageIcon::Error, false);
}

namespace {

class TReadCounter {
public:
    TReadCounter(TMainFormCore& core, TReadSender sender)
        : core_(core), s_(core.Screen), link_(core.Link), sender_(sender)
    {
    }

    bool Run()
    {
        actionWord_ = sender_ == TReadSender::LesenBtn ? ActionWordRead : ActionWordWrite;
        const LocalDateTime now = core_.Env.Now();
        timeStamp_ = FormatTimeStamp(CivilDateTimeOf(now));
        today_ = DayNumberOf(now);
        allOk_ = false;

        s_.FahrtenStatus.SetText("-");
        s_.FahrtenStatus.SetColor(ColourNeutral);
        s_.FahrtenGrid.SetRowCount(2);
        s_.FahrtenGrid.SetRow(1, {});
        core_.Fahrtenbuch.clear();
        core_.SavedExportFiles.clear();
        // Nothing of the wagon read before stays on screen looking read, and no record on
        // screen may be written until this counter has given its serial number.
        core_.RecordSerial.clear();
        core_.RecordFirmware.clear();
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
            ShowResultMessage(core_, MaintenanceCaption, 3, {});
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
        // A write's read is part of the write, which records itself.
        if (allOk_ && sender_ == TReadSender::LesenBtn)
            RecordHistory(core_,
                          HistoryEntryOf(core_, THistoryKind::Read, *HistoryTimeFromStamp(timeStamp_)));
        return allOk_;
    }

private:
    // A read cut short leaves no file behind.
    void DropSavedFiles()
    {
        for (const std::string& path : core_.SavedExportFiles) {
            std::error_code ec;
            std::filesystem::remove(Utf8Path(path), ec);
        }
        core_.SavedExportFiles.clear();
    }

    // Steps up to the maintenance export. False for the early ends (no answer, firmware).
    bool ReadRecordAndReadings()
    {
        int major = 0, minor = 0;
        allOk_ = link_.ReadFirmwareVersion(major, minor);
        if (!allOk_) {
            s_.Caption.SetText("Odoline - V" + core_.Version + "  -  Lesefehler - ");
            return false;
        }
        s_.Caption.SetText("Odoline - V" + core_.Version + "  ·  Firmware - LLZ V" + std::to_string(major) +
                           "." + std::to_string(minor));
        core_.RecordFirmware = std::to_string(major) + "." + std::to_string(minor);
        if (!FirmwareAccepted(major, minor)) {
            s_.SpacePanel.SetText("Fehler: Falsche Firmware Version!");
            return false;
        }

        const std::pair<const char*, TControl*> fields[] = {
            {"Halter", &s_.BesitzerEdit},    {"Wagennummer", &s_.WagenEdit},
            {"IS2-Datum", &s_.LetzteIS2DTP}, {"IS2-Werkstatt", &s_.WerkstattIS2Combo},
            {"IL-Datum", &s_.LetzteILDTP},   {"IL-Werkstatt", &s_.WerkstattILCombo},
            {"IS1-Datum", &s_.LetzteIS1DTP}, {"IS1-Werkstatt", &s_.WerkstattIS1Combo},
        };
        for (const auto& [name, control] : fields)
            Field(name, *control);
        for (int n = 1; n <= 6; ++n) {
            Field("Radsatznummer" + std::to_string(n), s_.RadsatzEdit(n));
            Field("DifferenzRadsatz" + std::to_string(n) + "/km", s_.RadsRevEdit(n));
        }

        std::string text;
        const bool llzOk = link_.ReadField("RadsatznummerLLZ", text);
        allOk_ = allOk_ && llzOk;
        const auto wheelset = llzOk ? TryStrToInt(text) : std::nullopt;
        const bool wheelsetShown = wheelset && *wheelset >= 1 && *wheelset <= 6;
        if (wheelsetShown)
            s_.RadsBtn(*wheelset).SetDown(true);
        // A number outside 1..6 leaves the buttons, but the button down is then no reading.
        for (int n = 1; n <= 6; ++n)
            s_.RadsBtn(n).SetValueState(wheelsetShown ? TValueState::Read : TValueState::Failed);

        float km = 0.0F;
        const bool kmOk = link_.ReadKilometres(km);
        if (!kmOk)
            km = 0.0F;
        Show(kmOk, FormatNumber(km, core_.Separators), s_.KMText);
        if (allOk_) {
            for (int n = 1; n <= 6; ++n) {
                s_.RadsKMText(n).SetText(WheelsetKilometresText(n, s_.RadsatzEdit(n).Text(), km,
                                                                s_.RadsRevEdit(n).Text(), core_.Separators));
                s_.RadsKMText(n).SetValueState(TValueState::Read);
            }
        }

        // Each read completes before its text is shown (argument order is unspecified).
        std::string date;
        bool ok = link_.ReadLastTripDate(date);
        Show(ok, date, s_.KMDateText);
        date.clear();
        ok = link_.ReadBatteryDate(date);
        Show(ok, date, s_.BatterieText);

        float usage = 0.0F;
        const bool usageOk = link_.ReadBatteryUsage(usage);
        if (usageOk) {
            ShowBatteryStatus(core_, usage);
        } else {
            s_.BatteryStatusGauge.SetColor(ColourFailed);
            s_.BatteryStatusGauge.SetValueState(TValueState::Failed);
        }
        allOk_ = allOk_ && usageOk;

        std::uint32_t count = 0;
        const bool runOk = link_.ReadRunningTime(count);
        Show(runOk, runOk ? RunningTimeText(count) : std::string(), s_.LaufzeitText);
        int number = 0;
        const bool speedOk = link_.ReadMaxSpeed(number);
        Show(speedOk, std::to_string(number), s_.MaxSpeedText);
        const bool tempOk = link_.ReadMaxTemperature(number);
        Show(tempOk, std::to_string(number), s_.MaxTempText);
        text.clear();
        ok = link_.ReadWheelDiameter(text);
        Show(ok, text, s_.RadEdit);

        text.clear();
        const bool serialOk = link_.ReadSerialNumber(text);
        // Shown whenever it was read: the user must see which counter answered, and a write
        // compares it with the counter on the line.
        allOk_ = ShowDeviceValue(core_, serialOk, text, s_.SerienNrText) && allOk_;
        if (serialOk)
            core_.RecordSerial = s_.SerienNrText.Text();

        text.clear();
        const bool zeroOk = link_.ReadZeroingTime(text);
        ShowZeroingTime(core_, zeroOk, text);
        allOk_ = allOk_ && zeroOk;

        Field("Bearbeiter", s_.BearbeiterText);

        if (allOk_)
            SaveMaintenanceFile();
        return true;
    }

    void Field(const std::string& name, TControl& control)
    {
        std::string text;
        const bool ok = link_.ReadField(name, text);
        // A maintenance date that is no date shows as unreadable and is exported as such; the
        // read goes on (an erased record must not hide the logbook).
        ShowDeviceValue(core_, ok, text, control);
        allOk_ = allOk_ && ok;
    }

    // Shows a value; the device result, not the display's, counts for the read.
    void Show(bool ok, std::string_view text, TControl& control)
    {
        ShowDeviceValue(core_, ok, text, control);
        allOk_ = allOk_ && ok;
    }

    void SaveMaintenanceFile()
    {
        const TMaintenanceScreen m = MaintenanceScreenOf(s_);
        core_.Wartungsdaten = MaintenanceLines(m);

        const std::string path = ExportFilePath(
            core_.Folders.ExportDir, MaintenanceFileName(actionWord_, s_.WagenEdit.Text(), timeStamp_));
        Save(path, core_.Wartungsdaten, true, MaintenanceCaption);
    }

    void ReadLogbook()
    {
        int lastIndex = 0;
        allOk_ = link_.ReadLogLastIndex(lastIndex);
        if (!allOk_)
            return;
        TLogbookBuilder book(s_.WagenEdit.Text(), today_, core_.Separators,
                             [this](const std::string& line) { AppendLogbookLine(core_, line); });
        if (!book.Start(Chars(s_.NullDatumText.Text(), 1, 8), lastIndex)) {
            allOk_ = false;
            return;
        }
        // A full logbook takes minutes: the status line counts the entries meanwhile and
        // says how full the logbook is at the end.
        s_.FahrtenStatus.SetText(LogbookProgressLine(0, lastIndex));
        for (int i = 0; i <= lastIndex; ++i) {
            float km = 0.0F;
            std::string date;
            if (!link_.ReadLogEntry(static_cast<std::uint16_t>(i), km, date)) {
                book.EntryFailed();
                break;
            }
            if (!book.AddEntry(km, date))
                break;  // an unusable reading ends the logbook; Finish then adds nothing
            s_.FahrtenStatus.SetText(LogbookProgressLine(i + 1, lastIndex));
        }
        book.Finish();
        s_.FahrtenStatus.SetText(LogbookStatusLineAfterRead(lastIndex));
        if (LogbookFull(lastIndex))
            s_.FahrtenStatus.SetColor(ColourFailed);
        allOk_ = book.Ok();
        if (!allOk_ || sender_ != TReadSender::LesenBtn)
            return;

        core_.Fahrtenbuch.insert(core_.Fahrtenbuch.begin(), LogbookHeaderLine());
        const std::string path = ExportFilePath(
            core_.Folders.ExportDir, LogbookFileName(actionWord_, s_.WagenEdit.Text(), timeStamp_));
        Save(path, core_.Fahrtenbuch, false, LogbookCaption);
    }

    void Save(const std::string& path, const std::vector<std::string>& lines, bool removeExisting,
              std::string_view caption)
    {
        if (WriteLinesCp1252(path, lines, removeExisting).ok)
            core_.SavedExportFiles.push_back(path);
        else
            ShowResultMessage(core_, caption, 1, path);
    }

    TMainFormCore& core_;
    TScreenModel& s_;
    TLinkIR232& link_;
    TReadSender sender_;
    std::string_view actionWord_;
    std::string timeStamp_;
    int today_ = 0;
    bool allOk_ = false;
};

}  // namespace

bool ReadCounter(TMainFormCore& core, TReadSender sender) { return TReadCounter(core, sender).Run(); }

std::string ReadOutcomeText(const TMainFormCore& core)
{
    const std::string& shown = core.Screen.SpacePanel.Text();
    if (!shown.empty())
        return shown;  // the read's own message (wrong firmware) stays
    switch (core.SavedExportFiles.size()) {
    case 0:
        return "Keine Exportdateien geschrieben.";
    case 1:
        return "Nur eine Exportdatei geschrieben:\r" + core.SavedExportFiles.front();
    default:
        return "Exportdateien gespeichert in\r" + core.Folders.ExportDir;
    }
}

bool DatenLesenClick(TMainFormCore& core)
{
    if (core.IsGeandert &&
        !core.Env.AskYesNo("Der Auslesevorgang wird die letzten Eingaben überschreiben!\r\r"
                           "Möchten Sie trotzdem fortfahren ?",
                           "Odoline"))
        return false;
    if (!core.Serial1.Connected()) {
        core.Screen.SpacePanel.SetText(NoAdapterStatusText);
        return false;
    }
    TDeviceOperation operation(core, TOperationKind::Read);
    const bool ok = ReadCounter(core, TReadSender::LesenBtn);
    operation.SetOk(ok);
    core.Screen.SpacePanel.SetText(ReadOutcomeText(core));
    return ok;
}

}  // namespace odoline

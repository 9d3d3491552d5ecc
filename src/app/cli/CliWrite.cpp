// odoline-cli write: values for the record on screen, given on the command line or in a file,
// each checked as typing it would be, then written as "Schreiben" writes them.
#include "CliCommon.h"

#include "EditRules.h"
#include "Environment.h"
#include "ReadWorkflow.h"
#include "WriteWorkflow.h"
#include "record/WagonRecord.h"
#include "text/Codepage1252.h"
#include "text/TextLines.h"
#include "upkeep/CheckDigit.h"

#include <cstdio>
#include <iostream>
#include <set>

namespace odoline::cli {

namespace {

// A record value given on the command line or in a file, by its export file key.
struct TRecordValue {
    std::string key, value, origin;  // origin: where it came from, for messages
};

// Keys of the maintenance export file that are readings of the counter, not part of the
// record the write stores: skipped, so that an export file can serve as input.
bool IsReadingKey(std::string_view key)
{
    const TRecordField* f = FindRecordField(key);
    return f && f->WriteRow == 0;
}

// The text of a values file: UTF-8 (with or without byte-order mark) or, as the program's
// own export files are, code page 1252.
std::string FileText(const std::string& bytes)
{
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        return bytes.substr(3);
    if (Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes)
        return bytes;
    return Cp1252ToUtf8(bytes);
}

bool ReadValuesFile(const std::string& path, std::vector<TRecordValue>& out)
{
    std::string bytes;
    if (const TResult r = ReadWholeFile(path, bytes); !r) {
        std::cerr << "Fehler: Die Datei \"" << OneLine(path)
                  << "\" kann nicht gelesen werden: " << ConsoleText(r.message) << "\n";
        return false;
    }
    int number = 0;
    for (const std::string& line : SplitLines(FileText(bytes))) {
        ++number;
        if (line.empty())
            continue;
        const auto sep = line.find(';');
        const std::string origin = path + ", Zeile " + std::to_string(number);
        if (sep == std::string::npos) {
            std::cerr << "Fehler: " << OneLine(origin) << ": \"Schlüssel;Wert\" erwartet.\n";
            return false;
        }
        out.push_back({line.substr(0, sep), line.substr(sep + 1), origin});
    }
    return true;
}

// The control a record value goes to, or nullptr for a reading key or an unknown key.
TControl* ControlOf(TScreenModel& s, const std::string& key)
{
    const TRecordField* f = FindRecordField(key);
    return f && f->WriteRow != 0 ? &s.FieldControl(*f) : nullptr;
}

// What a value is refused for that its field's typing takes but the counter can never confirm
// (or never takes as meant): a diameter outside its range or with a leading zero (the counter
// gives it back without), a revision offset that is no whole number ("--5"). Nothing when it
// is fine.
std::optional<std::string> NeverConfirmed(const TRecordField& field, const std::string& text)
{
    if (field.Typing == TTypingRule::Diameter) {
        if (!WheelDiameterAccepted(text))
            return "700..1000 mm oder 9999";
        if (text.size() > 1 && text.front() == '0')
            return "ohne führende Null (der Zähler gibt den Durchmesser ohne sie zurück; er wäre nie "
                   "bestätigt)";
    }
    if (field.Typing == TTypingRule::Kilometres && !text.empty()) {
        const std::string_view digits = std::string_view(text).substr(text.front() == '-' ? 1 : 0);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return "eine ganze Zahl von Kilometern (etwa 1500 oder -20) oder leer";
    }
    return std::nullopt;
}

// The wheelset line carries the number of the wheelset with the counter: when it is written,
// that number must be one the counter can give back (not empty, no blank at its end).
std::optional<std::string> CarryingWheelsetRefusal(TScreenModel& s, const std::set<const TControl*>& given)
{
    const int k = s.PressedWheelset();
    bool lineWritten = k != 0 && given.count(&s.RadsatzEdit(k)) > 0;
    for (int n = 1; n <= 6; ++n)
        lineWritten = lineWritten || given.count(&s.RadsBtn(n)) > 0;
    if (!lineWritten)
        return std::nullopt;
    const std::string& number = s.RadsatzEdit(k).Text();
    if (!number.empty() && number.back() != ' ')
        return std::nullopt;
    return "RadsatznummerLLZ: der Radsatz " + std::to_string(k) + ", auf dem der Zähler sitzt, hat " +
           (number.empty() ? "keine Radsatznummer" : "eine Radsatznummer mit Leerzeichen am Ende") +
           " (Radsatznummer" + std::to_string(k) + "); die Radsatzzeile des Zählers wäre nie bestätigt";
}

// What a write that broke off after sending values may have left in the counter.
void PrintBreakNote(const TWriteOutcome& outcome)
{
    auto captions = [](const std::vector<TSentRow>& rows) {
        std::string text;
        for (const TSentRow& row : rows)
            text += (text.empty() ? "" : ", ") + row.Caption;
        return text;
    };
    std::printf(
        "\nAchtung: Das Schreiben brach ab, nachdem Werte gesendet waren; der Zähler kann einen Teil der "
        "neuen Werte schon enthalten.\n");
    if (!outcome.Confirmed.empty())
        Line("Bestätigt", captions(outcome.Confirmed));
    if (!outcome.Unconfirmed.empty())
        Line("Nicht bestätigt", captions(outcome.Unconfirmed));
    if (outcome.OtherCounter && !outcome.OtherUnconfirmed.empty())
        Line("Anderer Zähler", IdentityDescription(*outcome.OtherCounter) +
                                   " kann erhalten haben: " + captions(outcome.OtherUnconfirmed));
}

// Puts one value on screen as typing it would: the text the field's typing rule makes of
// it, on the neutral background of an edited field. Returns a message (naming the key)
// when the value breaks that rule; the screen is then unchanged.
std::optional<std::string> Enter(TMainFormCore& core, const TRecordValue& v)
{
    TScreenModel& s = core.Record.Screen;
    TControl* control = ControlOf(s, v.key);
    if (!control) {
        if (IsReadingKey(v.key))
            return std::nullopt;
        return "unbekannter Schlüssel \"" + v.key + "\"";
    }

    if (control->Kind() == TControlKind::DatePicker) {
        auto& picker = static_cast<TDatePicker&>(*control);
        std::optional<int> day = v.value == "-" ? std::optional<int>(EmptyDate) : std::nullopt;
        if (!day && v.value.size() == 8)
            day = MaintenanceDateFromText(v.value, DayNumberOf(core.Context.Env.Now()));
        if (!day)
            return v.key + ": ein Datum TT.MM.JJ (" + std::to_string(int(PickerFirstDay.year())) + " bis " +
                   std::to_string(int(PickerLastDay.year())) + ") oder - für kein Datum";
        picker.SetDateTime(LocalDateTimeOf(*day));
        LetzteDTPChange(core.Record, picker);
        return std::nullopt;
    }
    if (control->Kind() == TControlKind::SpeedButton) {
        if (v.value.size() != 1 || v.value[0] < '1' || v.value[0] > '6')
            return v.key + ": eine Zahl von 1 bis 6";
        WheelsetButtonClick(core.Record, s.RadsBtn(v.value[0] - '0'));
        core.Record.IsGeandert = true;
        return std::nullopt;
    }

    const TFieldText typed = CheckFieldText(control->Name(), v.value);
    if (!typed.Accepted)
        return v.key + ": " + typed.Refusal;
    if (const auto never = NeverConfirmed(*FindRecordField(v.key), typed.Text))
        return v.key + ": " + *never;
    // As the window's change events: the value is the user's now.
    control->SetText(typed.Text);
    if (IsWorkshopCombo(s, *control))
        WerkstattComboChange(core.Record, *control);
    else
        EditChange(core.Record, *control);
    return std::nullopt;
}

// Checks every value against a scratch record, so that nothing is sent when one is wrong.
bool CheckValues(const std::vector<TRecordValue>& values)
{
    THeadlessEnvironment env;
    TPresetStore preset;
    TMainFormCore scratch(env, preset, TDataFolders{}, TPlatformConfig{});
    bool ok = true;
    for (const auto& v : values) {
        if (const auto problem = Enter(scratch, v)) {
            std::cerr << "Fehler: " << OneLine(v.origin + ": " + *problem) << "\n";
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int Write(const TOptions& options, const char* argv0, const TPlatformConfig& config)
{
    std::vector<TRecordValue> fromFile, fromOptions;
    for (const auto& [option, value] : options.values) {
        if (option == "--from") {
            if (!ReadValuesFile(value, fromFile))
                return ExitUsage;
        } else {
            const auto eq = value.find('=');
            if (eq == std::string::npos) {
                std::cerr << "odoline-cli: --set braucht SCHLÜSSEL=WERT\n";
                return ExitUsage;
            }
            fromOptions.push_back({value.substr(0, eq), value.substr(eq + 1), "--set"});
        }
    }
    std::vector<TRecordValue> values = std::move(fromFile);
    values.insert(values.end(), fromOptions.begin(), fromOptions.end());
    if (values.empty()) {
        std::cerr << "odoline-cli: write braucht --from DATEI oder --set SCHLÜSSEL=WERT\n";
        return ExitUsage;
    }
    if (!CheckValues(values))
        return ExitRefused;
    // A wrong check digit is no refusal: the counter takes what the field takes.
    for (const auto& v : values)
        if (v.key == "Wagennummer" && WagonCheckDigitWrong(v.value))
            std::cerr << "Warnung: "
                      << OneLine(v.origin + ": Wagennummer \"" + v.value +
                                 "\": " + WagonCheckDigitHint(v.value))
                      << "\n";

    TSession session;
    if (const auto failed = OpenSession(session, options, argv0, config,
                                        "Schreiben ist nur im Master-Modus erlaubt", NoAdapterMessage))
        return *failed;
    TMainFormCore& core = *session.core;

    // As in the window: read first, so that the write goes to a counter whose record is on
    // screen whole.
    ShowOperationStatus(core, "lesen", true, false);
    const bool readOk = ReadCounter(core, TReadSender::LesenBtn);
    ShowOperationStatus(core, "lesen", false, readOk);
    if (!readOk) {
        PrintRecord(core);
        PrintResult(core, core.Record.SavedExportFiles,
                    "der Zähler konnte nicht vollständig gelesen werden; es wurde nichts geschrieben");
        return ExitFailed;
    }
    std::string exportFailure = ExportFailure(core, 2);
    std::vector<std::string> exported = core.Record.SavedExportFiles;

    std::set<const TControl*> given;
    for (const auto& v : values) {
        Enter(core, v);
        if (TControl* c = ControlOf(core.Record.Screen, v.key))
            given.insert(c);
    }

    if (const auto refusal = CarryingWheelsetRefusal(core.Record.Screen, given)) {
        std::cerr << "Fehler: " << OneLine(*refusal) << ". Es wurde nichts geschrieben.\n";
        return ExitRefused;
    }

    TWriteOutcome outcome;
    std::string portError;
    const std::uint64_t sentBefore = core.Counter.Link.WriteRequestsSent();
    try {
        outcome = WriteRecord(core, given);
    } catch (const EComPortError& e) {
        portError = e.what();
    }
    const bool broken = !outcome.Written && core.Counter.Link.WriteRequestsSent() != sentBefore;
    if (outcome.ReadAgain) {
        if (exportFailure.empty())
            exportFailure = ExportFailure(core, 1);
        exported.insert(exported.end(), core.Record.SavedExportFiles.begin(),
                        core.Record.SavedExportFiles.end());
    }
    const std::string failure = !portError.empty()   ? "Fehler am Anschluss"
                                : !outcome.Written   ? "nicht alle Werte wurden geschrieben"
                                : !outcome.ReadAgain ? "geschrieben, aber der Zähler konnte danach nicht "
                                                       "vollständig gelesen werden"
                                                     : exportFailure;
    PrintRecord(core);
    if (broken)
        PrintBreakNote(outcome);
    PrintResult(core, exported, failure);
    if (!portError.empty())
        std::cerr << "Fehler: " << OneLine(portError) << '\n';
    if (!outcome.Written || !outcome.ReadAgain)
        return ExitFailed;
    return exportFailure.empty() ? ExitOk : ExitExportFailed;
}

}  // namespace odoline::cli

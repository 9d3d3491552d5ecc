// odoline-cli: what was got, printed for the terminal.
#include "CliCommon.h"

#include "record/ReadRules.h"
#include "record/WagonRecord.h"
#include "text/Codepage1252.h"
#include "text/TerminalText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace odoline::cli {

namespace {

// A control's value counts as got only in the Read or Written state. Every other state, including
// Edited, leaves the wheelset columns and the carrier star out.
bool Got(const TControl& c)
{
    return c.ValueState() == TValueState::Read || c.ValueState() == TValueState::Written;
}

// A display format without 'd' marks the picker's empty date, and the format text itself is
// printed. Otherwise the picker's date-time is printed as two-digit day, two-digit month and
// four-digit year, separated by dots.
std::string PickerText(const TDatePicker& p)
{
    if (p.DisplayFormat().find('d') == std::string::npos) {
        // The empty date's dashes, without the picker's leading blanks.
        const std::string& f = p.DisplayFormat();
        // For an all-blank format, find_first_not_of gives npos. Clamping it to size makes substr
        // return an empty string instead of throwing std::out_of_range.
        return f.substr(std::min(f.find_first_not_of(' '), f.size()));
    }
    // year_month_day is built from a day-precision time point, so the time of day is floored away
    // first. Flooring, not truncation, keeps the day right for times before the epoch.
    const auto day = std::chrono::floor<std::chrono::days>(p.DateTime());
    const std::chrono::year_month_day ymd{day};
    // The formatted date takes 10 characters plus the terminator, so 16 leaves room even if the
    // year needs more digits.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
    return buf;
}

}  // namespace

// Gives the value itself only for Read or Written. The note texts and the plain "-" all begin with
// "-", and PrintRecord strips that first character to get the note.
std::string Shown(const TControl& c, const std::string& value)
{
    switch (c.ValueState()) {
    case TValueState::Read:
    case TValueState::Written:
        return value;
    case TValueState::Failed:
    case TValueState::WriteFailed:
        return "-   (Fehler)";
    case TValueState::Edited:
        return "-   (nicht geschrieben)";  // given, and the write stopped before it
    case TValueState::Initial:
    case TValueState::NotReached:
        break;
    }
    // Reached for Initial, NotReached and any value outside the listed enumerators.
    return "-";
}

void Line(const std::string& label, const std::string& shown)
{
    std::string head = label + ":";
    // Padding is counted in characters, not bytes, so labels with umlauts or Ø line up. For
    // example, "Rad Ø:" is 6 characters but 7 bytes and gets 16 blanks. A head of 22 or more
    // characters gets no padding and is printed whole.
    head.append(22 - std::min<std::size_t>(22, Utf8Length(head)), ' ');  // width in characters
    std::printf("  %s %s\n", head.c_str(), TerminalText(shown).c_str());
}

void PrintRecord(const TMainFormCore& core)
{
    // The const is dropped so that the screen's accessors can be called through core.
    TScreenModel& s = const_cast<TScreenModel&>(core.Record.Screen);
    std::printf("%s\n\nWartungsdaten\n", TerminalText(s.Caption.Text()).c_str());
    // Only the Wartung group is printed, in the order the write sends its fields. Date pickers go
    // through PickerText; every other control gives its own text.
    for (const TRecordField* f : RecordFieldsInWriteOrder()) {
        if (f->Group != TFieldGroup::Wartung)
            continue;
        const TControl& c = s.FieldControl(*f);
        const std::string text = f->ControlKind == TFieldControl::DatePicker
                                     ? PickerText(static_cast<const TDatePicker&>(c))
                                     : c.Text();
        Line(std::string(f->Caption), Shown(c, text));
    }

    // The wheelset that carries the counter: the buttons' state says whether the counter's
    // value stands there.
    const bool carrierGot = Got(s.Rads1Btn);
    // The header widths match the %-18s and %-16s columns of each row below.
    std::printf("\nRadsatzdaten    %-18s %-16s %s\n", "Radsatznummer", "Revisionsstand", "Kilometerstand");
    for (int n = 1; n <= 6; ++n) {
        const TEdit& number = s.RadsatzEdit(n);
        const TEdit& offset = s.RadsRevEdit(n);
        const TStaticText& km = s.RadsKMText(n);
        std::string mark;
        // The number and offset each give a note. The first note found stays unless a later one is
        // an error. For Read or Written, Shown with an empty value gives "", and never-reached
        // states give "-". Both have size 1 or less, so they set no mark.
        for (const TControl* c :
             {static_cast<const TControl*>(&number), static_cast<const TControl*>(&offset)}) {
            const std::string shown = Shown(*c, "");
            if (shown.size() > 1 && (mark.empty() || shown.find("Fehler") != std::string::npos))
                mark = shown.substr(1);  // the note after the "-"
        }
        // The star needs both the button's own state to be got and that wheelset's button to be
        // down.
        const bool carries = carrierGot && s.RadsBtn(n).Down();
        // Each column shows "-" unless its own control was got. " km" is added only to a shown
        // offset.
        std::printf("  %s Radsatz %d  %-18s %-16s %s%s\n", carries ? "*" : " ", n,
                    TerminalText(Got(number) ? number.Text() : std::string("-")).c_str(),
                    TerminalText(Got(offset) ? offset.Text() + " km" : std::string("-")).c_str(),
                    TerminalText(Got(km) ? km.Text() : std::string("-")).c_str(), mark.c_str());
    }
    // With the carrier known, a legend explains the star. Otherwise the button state's note takes
    // its place.
    if (carrierGot)
        std::printf("  (* Radsatz mit LLZ)\n");
    else
        Line("Radsatz mit LLZ", Shown(s.Rads1Btn, ""));

    // Each unit is joined to the text before Shown is called, so the unit appears only when the
    // value is printed.
    std::printf("\nKontrollwerte\n");
    Line("Kilometerstand", Shown(s.KMText, s.KMText.Text() + " km"));
    Line("Letzte Fahrt", Shown(s.KMDateText, s.KMDateText.Text()));
    Line("Laufzeit", Shown(s.LaufzeitText, s.LaufzeitText.Text() + " h:m"));
    Line("Batteriedatum", Shown(s.BatterieText, s.BatterieText.Text()));
    Line("Batteriestatus",
         Shown(s.BatteryStatusGauge, std::to_string(s.BatteryStatusGauge.Position()) + " %"));
    Line("Seriennummer", Shown(s.SerienNrText, s.SerienNrText.Text()));
    Line("Tempo max.", Shown(s.MaxSpeedText, s.MaxSpeedText.Text() + " km/h"));
    Line("Temperatur max.", Shown(s.MaxTempText, s.MaxTempText.Text() + " °C"));
    Line("Rad Ø", Shown(s.RadEdit, s.RadEdit.Text() + " mm"));
    // Date and time are printed together, but only the date control's state decides whether they
    // show.
    Line("Nullstellung", Shown(s.NullDatumText, s.NullDatumText.Text() + " " + s.NullZeitText.Text()));
    Line("Bearbeiter", Shown(s.BearbeiterText, s.BearbeiterText.Text()));
    // An empty status text prints as "-".
    const std::string status = s.FahrtenStatus.Text().empty() ? "-" : s.FahrtenStatus.Text();
    // The grid keeps one empty row when it has no line.
    std::printf("\nFahrtenbuch\n  %s\n  %zu Tage angezeigt\n", status.c_str(),
                core.Record.Fahrtenbuch.empty() ? std::size_t{0}
                                                : static_cast<std::size_t>(s.FahrtenGrid.RowCount() - 1));
}

// The result line combines success, the time from StartZeit to StopZeit and the new logbook days,
// then adds ": " and the failure text when there is one.
void PrintResult(const TMainFormCore& core, const std::vector<std::string>& exported,
                 const std::string& failure, std::optional<int> newDays)
{
    if (!core.Record.Screen.SpacePanel.Text().empty())
        std::printf("\n%s\n", ConsoleText(core.Record.Screen.SpacePanel.Text()).c_str());
    std::printf("\n");
    for (const auto& f : exported)
        std::printf("Exportiert: %s\n", TerminalText(f).c_str());
    const std::string caption = OperationResultCaption(
        failure.empty(), std::chrono::milliseconds(core.Counter.StopZeit - core.Counter.StartZeit), newDays);
    // The temporary built from failure lives until the end of the printf statement, so its c_str
    // stays valid during the call.
    std::printf("Ergebnis: %s%s\n", caption.c_str(), failure.empty() ? "" : (": " + failure).c_str());
}

}  // namespace odoline::cli

#include "WriteWorkflow.h"

#include "ReadWorkflow.h"
#include "record/Dates.h"
#include "text/TextNumbers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace odoline {

bool MarkWriteResult(bool ok, TControl& control)
{
    switch (control.Kind()) {
    case TControlKind::ComboBox:
    case TControlKind::Edit:
    case TControlKind::StaticText:
    case TControlKind::DatePicker:
        control.SetColor(ok ? ColourOk : ColourFailed);
        return ok;
    default:
        return false;
    }
}

bool WheelDiameterAccepted(std::string_view text)
{
    // Decimal only: the number parser of the settings would also take "$3E8" or "0x3E8".
    const int d = text.find_first_of("$xX") == std::string_view::npos ? StrToIntDef(text, 0) : 0;
    return (d >= 700 && d <= 1000) || text == "9999";
}

namespace {

// One value of the write: the operation (which takes its value from the screen when it
// runs) and the control that shows its outcome, if any.
struct TWriteRow {
    std::function<bool()> write;
    TControl* control;
};

std::string PickerText(const TDatePicker& picker) { return FormatShortDate(DayNumberOf(picker.DateTime())); }

std::vector<TWriteRow> WriteRows(TMainFormCore& core)
{
    TScreenModel& s = core.Screen;
    TLinkIR232& link = core.Link;
    auto field = [&](const char* name, TControl& control) {
        return TWriteRow{[&link, name, &control] { return link.WriteField(name, control.Text()); }, &control};
    };
    auto date = [&](const char* name, TDatePicker& picker) {
        return TWriteRow{[&link, name, &picker] { return link.WriteField(name, PickerText(picker)); },
                         &picker};
    };

    std::vector<TWriteRow> rows = {
        field("Halter", s.BesitzerEdit),
        field("Wagennummer", s.WagenEdit),
        date("IL-Datum", s.LetzteILDTP),
        field("IL-Werkstatt", s.WerkstattILCombo),
        date("IS1-Datum", s.LetzteIS1DTP),
        field("IS1-Werkstatt", s.WerkstattIS1Combo),
        date("IS2-Datum", s.LetzteIS2DTP),
        field("IS2-Werkstatt", s.WerkstattIS2Combo),
        {[&link, &s] { return link.WriteInspectionLine("  IS2 " + PickerText(s.LetzteIS2DTP)); },
         &s.LetzteIS2DTP},
    };
    static const char* const wheelsetFields[] = {"Radsatznummer1", "Radsatznummer2", "Radsatznummer3",
                                                 "Radsatznummer4", "Radsatznummer5", "Radsatznummer6"};
    static const char* const offsetFields[] = {"DifferenzRadsatz1/km", "DifferenzRadsatz2/km",
                                               "DifferenzRadsatz3/km", "DifferenzRadsatz4/km",
                                               "DifferenzRadsatz5/km", "DifferenzRadsatz6/km"};
    for (int n = 1; n <= 6; ++n)
        rows.push_back(field(wheelsetFields[n - 1], s.RadsatzEdit(n)));

    // The wheelset that carries the counter is taken when its row runs (the window stays
    // editable during the write); the wheelset line and its colour follow it. The radio group
    // always has a button down; without one both rows leave the flag as it is.
    auto k = std::make_shared<int>(0);
    rows.push_back({[&link, &s, k] {
                        *k = s.PressedWheelset();
                        return *k == 0 || link.WriteField("RadsatznummerLLZ", std::to_string(*k));
                    },
                    nullptr});
    rows.push_back({[&link, &s, k] {
                        if (*k == 0)
                            return true;
                        TEdit& wheelset = s.RadsatzEdit(*k);
                        bool written = false;
                        try {
                            written = link.WriteWheelsetLine("   " + wheelset.Text());
                        } catch (...) {
                            MarkWriteResult(false, wheelset);
                            throw;
                        }
                        return MarkWriteResult(written, wheelset);
                    },
                    nullptr});

    for (int n = 1; n <= 6; ++n)
        rows.push_back(field(offsetFields[n - 1], s.RadsRevEdit(n)));
    rows.push_back({[&link, &s] { return link.WriteWheelDiameter(s.RadEdit.Text()); }, &s.RadEdit});
    return rows;
}

}  // namespace

bool DatenSchreibenExecute(TMainFormCore& core)
{
    TScreenModel& s = core.Screen;
    if (!core.Serial1.Connected()) {
        core.Env.ShowMessage(NoAdapterMessage, "Fehler", TMessageIcon::Error);
        return false;
    }
    if (!WheelDiameterAccepted(s.RadEdit.Text())) {
        core.Env.ShowMessage(DiameterMessage, "Fehler", TMessageIcon::Error);
        return false;
    }

    ToggleReadWriteButtons(core);
    s.NullBtn.SetEnabled(false);
    bool ok = false;
    core.IsGeandert = false;

    auto finish = [&] {
        core.IsGeandert = false;
        ShowOperationStatus(core, "schreiben", false, ok);
        ToggleReadWriteButtons(core);
        UnlockDeviceCommands(core);
    };
    try {
        ShowOperationStatus(core, "schreiben", true, false);
        ok = true;
        for (const TWriteRow& row : WriteRows(core)) {
            bool written = false;
            try {
                written = row.write();
            } catch (...) {
                // The adapter went away in the middle of this value: it is not confirmed,
                // and the operation must not end as a success.
                ok = false;
                if (row.control)
                    MarkWriteResult(false, *row.control);
                throw;
            }
            ok = row.control ? MarkWriteResult(written, *row.control) : written;
            if (!ok)
                break;
        }
        if (ok)
            ReadCounter(core, TReadSender::SchreibenBtn);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return ok;
}

}  // namespace odoline

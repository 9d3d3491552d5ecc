/*
 * Holds every control of the main window as plain state objects that observers mirror. Each setter
 * compares the new value with the stored one and, only on a real change, calls Changed. Changed
 * hands the control, the kind of change and, for grid cells, the row to every observer subscribed
 * to the owning TScreenModel. Controls register with their owner when constructed, which is how
 * Find and the speed-button groups see them. The record's field controls are built from
 * RecordFieldTable into fieldControls_, which the reference members then look up by name, and
 * MaintenanceScreenOf reads their values back into a TMaintenanceScreen.
 */
#include "ScreenModel.h"

#include "protocol/RecordFields.h"
#include "text/DeviceText.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace odoline {

namespace {

// The fixed starting value of every date picker that MakeFieldControls creates from the table.
LocalDateTime DesignDate()
{
    using namespace std::chrono;
    return LocalDateTime(local_days(year{2009} / August / day{24}));
}

// Cell returns a reference, so a read outside the grid needs an empty string that lives as long as
// the program.
const std::string kEmpty;

}  // namespace

// --- TControl ---

TControl::TControl(TScreenModel& owner, std::string name, TControlKind kind, std::string text)
    : owner_(owner), text_(std::move(text)), name_(std::move(name)), kind_(kind)
{
    // Every control adds itself to its owner's list in construction order, including those built
    // inside fieldControls_. Find, FieldControl and the speed-button groups walk only this list.
    owner_.Register(this);
}

void TControl::SetText(std::string_view text)
{
    // Every setter in this file follows the same pattern: an unchanged value stores nothing and
    // tells no observer. Setting the same text twice therefore raises a single Text change.
    if (text_ == text)
        return;
    text_ = std::string(text);
    Changed(TChange::Text);
}

void TControl::SetColor(TColor c)
{
    if (color_ == c)
        return;
    color_ = c;
    Changed(TChange::Colour);
}

void TControl::SetFontColor(TColor c)
{
    if (fontColor_ == c)
        return;
    fontColor_ = c;
    Changed(TChange::FontColour);
}

void TControl::SetEnabled(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    Changed(TChange::Enabled);
}

void TControl::SetVisible(bool on)
{
    if (visible_ == on)
        return;
    visible_ = on;
    Changed(TChange::Visible);
}

void TControl::SetHint(std::string_view hint)
{
    if (hint_ == hint)
        return;
    hint_ = std::string(hint);
    Changed(TChange::Hint);
}

void TControl::SetValueState(TValueState state)
{
    if (valueState_ == state)
        return;
    valueState_ = state;
    Changed(TChange::ValueState);
}

// index carries the row for grid cell changes (SetCell, SetRow); the other callers leave it at its
// default.
void TControl::Changed(TChange what, int index) { owner_.Notify(*this, what, index); }

// --- Kinds ---

TStaticText::TStaticText(TScreenModel& owner, std::string name, std::string text, TAlignment align,
                         TControlKind kind)
    : TControl(owner, std::move(name), kind, std::move(text)), align_(align)
{
}

TEdit::TEdit(TScreenModel& owner, std::string name, int maxLength, TAlignment align, std::string text)
    : TControl(owner, std::move(name), TControlKind::Edit, std::move(text)), maxLength_(maxLength),
      align_(align)
{
}

void TEdit::SetReadOnly(bool on)
{
    if (readOnly_ == on)
        return;
    readOnly_ = on;
    Changed(TChange::ReadOnly);
}

TComboBox::TComboBox(TScreenModel& owner, std::string name, int maxLength)
    : TControl(owner, std::move(name), TControlKind::ComboBox), maxLength_(maxLength)
{
}

// Replacing the list keeps the current text and selects the first item equal to it, or -1 when
// none matches. For example, text "B" with items {"A","B"} gives index 1. Only an Items change is
// raised, even when the index moves.
void TComboBox::SetItems(std::vector<std::string> items)
{
    items_ = std::move(items);
    itemIndex_ = -1;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == text_) {
            itemIndex_ = static_cast<int>(i);
            break;
        }
    Changed(TChange::Items);
}

// Appends without touching the selection and returns the new item's index, e.g. 3 after three
// items.
int TComboBox::AddItem(std::string item)
{
    items_.push_back(std::move(item));
    Changed(TChange::Items);
    return static_cast<int>(items_.size()) - 1;
}

// -1 clears the selection and keeps the text; any other value outside the list throws out_of_range
// with the control's name. The text change is raised before the ItemIndex change.
void TComboBox::SetItemIndex(int i)
{
    if (i < -1 || i >= static_cast<int>(items_.size()))
        throw std::out_of_range(Name() + ": Eintrag " + std::to_string(i) + " gibt es nicht");
    const bool indexChanged = itemIndex_ != i;
    itemIndex_ = i;
    // The base setter is used so the item's own text does not pass through the combo box's index
    // check.
    if (i >= 0)
        TControl::SetText(items_[static_cast<std::size_t>(i)]);
    if (indexChanged)
        Changed(TChange::ItemIndex);
}

void TComboBox::SetText(std::string_view text)
{
    // Typed text that differs from the selected item drops the index to -1, raising ItemIndex
    // before Text. Text equal to the selected item keeps the index.
    if (itemIndex_ >= 0 && items_[static_cast<std::size_t>(itemIndex_)] != text) {
        itemIndex_ = -1;
        Changed(TChange::ItemIndex);
    }
    TControl::SetText(text);
}

TDatePicker::TDatePicker(TScreenModel& owner, std::string name, LocalDateTime value)
    : TControl(owner, std::move(name), TControlKind::DatePicker), value_(value)
{
}

void TDatePicker::SetDateTime(LocalDateTime value)
{
    if (value_ == value)
        return;
    value_ = value;
    Changed(TChange::DateTime);
}

void TDatePicker::SetDisplayFormat(std::string_view format)
{
    if (format_ == format)
        return;
    format_ = std::string(format);
    Changed(TChange::DisplayFormat);
}

// A groupIndex of 0 or less leaves the button ungrouped. The wheelset buttons all use group 1 and
// carry their number 1 to 6 as tag.
TSpeedButton::TSpeedButton(TScreenModel& owner, std::string name, std::string caption, int groupIndex,
                           int tag)
    : TControl(owner, std::move(name), TControlKind::SpeedButton, std::move(caption)), group_(groupIndex)
{
    SetTag(tag);
}

// Changes only this button and ignores the group, so SetDown uses it for the other buttons of the
// group.
void TSpeedButton::SetDownRaw(bool down)
{
    if (down_ == down)
        return;
    down_ = down;
    Changed(TChange::Down);
}

// Grouped buttons act like radio buttons. Suppose Rads3Btn is down and Rads5Btn.SetDown(true) is
// called: Rads3Btn is raised and notified first, then Rads5Btn goes down, while
// Rads5Btn.SetDown(false) afterwards does nothing.
void TSpeedButton::SetDown(bool down)
{
    if (down == down_)
        return;
    if (group_ <= 0) {
        SetDownRaw(down);
        return;
    }
    if (!down)
        return;  // the down button of a group stays down until another one is pressed
    // The Kind check is what allows the static_cast to TSpeedButton; buttons of other groups are
    // left as they are.
    for (TControl* c : owner_.Controls())
        if (c != this && c->Kind() == TControlKind::SpeedButton) {
            auto* b = static_cast<TSpeedButton*>(c);
            if (b->group_ == group_)
                b->SetDownRaw(false);
        }
    SetDownRaw(true);
}

TToolButton::TToolButton(TScreenModel& owner, std::string name, std::string caption, int imageIndex)
    : TControl(owner, std::move(name), TControlKind::ToolButton, std::move(caption)), image_(imageIndex)
{
}

void TToolButton::SetImageIndex(int index)
{
    if (image_ == index)
        return;
    image_ = index;
    Changed(TChange::ImageIndex);
}

TGauge::TGauge(TScreenModel& owner, std::string name) : TControl(owner, std::move(name), TControlKind::Gauge)
{
}

void TGauge::SetPosition(int position)
{
    // Out-of-range values are clamped before the comparison, e.g. 130 becomes 100 and -5 becomes
    // 0.
    position = std::clamp(position, 0, 100);
    if (position_ == position)
        return;
    position_ = position;
    Changed(TChange::Position);
}

void TGauge::SetBarColor(TColor c)
{
    if (barColor_ == c)
        return;
    barColor_ = c;
    Changed(TChange::BarColour);
}

// Starts with rowCount rows of colCount empty cells, every column 64 wide, on a white background.
TStringGrid::TStringGrid(TScreenModel& owner, std::string name, int colCount, int rowCount)
    : TControl(owner, std::move(name), TControlKind::Grid), colCount_(colCount),
      cells_(static_cast<std::size_t>(rowCount),
             std::vector<std::string>(static_cast<std::size_t>(colCount))),
      colWidths_(static_cast<std::size_t>(colCount), 64)
{
    SetColor(ColourWhite);
}

void TStringGrid::SetColCount(int count)
{
    // At least one column remains. Rows are padded with empty cells or cut, so text in removed
    // columns is lost, and new columns are 64 wide. The selection is kept as it is.
    count = std::max(count, 1);
    if (count == colCount_)
        return;
    colCount_ = count;
    for (auto& row : cells_)
        row.resize(static_cast<std::size_t>(count));
    colWidths_.resize(static_cast<std::size_t>(count), 64);
    Changed(TChange::Shape);
}

void TStringGrid::SetRowCount(int count)
{
    // Never fewer rows than FixedRows() + 1: with one fixed row, SetRowCount(0) gives 2. Added
    // rows are empty, and a selection in a removed row is cleared.
    count = std::max(count, FixedRows() + 1);
    if (count == RowCount())
        return;
    cells_.resize(static_cast<std::size_t>(count),
                  std::vector<std::string>(static_cast<std::size_t>(colCount_)));
    if (selRow_ >= count)
        selRow_ = selCol_ = -1;
    Changed(TChange::Shape);
}

const std::string& TStringGrid::Cell(int col, int row) const
{
    // Reads outside the grid give an empty string, where SetCell throws instead.
    if (row < 0 || row >= RowCount() || col < 0 || col >= colCount_)
        return kEmpty;
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TStringGrid::SetCell(int col, int row, std::string_view text)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= colCount_)
        throw std::out_of_range(Name() + ": Zelle " + std::to_string(col) + "," + std::to_string(row) +
                                " gibt es nicht");
    auto& cell = cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    if (cell == text)
        return;
    cell = std::string(text);
    Changed(TChange::Cells, row);
}

void TStringGrid::SetRow(int row, std::vector<std::string> cells)
{
    if (row < 0 || row >= RowCount())
        throw std::out_of_range(Name() + ": Zeile " + std::to_string(row) + " gibt es nicht");
    // The row is padded with empty cells or cut to the column count before the comparison. A row
    // equal to the current one after that raises no change.
    cells.resize(static_cast<std::size_t>(colCount_));
    auto& target = cells_[static_cast<std::size_t>(row)];
    if (target == cells)
        return;
    target = std::move(cells);
    Changed(TChange::Cells, row);
}

int TStringGrid::ColWidth(int col) const
{
    // Columns outside the grid read as width 0; SetColWidth ignores them without a change.
    return (col >= 0 && col < colCount_) ? colWidths_[static_cast<std::size_t>(col)] : 0;
}

void TStringGrid::SetColWidth(int col, int width)
{
    if (col < 0 || col >= colCount_ || colWidths_[static_cast<std::size_t>(col)] == width)
        return;
    colWidths_[static_cast<std::size_t>(col)] = width;
    Changed(TChange::Shape);
}

void TStringGrid::SetFixedColor(TColor c)
{
    if (fixedColor_ == c)
        return;
    fixedColor_ = c;
    Changed(TChange::Colour);
}

void TStringGrid::SetSelection(int col, int row)
{
    // Any negative coordinate clears both to -1. Positive values are not checked against the
    // grid's size.
    if (row < 0 || col < 0)
        row = col = -1;
    if (row == selRow_ && col == selCol_)
        return;
    selRow_ = row;
    selCol_ = col;
    Changed(TChange::Selection);
}

TTimerState::TTimerState(TScreenModel& owner, std::string name, int intervalMs)
    : TControl(owner, std::move(name), TControlKind::Timer), interval_(intervalMs)
{
}

void TTimerState::SetIntervalMs(int ms)
{
    if (interval_ == ms)
        return;
    interval_ = ms;
    Changed(TChange::Interval);
}

void TTimerState::Restart(int ms)
{
    // Unlike SetIntervalMs, Restart always raises Interval, so Restart(1000) on a timer already at
    // 1000 still notifies. SetEnabled raises Enabled only when the timer was off.
    interval_ = ms;
    SetEnabled(true);
    Changed(TChange::Interval);  // the view sets the interval again, which restarts a running timer
}

// --- TScreenModel ---

#define ODO_RIGHT(name, text) name(*this, #name, text, TAlignment::Right)
// #name turns the member's name into the control's Name, which is what Find and Field match
// against. ODO_RIGHT and ODO_LABEL build TStaticText, and ODO_GROUP builds a plain TControl of
// kind GroupBox.
#define ODO_LABEL(name, text) name(*this, #name, text, TAlignment::Left, TControlKind::Label)
#define ODO_GROUP(name, text) name(*this, #name, TControlKind::GroupBox, text)

namespace {

// The controls of the record's fields, as the table describes them; the wheelset buttons are
// the model's own members.
std::vector<std::unique_ptr<TControl>> MakeFieldControls(TScreenModel& model)
{
    // One control per table row, chosen by its ControlKind; WheelsetButtons rows add nothing
    // because Rads1Btn to Rads6Btn are members of the model. Every combo box gets the workshop
    // codes with the first one selected, so with no codes SetItemIndex(0) throws out_of_range.
    std::vector<std::unique_ptr<TControl>> out;
    const auto& codes = WorkshopCodes();
    for (const TRecordField& f : RecordFieldTable) {
        const std::string name(f.Control);
        switch (f.ControlKind) {
        case TFieldControl::Edit:
            out.push_back(
                std::make_unique<TEdit>(model, name, f.TypingLimit, f.Align, std::string(f.Initial)));
            break;
        case TFieldControl::ComboBox: {
            auto combo = std::make_unique<TComboBox>(model, name, f.TypingLimit);
            combo->SetItems(std::vector<std::string>(codes.begin(), codes.end()));
            combo->SetItemIndex(0);
            out.push_back(std::move(combo));
            break;
        }
        case TFieldControl::DatePicker: {
            auto picker = std::make_unique<TDatePicker>(model, name, DesignDate());
            picker->SetHint("1.1.1960 -> --.--.--");
            out.push_back(std::move(picker));
            break;
        }
        case TFieldControl::StaticText:
            out.push_back(std::make_unique<TStaticText>(model, name, std::string(f.Initial), f.Align));
            break;
        case TFieldControl::Gauge:
            out.push_back(std::make_unique<TGauge>(model, name));
            break;
        case TFieldControl::WheelsetButtons:
            break;
        }
    }
    return out;
}

}  // namespace

template <typename T>
T& TScreenModel::Field(std::string_view control)
{
    for (const auto& c : fieldControls_)
        if (c->Name() == control)
            return dynamic_cast<T&>(*c);
    throw std::out_of_range(std::string(control) + " ist kein Feld des Datensatzes");
}

// The reference members are found through Field<T> in fieldControls_, so fieldControls_ has to be
// built before them. The wheelset buttons share group 1 with tags 1 to 6.
TScreenModel::TScreenModel()
    : fieldControls_(MakeFieldControls(*this)), Caption(*this, "Caption", TControlKind::Window, "Eingabe"),
      Form(*this, "Form", TControlKind::Window), ODO_GROUP(WartungGroupBox, "Wartungsdaten"),
      ODO_GROUP(FahrtenGroupBox, "Fahrtenbuch"), ODO_GROUP(GroupBox1, "Halter"),
      ODO_GROUP(GroupBox2, "Wagennummer"), ODO_GROUP(GroupBox3, "Werkstatt Nr. IS2"),
      ODO_GROUP(GroupBox4, "Letzte IL"), ODO_GROUP(GroupBox5, "Letzte IS1"),
      ODO_GROUP(GroupBox6, "Letzte IS2 / Neubau"), ODO_GROUP(GroupBox7, "Radsatzdaten"),
      ODO_GROUP(GroupBox8, "Kontrollwerte"), ODO_GROUP(GroupBox9, "Werkstatt Nr. IS1"),
      ODO_GROUP(GroupBox10, "Werkstatt Nr. IL"), BesitzerEdit(Field<TEdit>("BesitzerEdit")),
      WagenEdit(Field<TEdit>("WagenEdit")), LetzteILDTP(Field<TDatePicker>("LetzteILDTP")),
      LetzteIS1DTP(Field<TDatePicker>("LetzteIS1DTP")), LetzteIS2DTP(Field<TDatePicker>("LetzteIS2DTP")),
      WerkstattILCombo(Field<TComboBox>("WerkstattILCombo")),
      WerkstattIS1Combo(Field<TComboBox>("WerkstattIS1Combo")),
      WerkstattIS2Combo(Field<TComboBox>("WerkstattIS2Combo")), Rads1Btn(*this, "Rads1Btn", "1", 1, 1),
      Rads2Btn(*this, "Rads2Btn", "2", 1, 2), Rads3Btn(*this, "Rads3Btn", "3", 1, 3),
      Rads4Btn(*this, "Rads4Btn", "4", 1, 4), Rads5Btn(*this, "Rads5Btn", "5", 1, 5),
      Rads6Btn(*this, "Rads6Btn", "6", 1, 6), RadsatzEdit1(Field<TEdit>("RadsatzEdit1")),
      RadsatzEdit2(Field<TEdit>("RadsatzEdit2")), RadsatzEdit3(Field<TEdit>("RadsatzEdit3")),
      RadsatzEdit4(Field<TEdit>("RadsatzEdit4")), RadsatzEdit5(Field<TEdit>("RadsatzEdit5")),
      RadsatzEdit6(Field<TEdit>("RadsatzEdit6")), RadsRevEdit1(Field<TEdit>("RadsRevEdit1")),
      RadsRevEdit2(Field<TEdit>("RadsRevEdit2")), RadsRevEdit3(Field<TEdit>("RadsRevEdit3")),
      RadsRevEdit4(Field<TEdit>("RadsRevEdit4")), RadsRevEdit5(Field<TEdit>("RadsRevEdit5")),
      RadsRevEdit6(Field<TEdit>("RadsRevEdit6")), ODO_RIGHT(RadsKMText1, "0"), ODO_RIGHT(RadsKMText2, "0"),
      ODO_RIGHT(RadsKMText3, "0"), ODO_RIGHT(RadsKMText4, "0"), ODO_RIGHT(RadsKMText5, ""),
      ODO_RIGHT(RadsKMText6, ""), KMText(Field<TStaticText>("KMText")),
      KMDateText(Field<TStaticText>("KMDateText")), LaufzeitText(Field<TStaticText>("LaufzeitText")),
      BatterieText(Field<TStaticText>("BatterieText")), SerienNrText(Field<TStaticText>("SerienNrText")),
      MaxSpeedText(Field<TStaticText>("MaxSpeedText")), MaxTempText(Field<TStaticText>("MaxTempText")),
      BatteryStatusGauge(Field<TGauge>("BatteryStatusGauge")), RadEdit(Field<TEdit>("RadEdit")),
      NullBtn(*this, "NullBtn", TControlKind::Button, " Nullstellung"),
      NullDatumText(Field<TStaticText>("NullDatumText")), NullZeitText(Field<TStaticText>("NullZeitText")),
      BearbeiterText(Field<TStaticText>("BearbeiterText")), ODO_LABEL(StaticText1, "Radsatznummer"),
      ODO_LABEL(StaticText2, "Revisionsstand"), ODO_LABEL(StaticText3, "Kilometerstand"),
      ODO_LABEL(StaticText4, " km"), ODO_LABEL(StaticText5, " h:m"), ODO_LABEL(StaticText6, " km/h"),
      ODO_LABEL(StaticText7, " °C"), ODO_LABEL(StaticText8, "mm"), ODO_LABEL(StaticText71, " Kilometerstand"),
      ODO_LABEL(StaticText72, " Letzte Fahrt"), ODO_LABEL(StaticText73, " Laufzeit"),
      ODO_LABEL(StaticText74, " Batteriedatum"), ODO_LABEL(StaticText75, " Batteriestatus"),
      ODO_LABEL(StaticText76, " Seriennummer"), ODO_LABEL(StaticText77, " Tempo max."),
      ODO_LABEL(StaticText78, " Temperatur max."), ODO_LABEL(StaticText80, " Rad Ø"),
      ODO_LABEL(StaticText12, "   Uhrzeit"), ODO_LABEL(StaticText13, "   Bearbeiter"),
      ODO_LABEL(RadsRevUnit1, "km"), ODO_LABEL(RadsRevUnit2, "km"), ODO_LABEL(RadsRevUnit3, "km"),
      ODO_LABEL(RadsRevUnit4, "km"), ODO_LABEL(RadsRevUnit5, "km"), ODO_LABEL(RadsRevUnit6, "km"),
      FahrtenStatus(*this, "FahrtenStatus", TControlKind::StatusBar), FahrtenGrid(*this, "FahrtenGrid", 5, 2),
      LesenBtn(*this, "LesenBtn", "Lesen", PicLesen),
      SchreibenBtn(*this, "SchreibenBtn", "Schreiben", PicSchreiben),
      SpacePanel(*this, "SpacePanel", TControlKind::Panel), ActionBtn(*this, "ActionBtn", " ", 0),
      StatusBtn(*this, "StatusBtn", "COM 1", PicPortClosed), Timer(*this, "Timer", 1000),
      PortTimer(*this, "PortTimer", 3000)
{
    // With Rads1Btn down, PressedWheelset gives 1 on a fresh model instead of 0. The action button
    // starts hidden.
    Rads1Btn.SetDown(true);
    ActionBtn.SetVisible(false);
    StatusBtn.SetHint("Setup");
}

#undef ODO_RIGHT
#undef ODO_LABEL
#undef ODO_GROUP

int TScreenModel::Subscribe(Observer observer)
{
    // Ids come from a counter that only grows, so an id is never handed out twice and an
    // Unsubscribe never hits a later observer.
    const int id = nextObserverId_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void TScreenModel::Unsubscribe(int id)
{
    // An unknown or already removed id changes nothing.
    std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

TControl* TScreenModel::Find(std::string_view name) const
{
    // A linear search that returns the first registered control with the name, or nullptr when
    // there is none.
    for (TControl* c : controls_)
        if (c->Name() == name)
            return c;
    return nullptr;
}

void TScreenModel::Register(TControl* control) { controls_.push_back(control); }

void TScreenModel::Notify(const TControl& control, TChange what, int index)
{
    // A copy, so an observer may subscribe or unsubscribe while being told.
    const auto observers = observers_;
    // Observers are called in subscription order. One that is removed during a notification still
    // receives the current one, and one that is added only receives the next.
    for (const auto& o : observers)
        o.second(control, what, index);
}

namespace {

// Control n (1-based) of a numbered series; another n is a programming error.
template <typename T, std::size_t N>
T& Numbered(const std::array<T*, N>& series, int n)
{
    // n is 1-based, so RadsatzEdit(6) picks index 5. A 7 throws out_of_range with the name of the
    // series' first control.
    if (n < 1 || n > static_cast<int>(N))
        throw std::out_of_range(series.front()->Name() + ": Nummer " + std::to_string(n) + " gibt es nicht");
    return *series[static_cast<std::size_t>(n - 1)];
}

}  // namespace

TControl& TScreenModel::GroupBox(int n)
{
    return Numbered<TControl, 10>({&GroupBox1, &GroupBox2, &GroupBox3, &GroupBox4, &GroupBox5, &GroupBox6,
                                   &GroupBox7, &GroupBox8, &GroupBox9, &GroupBox10},
                                  n);
}

TEdit& TScreenModel::RadsatzEdit(int n)
{
    return Numbered<TEdit, 6>(
        {&RadsatzEdit1, &RadsatzEdit2, &RadsatzEdit3, &RadsatzEdit4, &RadsatzEdit5, &RadsatzEdit6}, n);
}

TEdit& TScreenModel::RadsRevEdit(int n)
{
    return Numbered<TEdit, 6>(
        {&RadsRevEdit1, &RadsRevEdit2, &RadsRevEdit3, &RadsRevEdit4, &RadsRevEdit5, &RadsRevEdit6}, n);
}

TStaticText& TScreenModel::RadsKMText(int n)
{
    return Numbered<TStaticText, 6>(
        {&RadsKMText1, &RadsKMText2, &RadsKMText3, &RadsKMText4, &RadsKMText5, &RadsKMText6}, n);
}

TSpeedButton& TScreenModel::RadsBtn(int n)
{
    return Numbered<TSpeedButton, 6>({&Rads1Btn, &Rads2Btn, &Rads3Btn, &Rads4Btn, &Rads5Btn, &Rads6Btn}, n);
}

TControl& TScreenModel::FieldControl(const TRecordField& field) const
{
    // Looks through every registered control by the table's name and throws out_of_range rather
    // than returning null when no control has it.
    TControl* c = Find(field.Control);
    if (!c)
        throw std::out_of_range(std::string(field.Control) + " gibt es nicht");
    return *c;
}

int TScreenModel::PressedWheelset() const
{
    // The lowest numbered wheelset button that is down, or 0 when none is.
    for (int n = 1; n <= 6; ++n)
        if (RadsBtn(n).Down())
            return n;
    return 0;
}

TMaintenanceScreen MaintenanceScreenOf(const TScreenModel& s)
{
    TMaintenanceScreen m;
    // Walks the table in order, so entry i of the result belongs to RecordFieldTable[i]. The
    // static_casts rely on each field's Form matching the kind of control the table gives it.
    for (std::size_t i = 0; i < RecordFieldCount; ++i) {
        const TRecordField& field = RecordFieldTable[i];
        const TControl& control = s.FieldControl(field);
        TShownValue& v = m.At(i);
        switch (field.Form) {
        case TValueForm::Text:
            v.Text = control.Text();
            break;
        case TValueForm::Date: {
            const TValueState state = control.ValueState();
            // Only a date that was read or written counts. In any other state the day is empty,
            // whatever date the picker holds.
            if (state == TValueState::Read || state == TValueState::Written)
                v.Day = DayNumberOf(static_cast<const TDatePicker&>(control).DateTime());
            else
                v.Day = std::nullopt;
            break;
        }
        case TValueForm::CarryingWheelset:
            // The carrying wheelset is the pressed button's number, 0 when none is down.
            v.Number = s.PressedWheelset();
            break;
        case TValueForm::Percent:
            // The gauge position, already clamped to 0..100 by SetPosition.
            v.Number = static_cast<const TGauge&>(control).Position();
            break;
        }
    }
    return m;
}

}  // namespace odoline

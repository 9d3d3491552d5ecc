// The record screen model: what the main window shows, without Qt.
//
// Every control of the main window that a workflow reads or changes has an object here with
// the program's name for it (WagenEdit, LetzteILDTP, WerkstattILCombo, Rads1Btn, BatteryStatusGauge,
// FahrtenGrid, ActionBtn, StatusBtn ...). It holds the control's state: text or caption,
// background and font colour, enabled, read-only, visible, items, date and display format,
// pressed button, gauge position, grid cells, timer interval. Every setter that changes
// something tells the observers (TScreenModel::Subscribe) which control and which aspect
// changed; setting the value a control already has tells nobody.
//
// The Qt window binds each widget to its control both ways: a change notification
// repaints the widget, a user edit is written back with the setter. The workflows (read,
// write, zeroing) work only on this model, so they run and are tested without a display.
//
// Colours are $BBGGRR values (blue in the high byte). Texts are UTF-8.
#pragma once

#include "WorkflowEnvironment.h"
#include "protocol/RecordFields.h"
#include "record/Dates.h"
#include "record/WagonRecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

using TColor = std::uint32_t;  // $BBGGRR

constexpr TColor RGBColour(int r, int g, int b)
{
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr TColor GreyColour(int level) { return RGBColour(level, level, level); }
constexpr int RedOf(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

inline constexpr TColor ColourOk = 0xEAFFEA;       // light green: read or written
inline constexpr TColor ColourFailed = 0xC0C0FF;   // light red: failed
inline constexpr TColor ColourNeutral = 0xF0F0F0;  // untouched or edited by the user
inline constexpr TColor ColourWhite = 0xFFFFFF;
inline constexpr TColor ColourNavy = 0x800000;  // the window's font colour

enum class TControlKind {
    Window,
    GroupBox,
    Label,
    StaticText,
    Edit,
    ComboBox,
    DatePicker,
    SpeedButton,
    Button,
    ToolButton,
    Panel,
    Gauge,
    Grid,
    StatusBar,
    Timer
};

// The aspect of a control that changed. For Cells, the observer's index is the changed row,
// or -1 for "the whole grid".
enum class TChange {
    Text,
    Colour,
    FontColour,
    Enabled,
    ReadOnly,
    Visible,
    Hint,
    Items,
    ItemIndex,
    DateTime,
    DisplayFormat,
    Down,
    Position,
    BarColour,
    ImageIndex,
    Cells,
    Shape,
    Selection,
    Interval,
    ValueState
};

// Where the value a control shows comes from, as the workflows see it. The colours follow
// it for the eye; decisions (may this value be written, was it read?) are made on the state,
// never on a colour or a text read back from the screen.
enum class TValueState {
    Initial,      // the window's start-up placeholder: never from a counter
    Read,         // got from the counter by the last operation
    Failed,       // its read failed, or what the counter holds is no valid value
    NotReached,   // the last operation ended before it got this value
    Edited,       // typed or picked by the user after the last operation
    Written,      // written and confirmed by reading it back
    WriteFailed,  // the user's value, whose write was not confirmed
};

// A value the user can see and may send to a counter: not a placeholder, not a failed or
// missing reading.
constexpr bool IsWritableState(TValueState s)
{
    return s == TValueState::Read || s == TValueState::Edited || s == TValueState::Written ||
           s == TValueState::WriteFailed;
}

class TScreenModel;

// State common to every control. Text is the caption for buttons, group boxes, labels and
// panels, the edit text for edits and combo boxes, the simple text of a status bar and the
// window title for the window.
class TControl {
public:
    TControl(TScreenModel& owner, std::string name, TControlKind kind, std::string text = {});
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const noexcept { return name_; }
    TControlKind Kind() const noexcept { return kind_; }

    const std::string& Text() const noexcept { return text_; }
    virtual void SetText(std::string_view text);
    TColor Color() const noexcept { return color_; }
    void SetColor(TColor c);
    TColor FontColor() const noexcept { return fontColor_; }
    void SetFontColor(TColor c);
    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool on);
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool on);
    const std::string& Hint() const noexcept { return hint_; }
    void SetHint(std::string_view hint);
    int Tag() const noexcept { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    TValueState ValueState() const noexcept { return valueState_; }
    void SetValueState(TValueState state);

protected:
    void Changed(TChange what, int index = -1);
    TScreenModel& owner_;
    std::string text_;

private:
    std::string name_;
    TControlKind kind_;
    TColor color_ = ColourNeutral;
    TColor fontColor_ = ColourNavy;
    bool enabled_ = true;
    bool visible_ = true;
    std::string hint_;
    int tag_ = 0;
    TValueState valueState_ = TValueState::Initial;
};

// Static text or label (Kind StaticText or Label).
class TStaticText : public TControl {
public:
    TStaticText(TScreenModel& owner, std::string name, std::string text = {},
                TAlignment align = TAlignment::Left, TControlKind kind = TControlKind::StaticText);
    TAlignment Alignment() const noexcept { return align_; }

private:
    TAlignment align_;
};

class TEdit : public TControl {
public:
    // maxLength: most characters the user may type; 0 = no limit. Text set by the program
    // is not cut.
    TEdit(TScreenModel& owner, std::string name, int maxLength, TAlignment align = TAlignment::Left,
          std::string text = {});
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool on);
    int MaxLength() const noexcept { return maxLength_; }
    TAlignment Alignment() const noexcept { return align_; }

private:
    bool readOnly_ = false;
    int maxLength_;
    TAlignment align_;
};

// Drop-down combo box with an edit part: Text is what stands in the edit part; ItemIndex is
// the selected entry or -1 when the text was typed.
class TComboBox : public TControl {
public:
    TComboBox(TScreenModel& owner, std::string name, int maxLength);
    const std::vector<std::string>& Items() const noexcept { return items_; }
    void SetItems(std::vector<std::string> items);
    // Appends an entry; returns its index.
    int AddItem(std::string item);
    int ItemIndex() const noexcept { return itemIndex_; }
    // Selects entry i (its text becomes Text); -1 clears the selection and keeps Text.
    void SetItemIndex(int i);
    // A typed text: the selection follows only when it equals the selected entry.
    void SetText(std::string_view text) override;
    int MaxLength() const noexcept { return maxLength_; }

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    int maxLength_;
};

class TDatePicker : public TControl {
public:
    TDatePicker(TScreenModel& owner, std::string name, LocalDateTime value);
    LocalDateTime DateTime() const noexcept { return value_; }
    void SetDateTime(LocalDateTime value);
    // " dd.MM.yyyy" (day, month, four-digit year), or a literal text without date letters
    // such as PickerFormatEmpty, which is then shown instead of the date.
    const std::string& DisplayFormat() const noexcept { return format_; }
    void SetDisplayFormat(std::string_view format);
    // The range of every maintenance date picker (PickerFirstDay .. PickerLastDay).
    std::chrono::year_month_day MinDate() const noexcept { return PickerFirstDay; }
    std::chrono::year_month_day MaxDate() const noexcept { return PickerLastDay; }

private:
    LocalDateTime value_;
    std::string format_ = PickerFormatDate;
};

// Speed button; those with the same group index above 0 form a radio group in which
// exactly one is down.
class TSpeedButton : public TControl {
public:
    TSpeedButton(TScreenModel& owner, std::string name, std::string caption, int groupIndex, int tag);
    bool Down() const noexcept { return down_; }
    // Pressing one button of a group releases the others; releasing the down button of a
    // group is refused (a radio group always has one button down).
    void SetDown(bool down);
    int GroupIndex() const noexcept { return group_; }

private:
    friend class TScreenModel;
    void SetDownRaw(bool down);
    bool down_ = false;
    int group_;
};

// Tool bar button with a picture of the tool bar's image list.
class TToolButton : public TControl {
public:
    TToolButton(TScreenModel& owner, std::string name, std::string caption, int imageIndex);
    int ImageIndex() const noexcept { return image_; }
    void SetImageIndex(int index);

private:
    int image_;
};

// Bar gauge from 0 to 100 that shows its position as a percentage. Color is the
// background, BarColor the bar.
class TGauge : public TControl {
public:
    TGauge(TScreenModel& owner, std::string name);
    int Position() const noexcept { return position_; }
    void SetPosition(int position);  // limited to 0..100
    TColor BarColor() const noexcept { return barColor_; }
    void SetBarColor(TColor c);

private:
    int position_ = 0;
    TColor barColor_ = 0x0040FF;
};

// String grid; row 0 (FixedRows) is the header. Color is the colour of the normal cells,
// FixedColor that of the header.
class TStringGrid : public TControl {
public:
    TStringGrid(TScreenModel& owner, std::string name, int colCount, int rowCount);
    int ColCount() const noexcept { return colCount_; }
    int RowCount() const noexcept { return static_cast<int>(cells_.size()); }
    int FixedRows() const noexcept { return 1; }
    // Row count changes keep the cells of the remaining rows; new rows are empty.
    void SetColCount(int count);
    void SetRowCount(int count);
    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, std::string_view text);
    const std::vector<std::string>& Row(int row) const { return cells_.at(static_cast<std::size_t>(row)); }
    // Replaces a whole row (missing cells become empty, extra ones are dropped); one
    // notification.
    void SetRow(int row, std::vector<std::string> cells);
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    TColor FixedColor() const noexcept { return fixedColor_; }
    void SetFixedColor(TColor c);
    // Selected cell; row -1 means none.
    int SelectedRow() const noexcept { return selRow_; }
    int SelectedCol() const noexcept { return selCol_; }
    void SetSelection(int col, int row);
    void ClearSelection() { SetSelection(-1, -1); }

private:
    int colCount_;
    std::vector<std::vector<std::string>> cells_;
    std::vector<int> colWidths_;
    TColor fixedColor_ = GreyColour(200);
    int selCol_ = -1;
    int selRow_ = -1;
};

// A window timer: Enabled and Interval; the view runs the real timer and calls the handler.
class TTimerState : public TControl {
public:
    TTimerState(TScreenModel& owner, std::string name, int intervalMs);
    int IntervalMs() const noexcept { return interval_; }
    void SetIntervalMs(int ms);
    // Sets the interval and starts counting it anew, also when it was already set and running.
    void Restart(int ms);

private:
    int interval_;
};

class TScreenModel {
    // First, so that it exists before the controls register themselves.
    std::vector<TControl*> controls_;
    std::vector<std::pair<int, std::function<void(const TControl&, TChange, int)>>> observers_;
    int nextObserverId_ = 1;
    // The controls of the record's fields, made from RecordFieldTable before the members
    // below that name some of them.
    std::vector<std::unique_ptr<TControl>> fieldControls_;

public:
    TScreenModel();
    TScreenModel(const TScreenModel&) = delete;
    TScreenModel& operator=(const TScreenModel&) = delete;

    using Observer = std::function<void(const TControl&, TChange, int index)>;
    // Returns an id for Unsubscribe. Observers run synchronously inside the setter.
    int Subscribe(Observer observer);
    void Unsubscribe(int id);

    // Every control, in creation order (tab order of the window).
    const std::vector<TControl*>& Controls() const noexcept { return controls_; }
    TControl* Find(std::string_view name) const;

    // --- Window ---
    TControl Caption;  // window title; "Eingabe" until the first activation
    TControl Form;     // the window itself: Color is its background

    // --- Groups ---
    TControl WartungGroupBox;  // "Wartungsdaten"
    TControl FahrtenGroupBox;  // "Fahrtenbuch"
    TControl GroupBox1, GroupBox2, GroupBox3, GroupBox4, GroupBox5, GroupBox6, GroupBox7, GroupBox8,
        GroupBox9, GroupBox10;

    // --- Maintenance record (the fields' controls come from RecordFieldTable) ---
    TEdit& BesitzerEdit;  // "Halter"
    TEdit& WagenEdit;     // "Wagennummer", centred
    TDatePicker &LetzteILDTP, &LetzteIS1DTP, &LetzteIS2DTP;
    TComboBox &WerkstattILCombo, &WerkstattIS1Combo, &WerkstattIS2Combo;
    TSpeedButton Rads1Btn, Rads2Btn, Rads3Btn, Rads4Btn, Rads5Btn, Rads6Btn;
    TEdit &RadsatzEdit1, &RadsatzEdit2, &RadsatzEdit3, &RadsatzEdit4, &RadsatzEdit5, &RadsatzEdit6;
    TEdit &RadsRevEdit1, &RadsRevEdit2, &RadsRevEdit3, &RadsRevEdit4, &RadsRevEdit5, &RadsRevEdit6;
    TStaticText RadsKMText1, RadsKMText2, RadsKMText3, RadsKMText4, RadsKMText5, RadsKMText6;

    // --- Readings ("Kontrollwerte") ---
    TStaticText &KMText, &KMDateText, &LaufzeitText, &BatterieText, &SerienNrText, &MaxSpeedText,
        &MaxTempText;
    TGauge& BatteryStatusGauge;
    TEdit& RadEdit;    // wheel diameter, typing limit 4
    TControl NullBtn;  // " Nullstellung" (a button)
    TStaticText &NullDatumText, &NullZeitText, &BearbeiterText;

    // --- Captions and units ---
    TStaticText StaticText1, StaticText2, StaticText3;  // column heads of the wheelsets
    TStaticText StaticText4, StaticText5, StaticText6;  // units " km", " h:m", " km/h"
    TStaticText StaticText7, StaticText8;               // units " °C", "mm"
    TStaticText StaticText71, StaticText72, StaticText73, StaticText74, StaticText75, StaticText76,
        StaticText77, StaticText78;          // reading captions
    TStaticText StaticText80;                // " Rad Ø"
    TStaticText StaticText12, StaticText13;  // "   Uhrzeit", "   Bearbeiter"
    TStaticText RadsRevUnit1, RadsRevUnit2, RadsRevUnit3, RadsRevUnit4, RadsRevUnit5,
        RadsRevUnit6;  // "km" after each offset

    // --- Logbook ---
    TControl FahrtenStatus;  // one-part status bar: Text is its simple text
    TStringGrid FahrtenGrid;

    // --- Tool bar ---
    TToolButton LesenBtn;      // "Lesen", picture 0
    TToolButton SchreibenBtn;  // "Schreiben", picture 1
    TControl SpacePanel;       // fills the free width; Text is a message line
    TToolButton ActionBtn;     // running operation / result; hidden when idle
    TToolButton StatusBtn;     // "COM n"; picture 7 port open, 6 closed

    // --- Timers ---
    TTimerState Timer;      // result and height timer, 1000 ms (10000 ms after an operation)
    TTimerState PortTimer;  // port polling, 3000 ms

    // Indexed access, n = 1..6 or 1..10.
    TControl& GroupBox(int n);
    TEdit& RadsatzEdit(int n);
    TEdit& RadsRevEdit(int n);
    const TEdit& RadsatzEdit(int n) const { return const_cast<TScreenModel*>(this)->RadsatzEdit(n); }
    const TEdit& RadsRevEdit(int n) const { return const_cast<TScreenModel*>(this)->RadsRevEdit(n); }
    TStaticText& RadsKMText(int n);
    TSpeedButton& RadsBtn(int n);
    const TSpeedButton& RadsBtn(int n) const { return const_cast<TScreenModel*>(this)->RadsBtn(n); }
    // The wheelset whose button is down (1..6), or 0 when none is.
    int PressedWheelset() const;

    // The control of a record field (Rads1Btn for the wheelset buttons).
    TControl& FieldControl(const TRecordField& field) const;

    // Tool bar picture indexes.
    enum Picture {
        PicLesen = 0,
        PicSchreiben = 1,
        PicWriting = 2,
        PicResult = 3,
        PicReading = 4,
        PicResultFailed = 5,
        PicPortClosed = 6,
        PicPortOpen = 7
    };

private:
    friend class TControl;
    friend class TSpeedButton;
    void Register(TControl* control);
    void CreateFieldControls();
    template <typename T>
    T& Field(std::string_view control);
    void Notify(const TControl& control, TChange what, int index);
};

// What the maintenance file records of the screen. A date counts only when the counter gave
// or confirmed it (otherwise the file says it is unreadable).
TMaintenanceScreen MaintenanceScreenOf(const TScreenModel& s);

}  // namespace odoline

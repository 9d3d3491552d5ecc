/*
 * Keeps the main window's widgets in step with the screen model, both ways. Bind records a
 * control-to-widget pair keyed by the control's address. BindAll then pushes every aspect of each
 * bound widget from the model, styles the passive labels, connects user edits back to the model
 * and subscribes to model changes. Each change arrives in OnModelChanged: it handles the caption,
 * the form colour and the timers itself, holds new logbook rows and status text behind a
 * single-shot pacing timer, and sends everything else through Sync to a helper for that aspect.
 * syncing_ is held while Sync writes a widget, so the combo and date handlers ignore the signals
 * that the write raises.
 */
#include "MainFormBinder.h"

#include "EditRules.h"
#include "MainFormWidgets.h"
#include "Pictures.h"
#include "QtEnvironment.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <utility>

namespace odoline {

namespace {

// Text is always centred vertically; any alignment other than Right or Center is left-aligned.
Qt::Alignment ToQt(TAlignment a)
{
    switch (a) {
    case TAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QDateTime ToQDateTime(LocalDateTime t)
{
    using namespace std::chrono;
    // floor, not truncation, keeps the day right for times before the epoch. A time 14:30:15 into
    // its day splits into that day and hh_mm_ss 14, 30, 15.
    const auto day = floor<days>(t);
    const year_month_day ymd(day);
    const hh_mm_ss<seconds> hms(t - day);
    return QDateTime(QDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))),
                     QTime(int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count())));
}

LocalDateTime FromQDateTime(const QDateTime& dt)
{
    using namespace std::chrono;
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Second precision only: the QTime's milliseconds are dropped.
    return LocalDateTime(local_days(year(d.year()) / month(unsigned(d.month())) / day(unsigned(d.day())))) +
           hours(t.hour()) + minutes(t.minute()) + seconds(t.second());
}

// --- One aspect of one widget, as the model stands ---

// The caption with "&" before the mnemonic's letter (no letter: as it is).
QString WithMnemonic(QString caption, QChar letter)
{
    // Ampersands are doubled first, so a literal "&" is not taken as a mnemonic marker. Then one
    // "&" goes before the first, case-sensitive occurrence of the letter: "Lesen & Schreiben" with
    // 'S' becomes "Lesen && &Schreiben". If the letter is not found, only the doubling remains.
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    if (const qsizetype at = letter.isNull() ? -1 : caption.indexOf(letter); at >= 0)
        caption.insert(at, QLatin1Char('&'));
    return caption;
}

void SyncText(const TControl& control, QWidget* w, QChar mnemonic)
{
    // Line edits and combo boxes are written only when their text differs, because setText would
    // move the caret of what the user is typing.
    const QString text = Q(control.Text());
    if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->text() != text)
            e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->currentText() != text)
            c->setEditText(text);
    } else if (auto* b = qobject_cast<QToolButton*>(w))
        b->setText(WithMnemonic(text, mnemonic));
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(control.Kind() == TControlKind::Panel ? MessageText(control.Text()) : text);
}

// filledGroup: a group box that paints its own background (the two outer groups).
void SyncColour(const TControl& control, QWidget* w, bool filledGroup)
{
    // Each kind gets the colour on the palette role that paints its face.
    const TColor c = control.Color();
    switch (control.Kind()) {
    case TControlKind::Edit:
    case TControlKind::ComboBox:
    case TControlKind::DatePicker:
        SetRole(w, QPalette::Base, c);
        break;
    case TControlKind::StaticText:
        SetRole(w, QPalette::Window, c);
        break;
    case TControlKind::StatusBar:
        w->setAutoFillBackground(true);
        SetRole(w, QPalette::Window, c);
        break;
    case TControlKind::GroupBox:
        // Only the two outer groups fill their background; other group boxes show their parent's.
        if (filledGroup) {
            w->setAutoFillBackground(true);
            SetRole(w, QPalette::Window, c);
        }
        break;
    case TControlKind::Gauge:
        // The gauge paints itself from its own fields, so it is set directly and repainted.
        static_cast<TGaugeWidget*>(w)->back = ToQColor(c);
        w->update();
        break;
    case TControlKind::ToolButton:
        // Only the result button is ever coloured; the others stay on the tool bar's colour.
        w->setAutoFillBackground(c != ColourNeutral);
        SetRole(w, QPalette::Window, c);
        SetRole(w, QPalette::Button, c);
        break;
    case TControlKind::Grid: {
        // The cells take the grid's colour on Base, and the header takes FixedColor on Button and
        // Window.
        const auto& g = static_cast<const TStringGrid&>(control);
        SetRole(w, QPalette::Base, g.Color());
        auto* header = static_cast<QTableView*>(w)->horizontalHeader();
        QPalette p = header->palette();
        p.setColor(QPalette::Button, ToQColor(g.FixedColor()));
        p.setColor(QPalette::Window, ToQColor(g.FixedColor()));
        header->setPalette(p);
        break;
    }
    default:
        break;
    }
}

void SyncFontColour(const TControl& control, QWidget* w)
{
    // Edit kinds colour Text, buttons ButtonText, and everything else falls to WindowText.
    const TColor c = control.FontColor();
    switch (control.Kind()) {
    case TControlKind::Edit:
    case TControlKind::ComboBox:
    case TControlKind::DatePicker:
        SetRole(w, QPalette::Text, c);
        break;
    case TControlKind::Grid:
        SetRole(w, QPalette::Text, c);
        SetRole(static_cast<QTableView*>(w)->horizontalHeader(), QPalette::ButtonText, c);
        break;
    case TControlKind::Gauge:
        static_cast<TGaugeWidget*>(w)->fore = ToQColor(c);
        w->update();
        break;
    case TControlKind::Button:
    case TControlKind::SpeedButton:
    case TControlKind::ToolButton:
        SetRole(w, QPalette::ButtonText, c);
        break;
    default:
        SetRole(w, QPalette::WindowText, c);
        break;
    }
}

void SyncComboItems(const TControl& control, QWidget* w, bool itemsChanged)
{
    auto* c = qobject_cast<QComboBox*>(w);
    if (!c)
        return;
    const auto& m = static_cast<const TComboBox&>(control);
    // The list is rebuilt only on an Items change; an ItemIndex change keeps it.
    if (itemsChanged) {
        QStringList items;
        for (const auto& i : m.Items())
            items << Q(i);
        c->clear();
        c->addItems(items);
    }
    // The model's text then wins over the item's text when they differ, for example when it is a
    // text that is not in the list.
    c->setCurrentIndex(m.ItemIndex());
    if (c->currentText() != Q(m.Text()))
        c->setEditText(Q(m.Text()));
}

void SyncDate(const TControl& control, QWidget* w, bool dateChanged)
{
    auto* d = dynamic_cast<TDateEdit*>(w);
    if (!d)
        return;
    const auto& m = static_cast<const TDatePicker&>(control);
    const QDateTime value = ToQDateTime(m.DateTime());
    if (dateChanged) {
        // Written only when the value differs, so an equal value raises no dateTimeChanged.
        if (d->dateTime() != value)
            d->setDateTime(value);
    } else {
        // Only for a new format: a date the user types comes back before its format (the
        // dashes would stand there for a moment and throw the caret to their end).
        d->SetFormat(Q(m.DisplayFormat()));
    }
    d->update();
}

void SyncGauge(const TControl& control, QWidget* w)
{
    auto* g = static_cast<TGaugeWidget*>(w);
    const auto& m = static_cast<const TGauge&>(control);
    g->position = m.Position();
    g->bar = ToQColor(m.BarColor());
    g->update();
}

void SyncToolButtonImage(const TControl& control, QWidget* w, double scale)
{
    auto* b = static_cast<QToolButton*>(w);
    // Icons are 48 pixels at scale 1; at scale 1.25, lround(60.0) gives 60.
    const int size = static_cast<int>(std::lround(48 * scale));
    b->setIcon(ToolBarIcon(static_cast<const TToolButton&>(control).ImageIndex(), size));
    b->setIconSize(QSize(size, size));
}

void SyncGrid(const TControl& control, QWidget* w, TChange what, int index, double scale)
{
    auto* view = static_cast<QTableView*>(w);
    auto* model = static_cast<TGridModel*>(view->model());
    const auto& g = static_cast<const TStringGrid&>(control);
    if (what == TChange::Cells)
        model->CellsChanged(index);
    else if (what == TChange::Shape) {
        // After a shape change the column widths are reapplied, scaled: ColWidth 80 at scale 1.5
        // becomes 120.
        model->ShapeChanged();
        for (int c = 0; c < g.ColCount(); ++c)
            view->setColumnWidth(c, static_cast<int>(std::lround(g.ColWidth(c) * scale)));
    } else if (g.SelectedRow() >= 1) {
        view->setCurrentIndex(model->index(g.SelectedRow() - 1, g.SelectedCol()));
    } else {
        view->setCurrentIndex({});
    }
}

}  // namespace

TMainFormBinder::TMainFormBinder(TMainFormCore& core, QWidget& window)
    : core_(core), window_(window), logbookPace_(new QTimer(&window))
{
    // Single-shot and only started when it is idle, so a burst of logbook changes is shown at most
    // LogbookPaceMs after the first of them.
    logbookPace_->setSingleShot(true);
    logbookPace_->setInterval(LogbookPaceMs);
    QObject::connect(logbookPace_, &QTimer::timeout, &window, [this] { FlushLogbook(); });
}

TMainFormBinder::~TMainFormBinder()
{
    Unbind();
    delete logbookPace_;  // a child of the window, which may outlive the binder
}

void TMainFormBinder::Bind(const TControl& control, QWidget* widget)
{
    // The map is keyed by the control's address, so each bound control must outlive the binding.
    widget->setObjectName(Q(control.Name()));
    widgets_[&control] = widget;
}

void TMainFormBinder::SetMnemonic(const TControl& button, QChar letter)
{
    mnemonics_[&button] = letter;
    // The button's text is re-synced at once so the "&" shows.
    Sync(button, TChange::Text);
}

void TMainFormBinder::BindTimer(const TTimerState& timer, QTimer* qtimer)
{
    // Only stored here; BindAll starts the timers.
    timers_.emplace_back(&timer, qtimer);
}

void TMainFormBinder::Unbind() { core_.Record.Screen.Unsubscribe(observerId_); }

QWidget* TMainFormBinder::WidgetOf(const TControl& control) const
{
    auto it = widgets_.find(&control);
    return it == widgets_.end() ? nullptr : it->second;
}

QWidget* TMainFormBinder::WidgetOf(const std::string& controlName) const
{
    const TControl* c = core_.Record.Screen.Find(controlName);
    return c ? WidgetOf(*c) : nullptr;
}

const TControl* TMainFormBinder::ControlOf(const QObject* widget) const
{
    // Checks the widget and then its parent. A combo box's inner line edit is a child of the
    // combo, so it maps to the combo's control, while a child of any other bound widget maps to
    // none.
    for (int up = 0; widget && up < 2; ++up, widget = widget->parent()) {
        for (const auto& [control, w] : widgets_)
            if (w == widget)
                return (up == 0 || qobject_cast<const QComboBox*>(w)) ? control : nullptr;
    }
    return nullptr;
}

void TMainFormBinder::BindAll()
{
    auto& s = core_.Record.Screen;
    // Initial state of every bound widget, then follow the model.
    for (const auto& [control, widget] : widgets_) {
        // Every listed aspect is pushed for every kind; Sync's switches skip those that do not
        // apply to a kind. An index of -1 names no particular row.
        for (TChange what : {TChange::Text, TChange::Items, TChange::ItemIndex, TChange::Colour,
                             TChange::FontColour, TChange::Enabled, TChange::Visible, TChange::Hint,
                             TChange::ReadOnly, TChange::DateTime, TChange::DisplayFormat, TChange::Down,
                             TChange::Position, TChange::BarColour, TChange::ImageIndex, TChange::Shape})
            Sync(*control, widget, what, -1);
    }
    window_.setWindowTitle(Q(s.Caption.Text()));
    StylePassiveWidgets();
    ConnectUserEdits();
    // From here on every model change comes through OnModelChanged; the id is kept for Unbind.
    observerId_ = s.Subscribe([this](const TControl& c, TChange w, int i) { OnModelChanged(c, w, i); });

    // Timers start as the model says.
    for (const auto& [state, timer] : timers_)
        SyncTimer(*state, timer, TChange::Enabled);
}

// The look of the passive kinds.
void TMainFormBinder::StylePassiveWidgets()
{
    for (const auto& [control, widget] : widgets_) {
        auto* l = qobject_cast<QLabel*>(widget);
        if (!l)
            continue;
        // Static text shows as a sunken panel with the model's alignment, and a status bar as a
        // styled sunken panel.
        if (control->Kind() == TControlKind::StaticText) {
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setAutoFillBackground(true);
            l->setIndent(3);
            l->setAlignment(ToQt(static_cast<const TStaticText*>(control)->Alignment()));
        } else if (control->Kind() == TControlKind::StatusBar) {
            l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            l->setIndent(3);
        }
    }
}

// User edits flow back into the model (what an edit may take: FieldInput.h).
void TMainFormBinder::ConnectUserEdits()
{
    for (const auto& [control, widget] : widgets_) {
        if (auto* e = qobject_cast<QLineEdit*>(widget)) {
            // The map holds const controls, but a user edit must write to the model.
            auto* model = const_cast<TControl*>(control);
            e->setAlignment(ToQt(static_cast<const TEdit*>(control)->Alignment()));
            // textEdited fires only for the user's typing, never for setText, so the model's own
            // writes do not echo back.
            QObject::connect(e, &QLineEdit::textEdited, &window_,
                             [model](const QString& t) { model->SetText(t.toStdString()); });
        } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
            auto* model = static_cast<TComboBox*>(const_cast<TControl*>(control));
            QObject::connect(c->lineEdit(), &QLineEdit::textEdited, &window_,
                             [this, model](const QString& t) {
                                 model->SetText(t.toStdString());
                                 // The handler runs after the new text is in the model, so it sees
                                 // that text.
                                 WerkstattComboChange(core_.Record, *model);
                             });
            QObject::connect(c, &QComboBox::activated, &window_, [this, model](int i) {
                // The guard drops activations during a sync and any index outside the model's
                // items.
                if (!syncing_ && i >= 0 && i < static_cast<int>(model->Items().size())) {
                    model->SetItemIndex(i);
                    WerkstattComboChange(core_.Record, *model);
                }
            });
        } else if (auto* d = dynamic_cast<TDateEdit*>(widget)) {
            auto* model = static_cast<TDatePicker*>(const_cast<TControl*>(control));
            QObject::connect(d, &QDateTimeEdit::dateTimeChanged, &window_,
                             [this, model](const QDateTime& dt) {
                                 // setDateTime during Sync raises dateTimeChanged; syncing_ drops
                                 // it, so only user changes reach LetzteDTPChange.
                                 if (syncing_)
                                     return;
                                 model->SetDateTime(FromQDateTime(dt));
                                 LetzteDTPChange(core_.Record, *model);  // a change by the user only
                             });
        } else if (control->Kind() == TControlKind::SpeedButton) {
            auto* model = static_cast<TSpeedButton*>(const_cast<TControl*>(control));
            auto* b = static_cast<QToolButton*>(widget);
            // Checkable so the button can show Down. After the click handler, the check is set
            // from the model, which overrides Qt's own toggle.
            b->setCheckable(true);
            QObject::connect(b, &QToolButton::clicked, &window_, [this, model, b] {
                WheelsetButtonClick(core_.Record, *model);
                b->setChecked(model->Down());
            });
        }
    }
}

void TMainFormBinder::OnModelChanged(const TControl& control, TChange what, int index)
{
    auto& s = core_.Record.Screen;
    // The caption and the form have no widget of their own: they set the window title and the
    // window palette.
    if (&control == &s.Caption) {
        if (what == TChange::Text)
            window_.setWindowTitle(Q(control.Text()));
        return;
    }
    if (&control == &s.Form) {
        if (what == TChange::Colour)
            SetRole(&window_, QPalette::Window, control.Color());
        return;
    }
    if (control.Kind() == TControlKind::Timer) {
        for (const auto& [state, timer] : timers_)
            if (state == &control)
                SyncTimer(*state, timer, what);
        return;
    }
    // A paced change returns here; the timer's flush shows it later.
    if (PaceLogbook(control, what, index))
        return;
    FlushLogbook();  // what waits goes first: the changes keep their order
    auto it = widgets_.find(&control);
    if (it != widgets_.end())
        Sync(control, it->second, what, index);
}

bool TMainFormBinder::PaceLogbook(const TControl& control, TChange what, int index)
{
    auto& s = core_.Record.Screen;
    // A status text change always waits.
    if (&control == &s.FahrtenStatus && what == TChange::Text) {
        statusWaiting_ = true;
    } else if (&control == &s.FahrtenGrid && (what == TChange::Shape || what == TChange::Cells)) {
        const auto* view = static_cast<const QTableView*>(WidgetOf(control));
        if (!view)
            return false;
        const int shown = view->model()->rowCount();
        // Grown means the grid has more data rows than the view shows (RowCount minus the header
        // row) with the same column count. For example, RowCount 11 against 8 shown rows gives 10
        // > 8, so it waits; a column change or a shrink goes at once.
        const bool grown = what == TChange::Shape && s.FahrtenGrid.RowCount() - 1 > shown &&
                           s.FahrtenGrid.ColCount() == view->model()->columnCount();
        // A row the view does not show yet appears with the rows that wait; one it shows, and
        // a grid that shrinks (the view must never ask for a row that is gone), at once.
        const bool newRow = what == TChange::Cells && index - 1 >= shown;
        if (!grown && !newRow)
            return false;
        // The flag stays set across calls until a flush clears it.
        gridRowsWaiting_ = gridRowsWaiting_ || grown;
    } else {
        return false;
    }
    // Not restarted while it is running, so a steady stream still flushes every LogbookPaceMs
    // instead of waiting for a pause.
    if (!logbookPace_->isActive())
        logbookPace_->start();
    return true;
}

void TMainFormBinder::FlushLogbook()
{
    if (!gridRowsWaiting_ && !statusWaiting_)
        return;
    logbookPace_->stop();
    auto& s = core_.Record.Screen;
    // exchange reads and clears each flag in one step. A Shape sync brings the view up to all rows
    // at once.
    if (std::exchange(gridRowsWaiting_, false))
        Sync(s.FahrtenGrid, TChange::Shape, -1);
    if (std::exchange(statusWaiting_, false))
        Sync(s.FahrtenStatus, TChange::Text, -1);
}

void TMainFormBinder::SyncTimer(const TTimerState& state, QTimer* t, TChange what)
{
    // An Interval change restarts even a running timer. Otherwise a stopped enabled timer is
    // started, a disabled one is stopped, and a running one only takes the interval, so it keeps
    // its current count.
    if (what == TChange::Interval && state.Enabled())
        t->start(state.IntervalMs());  // a set interval counts anew
    else if (state.Enabled() && !t->isActive())
        t->start(state.IntervalMs());
    else if (!state.Enabled())
        t->stop();
    else
        t->setInterval(state.IntervalMs());
}

void TMainFormBinder::Sync(const TControl& control, TChange what, int index)
{
    // A control with no widget is skipped.
    if (QWidget* w = WidgetOf(control))
        Sync(control, w, what, index);
}

void TMainFormBinder::Sync(const TControl& control, QWidget* w, TChange what, int index)
{
    // The flag is restored rather than cleared, so a Sync nested inside another leaves the outer
    // one's flag set.
    const bool wasSyncing = syncing_;
    syncing_ = true;
    const TControlKind kind = control.Kind();
    switch (what) {
    case TChange::Text: {
        const auto mnemonic = mnemonics_.find(&control);
        SyncText(control, w, mnemonic == mnemonics_.end() ? QChar() : mnemonic->second);
        // A longer result ("Ok (1s, 23 neue Tage)") needs a wider button.
        if (kind == TControlKind::ToolButton && toolBarChanged)
            toolBarChanged();
        break;
    }
    case TChange::Colour:
        // Only the two outer groups fill their background.
        SyncColour(control, w,
                   &control == &core_.Record.Screen.WartungGroupBox ||
                       &control == &core_.Record.Screen.FahrtenGroupBox);
        break;
    case TChange::FontColour:
        SyncFontColour(control, w);
        break;
    case TChange::Enabled:
        w->setEnabled(control.Enabled());
        break;
    case TChange::Visible:
        // Tool buttons and panels are placed by the tool bar's own layout, so their visibility
        // goes through toolBarChanged instead of setVisible.
        if (kind == TControlKind::ToolButton || kind == TControlKind::Panel) {
            if (toolBarChanged)
                toolBarChanged();
        } else {
            w->setVisible(control.Visible());
        }
        break;
    case TChange::Hint:
        w->setToolTip(Q(control.Hint()));
        break;
    case TChange::ReadOnly:
        // Only line edits take ReadOnly.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(static_cast<const TEdit&>(control).ReadOnly());
        break;
    case TChange::Items:
    case TChange::ItemIndex:
        SyncComboItems(control, w, what == TChange::Items);
        break;
    case TChange::DateTime:
    case TChange::DisplayFormat:
        SyncDate(control, w, what == TChange::DateTime);
        break;
    case TChange::Down:
        if (kind == TControlKind::SpeedButton)
            static_cast<QToolButton*>(w)->setChecked(static_cast<const TSpeedButton&>(control).Down());
        break;
    case TChange::Position:
    case TChange::BarColour:
        if (kind == TControlKind::Gauge)
            SyncGauge(control, w);
        break;
    case TChange::ImageIndex:
        if (kind == TControlKind::ToolButton)
            SyncToolButtonImage(control, w, scale_);
        break;
    case TChange::Cells:
    case TChange::Shape:
    case TChange::Selection:
        if (kind == TControlKind::Grid)
            SyncGrid(control, w, what, index, scale_);
        break;
    case TChange::ValueState:
        if (kind == TControlKind::Gauge) {
            const TValueState v = control.ValueState();
            // The gauge draws as a reading unless its value failed, was not reached or is still
            // the start value.
            static_cast<TGaugeWidget*>(w)->reading =
                v != TValueState::Failed && v != TValueState::NotReached && v != TValueState::Initial;
            w->update();
        }
        break;
    // Timer intervals are handled in OnModelChanged, so nothing happens here.
    case TChange::Interval:
        break;
    }
    syncing_ = wasSyncing;
}

}  // namespace odoline

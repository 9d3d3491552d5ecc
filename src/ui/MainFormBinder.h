// Binds the record screen model's controls to the main window's widgets both ways: a model
// change repaints the control's widget, a user's edit in a widget goes into its control and
// through the workflows' change rules. The window's title, background and timers follow
// the model too.
#pragma once

#include "MainFormCore.h"

#include <QChar>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QObject;
class QTimer;
class QWidget;

namespace odoline {

class TMainFormBinder {
public:
    // window: the main window; its title is the model's Caption, its background the Form's
    // colour, and it is the context of every connection made here.
    TMainFormBinder(TMainFormCore& core, QWidget& window);
    ~TMainFormBinder();
    TMainFormBinder(const TMainFormBinder&) = delete;
    TMainFormBinder& operator=(const TMainFormBinder&) = delete;

    // While the window is built: the widget that shows a control (it takes the control's
    // name as its object name), and the Qt timer that runs a model timer.
    void Bind(const TControl& control, QWidget* widget);
    void BindTimer(const TTimerState& timer, QTimer* qtimer);
    // Once built: every bound widget painted as the model stands, the user's edits
    // connected, the model followed from now on, the timers started as the model says.
    void BindAll();
    // Stops following the model (before the widgets go).
    void Unbind();

    // The widget that shows a control, or nullptr.
    QWidget* WidgetOf(const TControl& control) const;
    QWidget* WidgetOf(const std::string& controlName) const;
    // The control a widget shows (a combo box's entry line counts as the combo box), or
    // nullptr.
    const TControl* ControlOf(const QObject* widget) const;

    // Paints one aspect of a control's widget as the model stands. index: the grid row
    // that changed (TChange::Cells), -1 for every row.
    void Sync(const TControl& control, TChange what, int index = -1);
    // The scale the window is drawn at: tool bar pictures and grid column widths follow it.
    void SetScale(double scale) noexcept { scale_ = scale; }
    // A button's caption shows letter underlined, and Alt with that letter presses it (the
    // first such letter of the caption).
    void SetMnemonic(const TControl& button, QChar letter);

    // A tool bar button or the free space shown or hidden: the tool bar is laid out anew.
    std::function<void()> toolBarChanged;

    // The logbook grid's new rows and the logbook status line follow the model at the eye's
    // pace, not per line: a read adds thousands of rows. Any other change, and this timer,
    // show them at once.
    static constexpr int LogbookPaceMs = 250;
    // Shows what waits for the pace now (before the window is printed, in tests).
    void FlushLogbook();

private:
    void Sync(const TControl& control, QWidget* widget, TChange what, int index);
    void OnModelChanged(const TControl& control, TChange what, int index);
    // A change of the logbook grid or status line that waits for the pace: true when taken.
    bool PaceLogbook(const TControl& control, TChange what, int index);
    void SyncTimer(const TTimerState& state, QTimer* timer, TChange what);
    void StylePassiveWidgets();
    void ConnectUserEdits();

    TMainFormCore& core_;
    QWidget& window_;
    std::map<const TControl*, QWidget*> widgets_;
    std::map<const TControl*, QChar> mnemonics_;
    std::vector<std::pair<const TTimerState*, QTimer*>> timers_;  // in the order bound
    int observerId_ = 0;
    bool syncing_ = false;  // a widget changes because the model did, not the user
    double scale_ = 1.0;
    QTimer* logbookPace_ = nullptr;  // single shot: shows the rows and status that wait
    bool gridRowsWaiting_ = false;   // the grid has more rows than its view shows
    bool statusWaiting_ = false;     // the status line's text is newer than its label
};

}  // namespace odoline

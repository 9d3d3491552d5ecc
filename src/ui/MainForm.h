// The main window: the Qt view of the record screen model and the frame around it (record
// area, tool bar, context menu, timers, screen fitting, key and wheel handling).
//
// Every widget is bound to its model control both ways: a model change repaints the widget,
// a user edit goes through the window's key filter into the model. Decisions live in
// TMainFormCore; this class only translates between Qt and the model.
#pragma once

#include "EditRules.h"
#include "MainFormCore.h"
#include "Printing.h"
#include "QtEnvironment.h"
#include "ZeroingWorkflow.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QScrollArea;
class QTimer;
class QToolButton;

namespace odoline {

class TToolBarWidget;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // Creation: the date and time formats are fixed, the line lists created empty, the port
    // object made and the application-wide event filter installed.
    TMainForm(TPresetStore& preset, TDataFolders folders, TPlatformConfig config, QWidget* parent = nullptr);
    // The same with an environment of the caller's (tests: a fixed clock).
    TMainForm(TPresetStore& preset, TDataFolders folders, TPlatformConfig config,
              std::unique_ptr<TQtEnvironment> env, QWidget* parent = nullptr);
    ~TMainForm() override;

    TMainFormCore& Core() noexcept { return *core_; }
    TScreenModel& Screen() noexcept { return core_->Screen; }
    TQtEnvironment& Env() noexcept { return *env_; }

    // Reloads the preset and applies it to the window.
    void ApplyPreset();
    // Height := the work area's height, top edge := the desktop's top edge.
    void FitToWorkArea();
    // Minimum size (640 x work-area height), then every size and font scaled by M/D.
    void ScaleToScreen();
    double ScaleFactor() const noexcept { return scale_; }
    // A second copy asked for the window.
    void BringToFront();
    // The zeroing dialog that NullBtn opens; it lives as long as the window (start-up
    // creates it after the window). Without one, NullBtn does nothing.
    void SetNullstellungDialog(INullstellungDialog* dialog) { nullstellungDialog_ = dialog; }

    // The widget that shows a model control (by the control's name), or nullptr.
    QWidget* WidgetOf(const std::string& controlName) const;
    QScrollArea* ScrollBox() const noexcept { return scrollBox_; }
    QWidget* ToolBar() const;
    QMenu* ContextMenu() const noexcept { return menu_; }
    QTimer* TimerObject() const noexcept { return timer_; }
    QTimer* PortTimerObject() const noexcept { return portTimer_; }

    // Commands that other parts of the program attach; an empty one does nothing.
    struct Commands {
        std::function<void()> datenLesen;          // LesenBtn
        std::function<void()> datenSchreiben;      // SchreibenBtn
        std::function<void()> nullstellung;        // NullBtn
        std::function<void()> setup;               // StatusBtn and "Setup (Kennwort erforderlich)"
        std::function<void()> wartungDrucken;      // "Wartungsdaten"
        std::function<void()> fahrtenbuchDrucken;  // "Fahrtenbuch"
    };
    Commands commands;

    // Where the print commands print; empty: the system's default printer.
    TPrinterFactory printerFactory;

    // Character code of a key press as the window's key filter sees it (Ctrl+letter gives
    // 1..26, Enter 13, Escape 27), or 0 for a key that types no character (arrows, Tab,
    // Delete, function keys).
    static char32_t KeyCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text);

public slots:
    void DatenLesenClick();
    void DatenSchreibenExecute();
    void NullBtnClick();
    void Setup1Click();
    void WartungDrucken1Click();
    void Fahrtenbuchdrucken1Click();
    void Hilfe1Click();
    void SpacePanelClick();
    void TimerTimer();
    void PortTimerTimer();

signals:
    void firstActivated();
    void raiseRequestHandled();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildUi();
    QWidget* BuildWartung();
    QWidget* BuildFahrten();
    QWidget* BuildToolBar();
    void BuildMenu();
    void BindAll();
    void Bind(const TControl& control, QWidget* widget);
    void OnModelChanged(const TControl& control, TChange what, int index);
    void Sync(const TControl& control, QWidget* widget, TChange what, int index);
    void LayoutToolBar();  // ToolBarResize
    void ApplyScale();
    bool FilterKey(QObject* watched, QEvent* e);
    void ConnectScreens();
    // The model control a widget shows (a combo box's entry line counts as the combo box).
    const TControl* ControlOf(const QObject* widget) const;
    bool FilterFieldKey(QWidget* widget, QEvent* e);
    void FieldFocusIn(QWidget* widget, QFocusEvent* e);
    // Entering a record field (the on-screen keyboard when the preset asks for it).
    void EditEnter(const TControl& field, bool clickIntoText);

    struct TDesignSizes;
    std::unique_ptr<TQtEnvironment> env_;
    std::unique_ptr<TMainFormCore> core_;
    std::unique_ptr<TDesignSizes> design_;
    INullstellungDialog* nullstellungDialog_ = nullptr;
    std::map<const TControl*, QWidget*> widgets_;
    int observerId_ = 0;
    bool syncing_ = false;
    bool shown_ = false;
    double scale_ = 1.0;

    QScrollArea* scrollBox_ = nullptr;
    TToolBarWidget* toolBar_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer* timer_ = nullptr;
    QTimer* portTimer_ = nullptr;

    std::unique_ptr<TEditChangeWatcher> editWatcher_;
    const TControl* comboEntering_ = nullptr;  // combo box entered, its EditEnter pending
    bool comboClickIntoText_ = false;          // ... by a click into its entry line
};

}  // namespace odoline

// The main window: the Qt view of the record screen model and the frame around it (record
// area, tool bar, context menu, timers, screen fitting, key and wheel handling).
//
// Every widget is bound to its model control both ways (MainFormBinder.h): a model change
// repaints the widget, a user edit goes through the window's key filter (FieldInput.h) into
// the model. The widgets are built in MainFormLayout.cpp and scaled to the screen by
// ScreenFit.h. Decisions live in TMainFormCore; this class only translates between Qt and
// the model.
#pragma once

#include "EditRules.h"
#include "MainFormCore.h"
#include "Printing.h"
#include "QtEnvironment.h"
#include "ReadWorkflow.h"
#include "ZeroingWorkflow.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QGridLayout;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QShortcut;
class QTimer;
class QToolButton;

namespace odoline {

class TFieldInput;
class TFleetSyncer;
class THelpForm;
class TMainFormBinder;
class TScreenFit;
class TCounterValuesWatcher;
class TTastaturForm;
class TRecordPane;
class TToolBarWidget;
struct TDesignSizes;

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
    TScreenModel& Screen() noexcept { return core_->Record.Screen; }
    TQtEnvironment& Env() noexcept { return *env_; }

    // Reloads the preset and applies it to the window.
    void ApplyPreset();
    // Height := the work area's height, top edge := the desktop's top edge.
    void FitToWorkArea();
    // Minimum size (640 x work-area height), then every size and font scaled by M/D.
    void ScaleToScreen();
    double ScaleFactor() const noexcept;
    // A second copy asked for the window.
    void BringToFront();
    // The zeroing dialog that NullBtn opens; it lives as long as the window (start-up
    // creates it after the window). Without one, NullBtn does nothing.
    void SetNullstellungDialog(INullstellungDialog* dialog) { nullstellungDialog_ = dialog; }
    // The on-screen keyboard that record fields are entered on when the preset asks for it
    // (start-up creates it after the window). Without one, entering a field opens nothing.
    void SetKeyboard(TTastaturForm* keyboard);

    // The widget that shows a model control (by the control's name), or nullptr.
    QWidget* WidgetOf(const std::string& controlName) const;
    QScrollArea* ScrollBox() const noexcept { return scrollBox_; }
    QWidget* ToolBar() const;
    QMenu* ContextMenu() const noexcept { return menu_; }
    QTimer* TimerObject() const noexcept { return timer_; }
    QTimer* PortTimerObject() const noexcept { return portTimer_; }
    // The progress bar and "Abbrechen" beside the result button, shown while a read, write
    // or zeroing runs.
    QWidget* ProgressPanel() const noexcept { return progressPanel_; }

    // Commands that other parts of the program attach; an empty one does nothing.
    struct Commands {
        std::function<void()> datenLesen;          // LesenBtn
        std::function<void()> datenSchreiben;      // SchreibenBtn
        std::function<void()> nullstellung;        // NullBtn
        std::function<void()> setup;               // StatusBtn and "Setup (Kennwort erforderlich)"
        std::function<void()> wartungDrucken;      // "Wartungsdaten drucken …"
        std::function<void()> fahrtenbuchDrucken;  // "Fahrtenbuch drucken …"
    };
    Commands commands;

    // Where the print commands print; empty: the print preview with the printer's dialog.
    TPrinterFactory printerFactory;
    // Asks for the PDF file of "Als PDF speichern …" (suggested: a name in the export folder);
    // empty: the file dialog. An empty answer prints nothing.
    std::function<QString(const QString& suggested)> askPdfFile;

public slots:
    void DatenLesenClick();
    void DatenSchreibenExecute();
    void NullBtnClick();
    void Setup1Click();
    void WartungDrucken1Click();
    void Fahrtenbuchdrucken1Click();
    // "Verlauf …": opens the history (a German message when it cannot) and its window.
    void Verlauf1Click();
    void Hilfe1Click();
    void SpacePanelClick();
    void TimerTimer();
    void PortTimerTimer();
    // "Abbrechen": the running operation ends at its next exchange with the counter, as when
    // the window is closed (a read keeps no file); nothing while it may not be cut short.
    void AbbrechenClick();

signals:
    void firstActivated();
    void raiseRequestHandled();
    // The user closed the window for good (during an operation: confirmed); it closes as
    // soon as the operation has ended.
    void closing();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // Building and laying out (MainFormLayout.cpp).
    void BuildUi();
    QWidget* BuildWartung();
    void BuildWheelsets(QGridLayout& grid);  // parts of BuildWartung
    void BuildReadings(QGridLayout& grid);
    QWidget* BuildFahrten();
    QWidget* BuildToolBar();
    QWidget* BuildProgressPanel();  // part of BuildToolBar (MainFormOperation.cpp)
    void BuildMenu();
    void BuildShortcuts();
    void LayoutToolBar();  // ToolBarResize
    void ApplyScale();
    void ShowStartValuesAsNotRead();
    // A device command at the command boundary, with the progress bar while it runs; after a
    // cancel the message line says what it left behind (MainFormOperation.cpp).
    void RunDeviceCommand(const std::function<void()>& command, TOperationKind kind);
    void ShowProgress();
    // The status button's tooltip from the port's state; a message that no adapter is there
    // goes once it is.
    void ShowPortState();
    // Opens the history once after the first show: the first start reads the export files
    // into it. What cannot be read, or a history that cannot be opened, is said once.
    void OpenHistoryAtStart();
    // Opens the history under the busy cursor (the first time it reads the export files into
    // it) and says what of them could not be read; the failure to open it is the caller's.
    TResult OpenHistorySayingProblems();
    // A sync with the fleet server in the background, when FLOTTENSERVER is set: at start and
    // after every operation with a counter.
    void SyncFleetInBackground();

    std::unique_ptr<TQtEnvironment> env_;
    std::unique_ptr<TMainFormCore> core_;
    std::unique_ptr<TMainFormBinder> binder_;  // widgets <-> screen model
    std::unique_ptr<TDesignSizes> design_;     // filled while building
    std::unique_ptr<TScreenFit> fit_;
    std::unique_ptr<TFieldInput> input_;  // wheel, keys and field entry; after the widgets
    INullstellungDialog* nullstellungDialog_ = nullptr;
    bool shown_ = false;
    bool closeAfterOperation_ = false;  // the user confirmed closing during an operation

    QScrollArea* scrollBox_ = nullptr;
    TRecordPane* recordPane_ = nullptr;  // the record and the logbook in the scrolling area
    TToolBarWidget* toolBar_ = nullptr;
    QWidget* progressPanel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* abbrechenBtn_ = nullptr;
    QShortcut* abbrechenKey_ = nullptr;  // Esc while an operation runs
    QTimer* progressTimer_ = nullptr;    // follows the operation while it runs
    QMenu* menu_ = nullptr;
    THelpForm* helpForm_ = nullptr;  // made at the first "Hilfe"
    QTimer* timer_ = nullptr;
    QTimer* portTimer_ = nullptr;
    TFleetSyncer* fleetSyncer_ = nullptr;

    std::unique_ptr<TEditChangeWatcher> editWatcher_;
    std::unique_ptr<TCounterValuesWatcher> counterValues_;  // for the write's question
};

}  // namespace odoline

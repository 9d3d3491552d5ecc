/*
 * The main window's Qt side. The constructor wires the environment, core model, binder, screen fit
 * and field input together, binds the two model timers to QTimers and fills the command slots for
 * reading, writing, zeroing and the two prints. Lifecycle events drive the model: the first show
 * scales the window and applies the preset, then on the next event-loop turn reports settings
 * problems and opens the history. The first activation runs the core's activation and blanks the
 * start values, and closing is held back by a running operation or unwritten edits. Menu slots run
 * the attached commands through Run, and timer ticks go to the core before the port state and
 * window position are refreshed.
 */
#include "MainForm.h"

#include "Environment.h"
#include "ErrorModel.h"
#include "HistoryRecorder.h"
#include "OdolineApplication.h"
#include "ReadWorkflow.h"
#include "Remedies.h"
#include "WriteQuestion.h"
#include "WriteWorkflow.h"

#include "AboutBox.h"
#include "FieldInput.h"
#include "FleetSyncer.h"
#include "HelpForm.h"
#include "HistoryForm.h"
#include "InstanceChannel.h"
#include "MainFormBinder.h"
#include "MainFormWidgets.h"
#include "ScreenFit.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>

#include <cstdio>

Q_LOGGING_CATEGORY(lcStartup, "odoline.startup", QtWarningMsg)

namespace {

// Where the start goes (QT_LOGGING_RULES="odoline.startup.info=true", bench/startup): the
// milliseconds since the main window began to be made.
QElapsedTimer& StartupClock()
{
    static QElapsedTimer clock;
    // Starts only on the first call, so the constructor's call fixes the zero point and every
    // later call just reads the elapsed time.
    if (!clock.isValid())
        clock.start();
    return clock;
}

}  // namespace

// The user guide is a resource of this static library: referenced here so that the linker
// keeps it.
static void InitHelpResource() { Q_INIT_RESOURCE(help); }

namespace odoline {

namespace {

// A command that no part of the program attached does nothing.
void Run(const std::function<void()>& command)
{
    if (command)
        command();
}

}  // namespace

// Delegates to the full constructor with an environment of its own.
TMainForm::TMainForm(TPresetStore& preset, TDataFolders folders, TPlatformConfig config, QWidget* parent)
    : TMainForm(preset, std::move(folders), std::move(config), std::make_unique<TQtEnvironment>(), parent)
{
}

// Members are made in declaration order, and that order matters: core_ takes *env_, binder_ takes
// *core_, and fit_'s callback reaches ApplyScale on this window.
TMainForm::TMainForm(TPresetStore& preset, TDataFolders folders, TPlatformConfig config,
                     std::unique_ptr<TQtEnvironment> env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)),
      core_(std::make_unique<TMainFormCore>(*env_, preset, std::move(folders), std::move(config))),
      binder_(std::make_unique<TMainFormBinder>(*core_, *this)), design_(std::make_unique<TDesignSizes>()),
      fit_(std::make_unique<TScreenFit>(*this, [this] { ApplyScale(); }))
{
    // This call starts the clock, so the startup log lines measure from here.
    StartupClock();
    InitHelpResource();
    env_->SetMainWindow(this);
    setObjectName(QStringLiteral("MainForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Set before the widgets are built and bound, so from then on every change to a tool button's
    // text or visibility reaches LayoutToolBar.
    binder_->toolBarChanged = [this] { LayoutToolBar(); };
    BuildUi();
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    connect(timer_, &QTimer::timeout, this, &TMainForm::TimerTimer);
    portTimer_ = new QTimer(this);
    portTimer_->setObjectName(QStringLiteral("PortTimer"));
    connect(portTimer_, &QTimer::timeout, this, &TMainForm::PortTimerTimer);
    // Binding only records the pairs; BindAll, below, starts each QTimer whose model timer is
    // enabled.
    binder_->BindTimer(core_->Record.Screen.Timer, timer_);
    binder_->BindTimer(core_->Record.Screen.PortTimer, portTimer_);
    // Needs the widgets from BuildUi and the timers bound above. It pushes every aspect of every
    // widget from the model and then follows model changes.
    binder_->BindAll();
    BuildShortcuts();
    commands.datenLesen = [this] {
        RunDeviceCommand([this] { odoline::DatenLesenClick(*core_); }, TOperationKind::Read);
    };
    // The window asks before it writes: which values change, from what to what.
    commands.datenSchreiben = [this] {
        RunDeviceCommand(
            [this] {
                // The question is a callback, so the workflow decides whether and when to ask.
                // counterValues_ is made further down, but the lambda only uses it when the
                // command runs.
                odoline::DatenSchreibenExecute(*core_, [this] {
                    return env_->AskYesNo(WriteQuestionText(WriteChanges(Screen(), *counterValues_)),
                                          "Schreiben");
                });
            },
            TOperationKind::Write);
    };
    // The dialog is checked when the command runs, not when it is attached, because start-up sets
    // it only after the window exists.
    commands.nullstellung = [this] {
        if (nullstellungDialog_)
            RunDeviceCommand([this] { odoline::NullBtnClick(*core_, *nullstellungDialog_); },
                             TOperationKind::Zeroing);
    };
    commands.wartungDrucken = [this] { WartungDrucken(*this, printerFactory); };
    commands.fahrtenbuchDrucken = [this] { FahrtenbuchDrucken(*this, printerFactory); };
    editWatcher_ = std::make_unique<TEditChangeWatcher>(core_->Record);
    fleetSyncer_ = new TFleetSyncer(HistoryDatabasePath(core_->Context.Folders), this);
    counterValues_ = std::make_unique<TCounterValuesWatcher>(core_->Record.Screen);
    // The starting size, before the first show fits the window to the screen.
    resize(596, 742);
    // Made after BuildUi because it needs the bound widgets and the scroll box. The logbook grid
    // is looked up by its control name and used as a scroll area.
    input_ =
        std::make_unique<TFieldInput>(*core_, *binder_, *this, *scrollBox_,
                                      *static_cast<QAbstractScrollArea*>(binder_->WidgetOf("FahrtenGrid")));
    // Screen-change signals are connected only once everything ApplyScale touches exists.
    fit_->ConnectScreens();
}

TMainForm::~TMainForm()
{
    // The field input goes, and the binder stops following the model, before any widget is
    // deleted, so no model change reaches a deleted widget.
    input_.reset();
    binder_->Unbind();
    // The widgets read the model while they go; they go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

QWidget* TMainForm::ToolBar() const { return toolBar_; }

QWidget* TMainForm::WidgetOf(const std::string& controlName) const { return binder_->WidgetOf(controlName); }

double TMainForm::ScaleFactor() const noexcept { return fit_->Scale(); }

void TMainForm::SetKeyboard(TTastaturForm* keyboard) { input_->SetKeyboard(keyboard); }

// --- Lifecycle ---

void TMainForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // shown_ makes this block run once; later shows, such as a restore from minimized, only get
    // the base class's handling.
    if (shown_)
        return;
    shown_ = true;
    ScaleToScreen();
    ApplyPreset();
    // Settings that are there but could not be read are not passed over in silence: the
    // window says which file, why, and what it runs with instead. After the show, so the
    // box has its window.
    std::string problems = core_->Context.Folders.InstallationIniResult.message;
    // A failed preset adds its message after the installation ini's message, separated by a blank
    // line ("\r\r"), with a note that the program runs read-only on the counter's port.
    if (!core_->Context.Preset.LoadResult)
        problems += (problems.empty() ? "" : "\r\r") + core_->Context.Preset.LoadResult.message +
                    "\r\rDas Programm läuft ohne diese Voreinstellung: nur Lesen, Anschluss " +
                    PortName(core_->Counter.Com) + ".";
    // problems is captured by value because showEvent has returned by the time the lambda runs.
    // The history is opened in the same deferred call, after the message if there is one.
    QTimer::singleShot(0, this, [this, problems] {
        if (!problems.empty())
            env_->ShowMessage(problems, "Odoline", TMessageIcon::Error);
        OpenHistoryAtStart();
    });
    if (auto* w = WidgetOf("WartungGroupBox"))
        w->setFocus();
    qCInfo(lcStartup) << "main window shown" << StartupClock().elapsed() << "ms after it began to be made";
}

bool TMainForm::event(QEvent* e)
{
    // Runs only while the core does not count as activated; every other activation goes straight
    // to the base class.
    if (e->type() == QEvent::WindowActivate && !core_->Activated()) {
        // The base class handles the event first, and its result is returned after the model work.
        const bool result = QWidget::event(e);
        core_->FormActivate();
        ShowStartValuesAsNotRead();
        ShowPortState();
        LayoutToolBar();
        // Any selection left in a combo box's edit text is cleared.
        for (const TRecordField& field : RecordFieldTable)
            if (auto* c = qobject_cast<QComboBox*>(WidgetOf(std::string(field.Control))))
                c->lineEdit()->deselect();
        qCInfo(lcStartup) << "main window activated" << StartupClock().elapsed() << "ms";
        emit firstActivated();
        return result;
    }
    return QWidget::event(e);
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // The close is ignored either way while an operation runs. After the user has confirmed, a
    // further close does not ask again.
    if (core_->Counter.OperationRunning) {
        // The operation is inside this event: it stops at its next exchange and the window
        // closes when it has ended.
        if (!closeAfterOperation_ &&
            env_->AskYesNo("Ein Vorgang mit dem Zähler läuft noch.\r\rSoll er abgebrochen und das "
                           "Programm beendet werden? Ein abgebrochenes Lesen speichert keine Dateien; "
                           "ein abgebrochenes Schreiben kann den Zähler teilweise beschrieben zurücklassen.",
                           "Odoline")) {
            core_->Counter.CancelRequested = true;
            closeAfterOperation_ = true;
            emit closing();
        }
        e->ignore();
        return;
    }
    // Unwritten edits ask first, unless the user already confirmed closing during an operation.
    if (!closeAfterOperation_ && core_->Record.IsGeandert &&
        !env_->AskYesNo("Die Änderungen wurden nicht an den Zähler geschrieben. Trotzdem beenden?",
                        "Odoline")) {
        e->ignore();
        return;
    }
    // closing was already emitted at that confirmation, so it is emitted only once.
    if (!closeAfterOperation_)
        emit closing();
    // The timers stop before FormClose, so no tick reaches the core while it closes.
    timer_->stop();
    portTimer_->stop();
    core_->FormClose();
    e->accept();
}

void TMainForm::ShowStartValuesAsNotRead()
{
    // The start values are no counter's: until a read replaces them they look like values
    // that were not read ("-"), so nobody takes them for a wagon's. An edit field is emptied
    // instead, so that what is typed into it stands alone.
    for (TControl* c : RecordValueControls(Screen())) {
        // Only values still in their start state are touched; anything read or edited is kept.
        if (c->ValueState() != TValueState::Initial)
            continue;
        if (c->Kind() == TControlKind::Edit)
            c->SetText("");
        else
            ShowNotReached(*c);
        // The state is set back to Initial after the display call, so the control still counts as
        // a start value.
        c->SetValueState(TValueState::Initial);
    }
    core_->Record.IsGeandert = false;  // emptied by the window, not edited by the user
}

void TMainForm::mouseDoubleClickEvent(QMouseEvent* e)
{
    FitToWorkArea();
    e->accept();
}

void TMainForm::contextMenuEvent(QContextMenuEvent* e)
{
    menu_->popup(e->globalPos());
    e->accept();
}

void TMainForm::ApplyPreset() { core_->ApplyPreset(); }

void TMainForm::FitToWorkArea() { fit_->FitToWorkArea(); }

void TMainForm::ScaleToScreen() { fit_->ScaleToScreen(); }

void TMainForm::BringToFront()
{
    // A minimized window is restored first; show, raise and activate alone would leave it
    // minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    qCInfo(lcInstance) << "main window raised";
    emit raiseRequestHandled();
}

// --- Timers ---

void TMainForm::TimerTimer()
{
    core_->TimerTimer();
    // After each tick the window is pulled back into the work area if it has left it.
    fit_->KeepInWorkArea();
}

void TMainForm::PortTimerTimer()
{
    core_->PortTimerTimer();
    ShowPortState();
    toolBar_->update();
}

void TMainForm::ShowPortState()
{
    auto& s = Screen();
    s.StatusBtn.SetHint(PortStatusHint(core_->Counter));
    // The message that no adapter is there goes once it is there.
    if (core_->Counter.Serial1.Connected() && s.SpacePanel.Text() == NoAdapterStatusText)
        s.SpacePanel.SetText("");
}

// --- Commands ---

void TMainForm::DatenLesenClick() { Run(commands.datenLesen); }

void TMainForm::DatenSchreibenExecute() { Run(commands.datenSchreiben); }

void TMainForm::NullBtnClick() { Run(commands.nullstellung); }

void TMainForm::Setup1Click() { Run(commands.setup); }

void TMainForm::WartungDrucken1Click() { Run(commands.wartungDrucken); }

void TMainForm::Fahrtenbuchdrucken1Click() { Run(commands.fahrtenbuchDrucken); }

TResult TMainForm::OpenHistorySayingProblems()
{
    TImportReport report;
    env_->SetBusyCursor(true);
    const TResult r = OpenHistory(core_->Context, &report);
    env_->SetBusyCursor(false);
    // Problems with individual export files are shown only when the history opened; a failure to
    // open goes back to the caller.
    if (r && !report.Problems.empty())
        env_->ShowMessage(ImportReportText(report), HistoryCaption, TMessageIcon::Information);
    return r;
}

void TMainForm::OpenHistoryAtStart()
{
    const qint64 began = StartupClock().elapsed();
    // At start, a failure is handed to ReportHistoryFailure. The fleet sync is requested whether
    // or not the history opened.
    if (const TResult r = OpenHistorySayingProblems(); !r)
        ReportHistoryFailure(core_->Context, r.message);
    qCInfo(lcStartup) << "history opened (with a first import on a first start) in"
                      << StartupClock().elapsed() - began << "ms, after the window was shown";
    SyncFleetInBackground();
}

void TMainForm::SyncFleetInBackground()
{
    // The FLOTTENSERVER value is passed even when it is empty, together with the current time in
    // history form.
    fleetSyncer_->Request(core_->Context.Preset.PresetText.Value(FleetServerKey), HistoryTimeOf(env_->Now()));
}

void TMainForm::Verlauf1Click()
{
    // While a counter operation runs, the click does nothing.
    if (core_->Counter.OperationRunning)
        return;
    if (const TResult r = OpenHistorySayingProblems(); !r) {
        env_->ShowMessage(r.message, HistoryCaption, TMessageIcon::Error);
        return;
    }
    const TPresetText& preset = core_->Context.Preset.PresetText;
    THistoryFleetView fleet;
    fleet.Workshops = HistoryShowsWorkshops(preset, core_->Context.History);
    // With no server set, the history window gets no syncer.
    fleet.Syncer = preset.Value(FleetServerKey).empty() ? nullptr : fleetSyncer_;
    THistoryForm form(core_->Context.History, core_->Context.Folders, MaintenanceIntervalsOf(preset),
                      DayNumberOf(env_->Now()), this, fleet);
    // Modal: the form lives on the stack until exec returns.
    form.exec();
}

void TMainForm::Hilfe1Click()
{
    // One help window, shown beside the main window; F1 again brings it to the front.
    if (!helpForm_)
        helpForm_ = new THelpForm(core_->Context.Folders, this);
    helpForm_->Load();
    helpForm_->show();
    helpForm_->raise();
    helpForm_->activateWindow();
}

void TMainForm::SpacePanelClick()
{
    TAboutBox box(this);
    box.SetVersionText(QStringLiteral("Version ") + Q(core_->Context.Version));
    box.exec();
}

}  // namespace odoline

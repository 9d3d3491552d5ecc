// The main window's input, seen before any widget of it sees it (an application-wide event
// filter while a TFieldInput lives): the wheel scrolls the record area; a key the window
// does not take is dropped, and a record field's key filter changes or drops the characters
// typed into it; entering a record field opens the on-screen keyboard below the field when
// the preset asks for it, and its result goes into the field.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractScrollArea;
class QEvent;
class QFocusEvent;
class QScrollArea;
class QWheelEvent;
class QWidget;

namespace odoline {

class TControl;
class TMainFormBinder;
class TScreenModel;
class TMainFormCore;
class TTastaturForm;

// Undo, redo and select all (Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z, Ctrl+A and what else the desktop
// binds to them): keys that edit, not characters that are typed.
bool IsEditingKey(int key, Qt::KeyboardModifiers modifiers);

// Character code of a key press as the window's key filter sees it (Ctrl+letter gives
// 1..26, Enter 13, Escape 27), or 0 for a key that types no character (arrows, Tab,
// Delete, function keys, the editing keys).
char32_t KeyCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// What a record field or workshop combo box takes of a text that reaches it otherwise than
// key by key (pasted, dropped, from the on-screen keyboard): every character as if it were
// typed, through the window's key filter and the field's own (refused characters left
// out, small letters made capitals where typing makes them so). Control characters are
// left out: in a text they edit nothing.
QString TypedText(const TScreenModel& screen, const TControl& field, const QString& text);

class TFieldInput : public QObject {
    Q_OBJECT
public:
    // window: the main window (only its widgets' events are filtered); recordArea: what the
    // wheel scrolls, except over the logbook grid (logbook), which scrolls itself. The
    // record's edit fields and workshop combo boxes get their typing rule for every text
    // that reaches them (TypedText) and their typing limit.
    TFieldInput(TMainFormCore& core, const TMainFormBinder& binder, QWidget& window, QScrollArea& recordArea,
                QAbstractScrollArea& logbook);
    ~TFieldInput() override;

    // The keyboard the record fields are entered on; null: none, entering a field opens
    // nothing. The keyboard may go before this object does.
    void SetKeyboard(TTastaturForm* keyboard);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool FilterKey(QObject* watched, QEvent* e);
    bool FilterFieldKey(QWidget* widget, QEvent* e);
    bool Wheel(QObject* watched, QWheelEvent* e);
    void InstallTypingRules();
    void FieldFocusIn(QWidget* widget, QFocusEvent* e);
    // Entering a record field (the on-screen keyboard when the preset asks for it).
    void EditEnter(const TControl& field, bool clickIntoText);

    TMainFormCore& core_;
    const TMainFormBinder& binder_;
    QWidget& window_;
    QScrollArea& recordArea_;
    QAbstractScrollArea& logbook_;
    QPointer<TTastaturForm> keyboard_;
    const TControl* comboEntering_ = nullptr;  // combo box entered, its EditEnter pending
    bool comboClickIntoText_ = false;          // ... by a click into its entry line
};

}  // namespace odoline

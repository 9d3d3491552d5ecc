// The zeroing dialog: names the counter and asks for the access code and the editor's name
// before it is zeroed. Created once at start-up and reused; it opens empty every time, so a
// second zeroing is never one Enter away.
//
// Results: OK (right code and a name), Cancel ("Abbruch" or closing the window), Abort (a
// wrong entry or Escape). "Abbruch" is the default button: Enter presses the button that
// has the focus, and "Abbruch" from the fields. Escape aborts from any control.
#pragma once

#include "ZeroingWorkflow.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace odoline {

// What the dialog asks of the on-screen keyboard when one of its fields is clicked.
struct TNullstellungKeyboardRequest {
    QPoint topLeft;  // screen position of the keyboard's top-left corner
    QString title;   // "Zugangscode - Nullstellung" or "Bearbeiter - Nullstellung"
    bool masked;     // the access code: the entry line must not show what is typed
};

class TNullstellungForm : public QDialog, public INullstellungDialog {
    Q_OBJECT
public:
    explicit TNullstellungForm(QWidget* parent = nullptr);

    // The expected access code, set by the caller before the dialog opens.
    std::string Zugangscode;

    // Opens the on-screen keyboard with no length limit, an empty entry line and the text
    // key set, and returns the text typed (empty after a cancel). Set by the program once
    // the keyboard exists; while unset, a click into a field opens nothing.
    std::function<QString(const TNullstellungKeyboardRequest&)> OpenKeyboard;

    // The line that names the counter (ZeroingCounterText), asked for each time the dialog
    // opens; unset: the line stays empty.
    std::function<QString()> CounterText;

    // INullstellungDialog: Zugangscode := zugangscode, both fields emptied, the counter
    // named, then the dialog modally. The fields are emptied again when it closes.
    TNullstellungAnswer Execute(const std::string& zugangscode) override;

    QLabel* Label1 = nullptr;
    QLabel* CounterLabel = nullptr;  // which counter: wagon and serial number as read
    QLabel* BerechtigungLabel = nullptr;
    QLineEdit* BerechtigungLEdit = nullptr;  // at most 4 characters typed, shown as "*"
    QLabel* BearbeiterLabel = nullptr;
    QLineEdit* BearbeiterLEdit = nullptr;  // at most 8 characters typed
    QPushButton* OkBtn = nullptr;
    QPushButton* AbbruchBtn = nullptr;  // the default button

public slots:
    // Closes with OK when the code equals Zugangscode exactly and a name is given, else
    // with Abort.
    void OkBtnClick();
    // A click into either field: the keyboard's text replaces the field's. A text longer
    // than the field takes is refused with a message and the field is emptied.
    void LEditEnter(QLineEdit* sender);

protected:
    void showEvent(QShowEvent* e) override;  // FormShow: centred, focus on "Abbruch"
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // FormKeyPress: Escape aborts; true when the key was the dialog's.
    bool FormKeyPress(QKeyEvent* e);
    void ClearFields();
};

}  // namespace odoline

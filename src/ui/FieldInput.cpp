#include "FieldInput.h"

#include "EditRules.h"
#include "MainFormBinder.h"
#include "MainFormWidgets.h"
#include "TastaturForm.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QValidator>
#include <QWheelEvent>
#include <QWidget>

namespace odoline {

namespace {

// Where the keyboard opens for a field of the window: below the field, from the window's
// frame and the field's place in its group box.
TScreenPoint KeyboardPlace(const QWidget& window, const QWidget& field)
{
    QWidget* group = field.parentWidget();
    TFieldPlace place;
    place.MainLeft = window.frameGeometry().x();
    place.MainTop = window.frameGeometry().y();
    place.FieldLeft = field.x();
    // The record's groups sit in a scrolled area: the group's top as the window shows it.
    place.GroupTop = group->mapTo(&window, QPoint(0, 0)).y();
    place.FieldTop = field.y();
    place.FieldClientHeight = field.contentsRect().height();
    return TastenfeldPosition(place);
}

// The typing rule of a record field (TypedText) and its typing limit, for whatever changes
// its text: typing, pasting, dropping, undoing. Only what the change brings in is judged,
// against the text the model holds: a text the program put there (a read) passes as it is,
// even when it is longer than the limit or holds characters that cannot be typed.
class TTypingRuleValidator : public QValidator {
public:
    TTypingRuleValidator(const TScreenModel& screen, const TControl& field, int maxLength, QObject* parent)
        : QValidator(parent), screen_(screen), field_(field), maxLength_(maxLength)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const QString before = Q(field_.Text());
        if (input == before)
            return Acceptable;
        // The new part: what lies between the unchanged start and the unchanged end, the end
        // taken no further forward than the caret (which stands behind an inserted text).
        const qsizetype shorter = std::min(before.size(), input.size());
        qsizetype tail = 0;
        while (tail < shorter && tail < input.size() - pos &&
               before[before.size() - 1 - tail] == input[input.size() - 1 - tail])
            ++tail;
        qsizetype head = 0;
        while (head < shorter - tail && before[head] == input[head])
            ++head;
        const QString added = input.mid(head, input.size() - tail - head);
        const QString typed = TypedText(screen_, field_, added);
        if (typed != added) {
            input = input.left(head) + typed + input.right(tail);
            pos = static_cast<int>(head + typed.size());
        }
        if (maxLength_ > 0 && input.size() > maxLength_ && input.size() > before.size()) {
            // As when typed: what goes beyond the limit stays out.
            const qsizetype room = maxLength_ - (input.size() - typed.size());
            if (room <= 0)
                return Invalid;
            input = input.left(head) + typed.left(room) + input.right(tail);
            pos = static_cast<int>(head + room);
        }
        return Acceptable;
    }

private:
    const TScreenModel& screen_;
    const TControl& field_;
    int maxLength_;
};

}  // namespace

QString TypedText(const TScreenModel& screen, const TControl& field, const QString& text)
{
    const TKeyPressFilter filter = KeyPressFilterOf(screen, field);
    QString out;
    for (uint u : text.toUcs4()) {
        char32_t ch = static_cast<char32_t>(u);
        if (ch < 32 || !MainFormKeyAllowed(ch))
            continue;
        if (filter)
            ch = filter(ch);
        if (ch != 0)
            out += QString::fromUcs4(&ch, 1);
    }
    return out;
}

bool IsEditingKey(int key, Qt::KeyboardModifiers modifiers)
{
    const QKeyCombination pressed(modifiers & ~Qt::KeypadModifier, static_cast<Qt::Key>(key));
    for (const QKeySequence::StandardKey standard :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll})
        for (const QKeySequence& binding : QKeySequence::keyBindings(standard))
            if (binding.count() == 1 && binding[0] == pressed)
                return true;
    return false;
}

char32_t KeyCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (IsEditingKey(key, modifiers))
        return 0;
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && key >= Qt::Key_A &&
        key <= Qt::Key_Z)
        return static_cast<char32_t>(key - Qt::Key_A + 1);
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return 0;  // navigation and editing keys type no character
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    if (text.isEmpty())
        return 0;
    const QList<uint> ucs = text.toUcs4();
    return ucs.isEmpty() ? 0 : static_cast<char32_t>(ucs.front());
}

TFieldInput::TFieldInput(TMainFormCore& core, const TMainFormBinder& binder, QWidget& window,
                         QScrollArea& recordArea, QAbstractScrollArea& logbook)
    : core_(core), binder_(binder), window_(window), recordArea_(recordArea), logbook_(logbook)
{
    InstallTypingRules();
    qApp->installEventFilter(this);  // the message hook: wheel and keys
}

void TFieldInput::InstallTypingRules()
{
    const TScreenModel& s = core_.Record.Screen;
    for (const TControl* c : s.Controls()) {
        QLineEdit* line = nullptr;
        int maxLength = 0;
        if (IsRecordEdit(s, *c)) {
            line = qobject_cast<QLineEdit*>(binder_.WidgetOf(*c));
            maxLength = static_cast<const TEdit*>(c)->MaxLength();
        } else if (IsWorkshopCombo(s, *c)) {
            if (auto* combo = qobject_cast<QComboBox*>(binder_.WidgetOf(*c)))
                line = combo->lineEdit();
            maxLength = static_cast<const TComboBox*>(c)->MaxLength();
        }
        if (line)
            line->setValidator(new TTypingRuleValidator(s, *c, maxLength, line));
    }
}

TFieldInput::~TFieldInput() { qApp->removeEventFilter(this); }

void TFieldInput::SetKeyboard(TTastaturForm* keyboard) { keyboard_ = keyboard; }

bool TFieldInput::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Wheel:
        return Wheel(watched, static_cast<QWheelEvent*>(e));
    case QEvent::KeyPress:
    case QEvent::InputMethod:
        return FilterKey(watched, e);
    case QEvent::FocusIn: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == &window_)
            FieldFocusIn(w, static_cast<QFocusEvent*>(e));
        return false;
    }
    case QEvent::MouseButtonPress:
        if (comboEntering_) {
            auto* c = qobject_cast<QComboBox*>(binder_.WidgetOf(comboEntering_->Name()));
            if (c && watched == c->lineEdit())
                comboClickIntoText_ = true;
        }
        return false;
    default:
        return false;
    }
}

// --- Wheel ---

bool TFieldInput::Wheel(QObject* watched, QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    if (delta == 0)
        return false;  // a sideways wheel is not ours
    // The window system's window passes the wheel on to the widget under the pointer;
    // that is where it is decided.
    auto* over = qobject_cast<QWidget*>(watched);
    if (!over)
        return false;
    // Over the logbook grid the grid scrolls, as many rows a notch as the desktop says, so a
    // long logbook can be read there.
    if (over == &logbook_ || logbook_.isAncestorOf(over)) {
        QScrollBar* rows = logbook_.verticalScrollBar();
        const int step = QApplication::wheelScrollLines() * rows->singleStep();
        const int by = delta * step / 120;
        rows->setValue(rows->value() - (by != 0 ? by : (delta > 0 ? 1 : -1)));
        return true;
    }
    // Whichever other window the wheel is aimed at, it scrolls the record area, 32 pixels
    // a message, and no control sees it.
    QScrollBar* bar = recordArea_.verticalScrollBar();
    bar->setValue(bar->value() + (delta > 0 ? -32 : 32));
    return true;
}

// --- Keys ---

bool TFieldInput::FilterKey(QObject* watched, QEvent* e)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &window_)
        return false;
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const char32_t ch = KeyCharacter(k->key(), k->modifiers(), k->text());
        if (ch != 0 && !MainFormKeyAllowed(ch))
            return true;
    }
    if (e->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(e);
        for (uint ch : im->commitString().toUcs4())
            if (!MainFormKeyAllowed(static_cast<char32_t>(ch)))
                return true;
    }
    return FilterFieldKey(widget, e);
}

bool TFieldInput::FilterFieldKey(QWidget* widget, QEvent* e)
{
    const TControl* control = binder_.ControlOf(widget);
    const TKeyPressFilter filter = control ? KeyPressFilterOf(core_.Record.Screen, *control) : nullptr;
    if (!filter)
        return false;
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const char32_t ch = KeyCharacter(k->key(), k->modifiers(), k->text());
        if (ch == 0)
            return false;  // arrows, Tab, Delete: no character to filter
        const char32_t out = filter(ch);
        if (out == 0)
            return true;
        if (out != ch) {
            // The field types another character than the key's: send that one instead.
            QKeyEvent changed(QEvent::KeyPress, k->key(), k->modifiers() & ~Qt::ShiftModifier,
                              QString::fromUcs4(&out, 1), k->isAutoRepeat(), k->count());
            QCoreApplication::sendEvent(widget, &changed);
            return true;
        }
        return false;
    }
    auto* im = static_cast<QInputMethodEvent*>(e);
    if (im->commitString().isEmpty())
        return false;
    QString typed;
    for (uint ch : im->commitString().toUcs4()) {
        const char32_t out = filter(static_cast<char32_t>(ch));
        if (out != 0)
            typed += QString::fromUcs4(&out, 1);
    }
    if (typed == im->commitString())
        return false;
    QInputMethodEvent changed(im->preeditString(), im->attributes());
    changed.setCommitString(typed, im->replacementStart(), im->replacementLength());
    QCoreApplication::sendEvent(widget, &changed);
    return true;
}

// --- Entering a field ---

void TFieldInput::FieldFocusIn(QWidget* widget, QFocusEvent* e)
{
    switch (e->reason()) {
    case Qt::ActiveWindowFocusReason:  // the window came back, nobody entered the field
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return;
    default:
        break;
    }
    const TControl* field = binder_.ControlOf(widget);
    if (!field)
        return;
    const bool combo = IsWorkshopCombo(core_.Record.Screen, *field);
    if (!combo && !IsRecordEdit(core_.Record.Screen, *field))
        return;
    if (combo) {
        if (comboEntering_ == field)
            return;
        // The mouse press that gave the focus comes next; it tells where the click went.
        comboEntering_ = field;
        comboClickIntoText_ = false;
    }
    // After the event that entered the field is done, not inside it.
    QTimer::singleShot(0, this, [this, field, combo] {
        bool clickIntoText = false;
        if (combo) {
            clickIntoText = comboClickIntoText_;
            comboEntering_ = nullptr;
        }
        EditEnter(*field, clickIntoText);
    });
}

void TFieldInput::EditEnter(const TControl& field, bool clickIntoText)
{
    TTastaturForm* keyboard = keyboard_.data();
    if (keyboard && keyboard->isVisible())
        return;  // a second entry queued while the keyboard is already open
    const std::optional<TTastenfeldRequest> request =
        odoline::EditEnter(core_.Record, core_.Context, field, clickIntoText);
    QWidget* w = binder_.WidgetOf(field.Name());
    if (!request || !keyboard || !w)
        return;
    const TScreenPoint at = KeyboardPlace(window_, *w);
    QString text = Q(request->Text);
    keyboard->GetModalTastenfeld(at.X, at.Y, Q(request->Title), request->MaxLength, text, request->Keys);
    // The keyboard's physical keys and its history take any character: the field takes
    // what it takes from typing.
    EditEntered(const_cast<TControl&>(field), TypedText(core_.Record.Screen, field, text).toStdString());
    // The next click into the same field enters it again.
    if (QWidget* wartung = binder_.WidgetOf("WartungGroupBox"))
        wartung->setFocus(Qt::OtherFocusReason);
}

}  // namespace odoline

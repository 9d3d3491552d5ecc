#include "FieldInput.h"

#include "EditRules.h"
#include "MainFormBinder.h"
#include "MainFormWidgets.h"
#include "TastaturForm.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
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

}  // namespace

char32_t KeyCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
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
                         QScrollArea& recordArea)
    : core_(core), binder_(binder), window_(window), recordArea_(recordArea)
{
    qApp->installEventFilter(this);  // the message hook: wheel and keys
}

TFieldInput::~TFieldInput() { qApp->removeEventFilter(this); }

void TFieldInput::SetKeyboard(TTastaturForm* keyboard) { keyboard_ = keyboard; }

bool TFieldInput::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Wheel: {
        // Whichever window the wheel is aimed at, it scrolls the record area, 32 pixels a
        // message, and no control sees it.
        auto* w = static_cast<QWheelEvent*>(e);
        const int delta = w->angleDelta().y();
        if (delta == 0)
            return false;  // a sideways wheel is not ours
        QScrollBar* bar = recordArea_.verticalScrollBar();
        bar->setValue(bar->value() + (delta > 0 ? -32 : 32));
        return true;
    }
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
    const TKeyPressFilter filter = control ? KeyPressFilterOf(core_.Screen, *control) : nullptr;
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
    const bool combo = IsWorkshopCombo(core_.Screen, *field);
    if (!combo && !IsRecordEdit(core_.Screen, *field))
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
    const std::optional<TTastenfeldRequest> request = odoline::EditEnter(core_, field, clickIntoText);
    QWidget* w = binder_.WidgetOf(field.Name());
    if (!request || !keyboard || !w)
        return;
    const TScreenPoint at = KeyboardPlace(window_, *w);
    QString text = Q(request->Text);
    keyboard->GetModalTastenfeld(at.X, at.Y, Q(request->Title), request->MaxLength, text, request->Keys);
    EditEntered(const_cast<TControl&>(field), text.toStdString());
    // The next click into the same field enters it again.
    if (QWidget* wartung = binder_.WidgetOf("WartungGroupBox"))
        wartung->setFocus(Qt::OtherFocusReason);
}

}  // namespace odoline

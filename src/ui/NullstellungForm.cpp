/*
 * Builds the zeroing dialog at fixed pixel positions and decides its result. Execute sets the
 * expected code, empties the fields, limits the code field, names the counter and runs exec;
 * OkBtnClick, the "Abbruch" button and Escape each end exec with a TModalResult value, which
 * Execute maps back after reading both fields and before emptying them again. An event filter on
 * all four controls routes Escape from any of them to FormKeyPress and a left click released
 * inside either field to LEditEnter, which fills the field from the on-screen keyboard.
 */
#include "NullstellungForm.h"

#include "QtEnvironment.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

namespace odoline {

namespace {

// The counter's line below the warning moves the fields and buttons down by its height.
constexpr int CounterLineHeight = 44;
// Every control sits at absolute pixels; the counter line pushes the rows below it down, so fields
// start at 88+44=132 and buttons at 145+44=189.
constexpr int ClientWidth = 457;
constexpr int ClientHeight = 182 + CounterLineHeight;
constexpr int EditTop = 88 + CounterLineHeight;
constexpr int ButtonTop = 145 + CounterLineHeight;
constexpr int EditWidth = 121;
constexpr int EditHeight = 27;
constexpr int LabelHeight = 19;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

// Both fields share top, width and height; only left and length limit differ.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(left, EditTop, EditWidth, EditHeight);
    edit->setMaxLength(maxLength);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Enter presses the button that has the focus.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

TNullstellungForm::TNullstellungForm(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("NullstellungForm"));
    setWindowTitle(QStringLiteral("Nullstellung"));
    setFixedSize(ClientWidth, ClientHeight);
    // setFont reaches every child that sets no font of its own; CounterLabel below sets a bold
    // one.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    setFont(f);

    Label1 =
        MakeLabel(this, "Label1",
                  QStringLiteral("Hinweis: Durch eine Nullstellung wird der Z\u00E4hlerstand gel\u00F6scht! "
                                 "(Kilometerstand, Laufzeit und Fahrtenbuch)."),
                  QRect(0, 0, ClientWidth, 49));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);

    CounterLabel =
        MakeLabel(this, "CounterLabel", QString(), QRect(8, 49, ClientWidth - 16, CounterLineHeight));
    CounterLabel->setAlignment(Qt::AlignCenter);
    CounterLabel->setWordWrap(true);
    // Taken from the label's own font so family and size stay Tahoma 16 px.
    QFont bold = CounterLabel->font();
    bold.setBold(true);
    CounterLabel->setFont(bold);

    AbbruchBtn = MakeButton(this, "AbbruchBtn", QStringLiteral("Abbruch"), QRect(8, ButtonTop, 121, 25));
    // Enter from a field cancels: zeroing takes a deliberate press of "Ok".
    AbbruchBtn->setDefault(true);
    BerechtigungLabel = MakeLabel(this, "BerechtigungLabel", QStringLiteral("Zugangscode"),
                                  QRect(8, EditTop - LabelHeight - 3, EditWidth, LabelHeight));
    // This limit holds until Execute sets one for the expected code.
    BerechtigungLEdit = MakeEdit(this, "BerechtigungLEdit", 8, static_cast<int>(ZugangscodeMaxLength));
    BerechtigungLEdit->setEchoMode(QLineEdit::Password);
    BerechtigungLEdit->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));  // "*"
    BerechtigungLabel->setBuddy(BerechtigungLEdit);
    BearbeiterLabel = MakeLabel(this, "BearbeiterLabel", QStringLiteral("Bearbeiter"),
                                QRect(152, EditTop - LabelHeight - 3, EditWidth, LabelHeight));
    BearbeiterLEdit = MakeEdit(this, "BearbeiterLEdit", 152, static_cast<int>(BearbeiterMaxLength));
    BearbeiterLabel->setBuddy(BearbeiterLEdit);
    OkBtn = MakeButton(this, "OkBtn", QStringLiteral("Ok"), QRect(387, ButtonTop, 62, 25));

    // Tab runs Abbruch, code, name, Ok: Ok is reached last.
    setTabOrder(AbbruchBtn, BerechtigungLEdit);
    setTabOrder(BerechtigungLEdit, BearbeiterLEdit);
    setTabOrder(BearbeiterLEdit, OkBtn);

    connect(OkBtn, &QPushButton::clicked, this, &TNullstellungForm::OkBtnClick);
    // Closes with Cancel without looking at the fields.
    connect(AbbruchBtn, &QPushButton::clicked, this,
            [this] { done(static_cast<int>(TModalResult::Cancel)); });
    // The filter lets Escape abort from any of these controls and catches clicks into the fields.
    for (QWidget* w : std::initializer_list<QWidget*>{BerechtigungLEdit, BearbeiterLEdit, OkBtn, AbbruchBtn})
        w->installEventFilter(this);
}

TNullstellungAnswer TNullstellungForm::Execute(const std::string& zugangscode)
{
    Zugangscode = zugangscode;
    ClearFields();
    // Set anew for each expected code, before the dialog shows.
    BerechtigungLEdit->setMaxLength(static_cast<int>(ZugangscodeTypingLimit(zugangscode)));
    CounterLabel->setText(CounterText ? CounterText() : QString());
    const int r = exec();
    TNullstellungAnswer answer;
    // Any other exec value, such as a plain close of the window, maps to Cancel.
    answer.result = r == static_cast<int>(TModalResult::Ok)      ? TModalResult::Ok
                    : r == static_cast<int>(TModalResult::Abort) ? TModalResult::Abort
                                                                 : TModalResult::Cancel;
    // Read before ClearFields below, so the caller gets the typed text whatever the result.
    answer.code = BerechtigungLEdit->text().toStdString();
    answer.name = BearbeiterLEdit->text().toStdString();
    // Nothing of this zeroing waits in the dialog for the next one.
    ClearFields();
    return answer;
}

void TNullstellungForm::ClearFields()
{
    BerechtigungLEdit->clear();
    BearbeiterLEdit->clear();
}

void TNullstellungForm::OkBtnClick()
{
    // NullstellungOkResult judges the typed code against Zugangscode together with the name; its
    // result ends exec.
    done(static_cast<int>(NullstellungOkResult(BerechtigungLEdit->text().toStdString(), Zugangscode,
                                               BearbeiterLEdit->text().toStdString())));
}

void TNullstellungForm::LEditEnter(QLineEdit* sender)
{
    // Only the two fields, and only once OpenKeyboard is set.
    if (!OpenKeyboard || (sender != BerechtigungLEdit && sender != BearbeiterLEdit))
        return;
    const bool code = sender == BerechtigungLEdit;
    const QLabel* label = code ? BerechtigungLabel : BearbeiterLabel;
    TNullstellungKeyboardRequest request;
    // Both fields share EditTop, so either field puts the keyboard at the same spot: a dialog at y
    // 200 gives 200 + 132 + 48 = 380.
    request.topLeft = QPoint(x(), y() + BearbeiterLEdit->y() + 48);
    request.title = label->text() + QStringLiteral(" - Nullstellung");
    request.masked = code;
    const std::string text = OpenKeyboard(request).toStdString();

    // The keyboard has no length limit; the counter's name field has one. The code is compared
    // whole: the field must not cut it to a prefix that might match.
    if (code) {
        // The limit only grows, so setText below keeps the whole code: limit 4 and six characters
        // typed give limit 6.
        BerechtigungLEdit->setMaxLength(
            std::max(BerechtigungLEdit->maxLength(), static_cast<int>(text.size())));
    } else if (const auto refusal = NullstellungLengthRefusal(text)) {
        // A refused name keeps nothing of the keyboard's text; the box, with a single OK, blocks
        // until closed.
        sender->clear();
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        MessageText(*refusal + "\rDie Eingabe wurde nicht übernommen."),
                        QMessageBox::NoButton, this);
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return;
    }
    // Reached for the code and for an accepted name.
    sender->setText(QString::fromStdString(text));
}

void TNullstellungForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->window()->frameGeometry();
        // Centred on the owner's window each time it opens; without a parent Qt's placement stays.
        move(frame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    // Focus starts on "Abbruch", so Enter right after opening cancels.
    AbbruchBtn->setFocus(Qt::OtherFocusReason);
}

bool TNullstellungForm::FormKeyPress(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Escape)
        return false;
    // Abort, not Cancel, so the caller can tell Escape from "Abbruch".
    done(static_cast<int>(TModalResult::Abort));
    return true;
}

void TNullstellungForm::keyPressEvent(QKeyEvent* e)
{
    if (!FormKeyPress(e))
        QDialog::keyPressEvent(e);
}

bool TNullstellungForm::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true stops Escape before the focused control acts on it.
    if (e->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(e)))
        return true;
    // Only a release inside the field's rect counts, so a press dragged out of it opens no
    // keyboard.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
        (watched == BerechtigungLEdit || watched == BearbeiterLEdit)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        if (edit->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint()))
            LEditEnter(edit);
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace odoline

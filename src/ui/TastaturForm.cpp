/*
 * An on-screen keyboard dialog that edits one entry line inside an editable combo box, whose list
 * holds the history of earlier entries. Character keys pass the line's text and selection to the
 * free TasteClick and write the result back; delete works the same way through EntfClick. Shift
 * switches every caption's case and is released after each character. Open places the dialog, sets
 * limit, masking and allowed keys, and runs it modally. Enter saves to history and accepts, Escape
 * rejects; both are caught from the line by the event filter.
 */
#include "TastaturForm.h"

#include "QtEnvironment.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QToolButton>
#include <QValidator>

namespace odoline {

namespace {

constexpr int BorderWidth = 4;
constexpr int AreaHeight = 143 + 28;  // the blank key's row ends the layout
const QColor Cream(255, 251, 240);
const QColor Navy(0, 0, 128);

// The keyboard's typing limit: a typed character may not make the line longer than the
// limit, but a longer starting text is kept whole (and may be shortened).
class TTypingLimit : public QValidator {
public:
    // max_ refers to the form's maxLength_, so each limit set by Open takes effect without a new
    // validator; the line edit owns the validator.
    TTypingLimit(QLineEdit* line, const int& maxLength) : QValidator(line), max_(maxLength)
    {
        // accepted_ follows every change of the text, including setText, so it holds the length of
        // the last text the line showed.
        connect(line, &QLineEdit::textChanged, this, [this](const QString& t) { accepted_ = t.size(); });
    }
    State validate(QString& input, int&) const override
    {
        // With limit 5 and a line of 8 characters, deleting one gives 7, which is less than 8 and
        // so acceptable; typing one gives 9, which is invalid. A limit of 0 or less means no
        // limit.
        if (max_ <= 0 || input.size() <= max_ || input.size() < accepted_)
            return Acceptable;
        return Invalid;
    }

private:
    const int& max_;
    qsizetype accepted_ = 0;
};

// Secrets show one "*" per character, whatever the platform's password character is.
class TMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        // The style is set on the entry line only.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// Pictures of the three keys without caption, drawn in black on a transparent ground.
QIcon KeyPicture(TSpecialKey key, QSize size)
{
    // Painted at twice the size with a device pixel ratio of 2, so the picture stays sharp on
    // dense screens while taking up the given size.
    QPixmap pm(size * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    QPen pen(Qt::black, 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    switch (key) {
    case TSpecialKey::Shift: {
        // An open arrow pointing up.
        const qreal cx = w / 2;
        // Tip at the top centre, out to both sides at half height, then the stem, 20 % of the
        // width either side of the centre, down to the bottom.
        const QPointF pts[] = {{cx, 1.5},
                               {w - 1.5, h * 0.5},
                               {cx + w * 0.2, h * 0.5},
                               {cx + w * 0.2, h - 1.5},
                               {cx - w * 0.2, h - 1.5},
                               {cx - w * 0.2, h * 0.5},
                               {1.5, h * 0.5}};
        p.drawPolygon(pts, 7);
        break;
    }
    case TSpecialKey::Enter: {
        // Down from the top right, then left, ending in an arrow head.
        const qreal y = h * 0.62;
        QPainterPath path;
        path.moveTo(w - 3, 2);
        path.lineTo(w - 3, y);
        path.lineTo(5, y);
        p.setPen(QPen(Qt::black, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        p.setBrush(Qt::black);
        // The head's tip lies on the line at x = 2, opening to the right over 8 pixels.
        const QPointF head[] = {{2, y}, {10, y - 6}, {10, y + 6}};
        p.drawPolygon(head, 3);
        break;
    }
    case TSpecialKey::Delete: {
        // A tag pointing left with a cross in it.
        const QPointF pts[] = {
            {1.5, h / 2}, {h / 2, 1.5}, {w - 1.5, 1.5}, {w - 1.5, h - 1.5}, {h / 2, h - 1.5}};
        p.drawPolygon(pts, 5);
        // cx is the middle of the rectangular body between the tag's corners at x = h/2 and the
        // right edge; r of 20 % of the height keeps the cross inside it.
        const qreal cx = (h / 2 + w - 1.5) / 2;
        const qreal r = h * 0.2;
        p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx - r, h / 2 - r), QPointF(cx + r, h / 2 + r));
        p.drawLine(QPointF(cx - r, h / 2 + r), QPointF(cx + r, h / 2 - r));
        break;
    }
    }
    p.end();
    return QIcon(pm);
}

QFont KeyboardFont(bool bold)
{
    QFont f;
    // The first of these families found on the system is used.
    f.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    f.setPixelSize(16);
    f.setBold(bold);
    return f;
}

char32_t KeyCode(const QKeyEvent* k)
{
    // Return and the keypad's Enter both give 13 and Escape gives 27; any other key gives the
    // first code point of its text, or 0 for a key without text such as an arrow key.
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const QString t = k->text();
    return t.isEmpty() ? 0 : static_cast<char32_t>(t.toUcs4().value(0));
}

}  // namespace

TTastaturForm::TTastaturForm(std::string userDataDir, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), userDataDir_(std::move(userDataDir)),
      mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("TastaturForm"));
    setWindowTitle(QStringLiteral("Keyboard"));
    BuildUi();
    maskStyle_ = new TMaskStyle;  // after the entry line: children go in creation order
    // The dialog owns the style, since setStyle does not give the line edit ownership of it.
    maskStyle_->setParent(this);
    Line()->setStyle(maskStyle_);
    // History messages go through this callback, which can be replaced; the warning opens over the
    // main window, or over the keyboard when there is none.
    showMessage = [this](const QString& text) {
        QMessageBox::warning(mainWindow_ ? mainWindow_ : this, QStringLiteral("Bildschirmtastatur"), text);
    };
}

TTastaturForm::~TTastaturForm() = default;

void TTastaturForm::BuildUi()
{
    setFont(KeyboardFont(false));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Cream);
    setPalette(pal);

    area_ = new QWidget(this);
    // The key area sits one border width in from every edge, and the dialog is fixed to the area
    // plus two borders.
    area_->setGeometry(BorderWidth, BorderWidth, EntryLineWidth, AreaHeight);
    setFixedSize(EntryLineWidth + 2 * BorderWidth, AreaHeight + 2 * BorderWidth);

    ausgabeCombo_ = new QComboBox(area_);
    ausgabeCombo_->setObjectName(QStringLiteral("AusgabeCombo"));
    ausgabeCombo_->setEditable(true);
    ausgabeCombo_->setInsertPolicy(QComboBox::NoInsert);
    ausgabeCombo_->setCompleter(nullptr);  // what is typed stays as typed
    ausgabeCombo_->setGeometry(0, 0, EntryLineWidth, 28);
    QPalette cp = ausgabeCombo_->palette();
    cp.setColor(QPalette::Text, Navy);
    cp.setColor(QPalette::WindowText, Navy);
    cp.setColor(QPalette::ButtonText, Navy);
    ausgabeCombo_->setPalette(cp);
    Line()->setValidator(new TTypingLimit(Line(), maxLength_));
    // Key presses are watched on both the combo box and its line edit, since either may hold the
    // focus.
    ausgabeCombo_->installEventFilter(this);
    Line()->installEventFilter(this);

    const QFont bold = KeyboardFont(true);
    auto makeKey = [this](int x, int y, int w, int h) {
        auto* b = new QToolButton(area_);
        b->setGeometry(x, y, w, h);
        b->setFocusPolicy(Qt::NoFocus);  // the entry line keeps the focus and its selection
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    const auto& layout = CharacterKeys();
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const TKeyPlace& k = layout[i];
        QToolButton* b = makeKey(k.X, k.Y, k.Width, k.Height);
        b->setFont(bold);
        QPalette bp = b->palette();
        // Black where enabled; a disabled key keeps the style's grey.
        bp.setColor(QPalette::Active, QPalette::ButtonText, Qt::black);
        bp.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::black);
        b->setPalette(bp);
        b->setText(QString(QChar(k.Caption)));
        // The numbering leaves out 37 and 38 (38 is the delete key).
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(i < 36 ? i + 1 : i + 3));
        connect(b, &QToolButton::clicked, this, [this, b] { TasteClick(b); });
        keys_.push_back(b);
        // keyChars_ keeps each key's layout caption at the same index as keys_; the shown caption
        // changes with Shift, this one does not, and CharacterKey looks keys up by it.
        keyChars_.push_back(k.Caption);
    }
    for (const TSpecialKeyPlace& k : SpecialKeys()) {
        QToolButton* b = makeKey(k.X, k.Y, k.Width, k.Height);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Names the button, sets its picture and connects its click, then returns it so the case
        // below can store it.
        const auto special = [&](const char* name, QSize picture, void (TTastaturForm::*click)()) {
            b->setObjectName(QLatin1String(name));
            b->setIcon(KeyPicture(k.Key, picture));
            b->setIconSize(picture);
            connect(b, &QToolButton::clicked, this, click);
            return b;
        };
        switch (k.Key) {
        case TSpecialKey::Delete:
            deleteKey_ = special("SpeedButton38", QSize(30, 18), &TTastaturForm::EntfClick);
            b->setAutoRepeat(true);  // held down, it goes on deleting
            break;
        case TSpecialKey::Shift:
            shiftBtn_ = special("ShiftBtn", QSize(20, 26), &TTastaturForm::ShiftBtnClick);
            b->setCheckable(true);
            b->setChecked(true);  // capitals first
            break;
        case TSpecialKey::Enter:
            enterBtn_ = special("EnterBtn", QSize(36, 26), &TTastaturForm::EnterExecute);
            break;
        }
    }
    // Applies the checked Shift to every caption, so the keyboard opens in capitals.
    ShiftBtnClick();
}

QLineEdit* TTastaturForm::Line() const { return ausgabeCombo_->lineEdit(); }

QToolButton* TTastaturForm::CharacterKey(char16_t key) const
{
    // Compares the key's shifted caption with the stored ones, so either case finds the same
    // button; yields null when no key matches.
    const char16_t upper = KeyCaption(key, true);
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keyChars_[i] == upper)
            return keys_[i];
    return nullptr;
}

QString TTastaturForm::HistoryFile() const { return QString::fromStdString(history_.HistoryFile()); }

QString TTastaturForm::EntryText() const { return Line()->text(); }

bool TTastaturForm::GetModalTastenfeld(int xLeft, int yTop, const QString& Titel, int MaxLength,
                                       QString& Eingabe, const TKeySet& Keys)
{
    return Open(xLeft, yTop, Titel, MaxLength, Eingabe, Keys, false);
}

bool TTastaturForm::GetModalTastenfeldMasked(int xLeft, int yTop, const QString& Titel, int MaxLength,
                                             QString& Eingabe, const TKeySet& Keys)
{
    return Open(xLeft, yTop, Titel, MaxLength, Eingabe, Keys, true);
}

bool TTastaturForm::Open(int xLeft, int yTop, const QString& titel, int maxLength, QString& eingabe,
                         const TKeySet& keys, bool masked)
{
    // Returns false at once and leaves eingabe untouched.
    if (isVisible())
        return false;  // already open for another field
    int left = xLeft;
    if (mainWindow_) {
        const QRect main = mainWindow_->frameGeometry();
        // TastenfeldLeft derives the left edge from the requested x, this dialog's frame width and
        // the main window's frame.
        left = TastenfeldLeft(xLeft, frameGeometry().width(), main.x(), main.width());
    }
    move(left, yTop);
    setWindowTitle(titel);
    // A negative limit becomes 0, which TTypingLimit takes as no limit.
    maxLength_ = std::max(maxLength, 0);
    masked_ = masked;
    Line()->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    SetEntryText(eingabe);
    // Set before FormShow, which enables the keys from it.
    tastenrange_ = keys;

    FormShow();
    // Messages from opening the history are shown before the dialog runs, and those raised by
    // updates during it are shown afterwards.
    ShowHistoryMessage();
    const int result = exec();
    ShowHistoryMessage();
    // A rejection, by Escape or by closing, yields false with eingabe unchanged.
    if (result != QDialog::Accepted)
        return false;
    eingabe = Line()->text();
    return true;
}

void TTastaturForm::SetEntryText(const QString& text)
{
    // The line's own limit stays at its maximum: a starting text is never cut.
    Line()->setText(text);
}

void TTastaturForm::FormShow()
{
    for (QToolButton* b : keys_)
        b->setEnabled(KeyEnabled(b->text().toStdU16String(), tastenrange_));
    // The history is opened anew on each show, with the current limit and masking.
    history_.Open(userDataDir_, maxLength_, masked_);
    FillList();
    UpdateHistory();
}

void TTastaturForm::FillList()
{
    const QString text = Line()->text();
    QStringList items;
    for (const std::string& e : history_.Entries())
        items << QString::fromStdString(e);
    // The text is saved first and set again, because clearing the list and choosing no item can
    // change the edit text; blocked signals keep the refill from reaching the combo box's
    // listeners.
    const QSignalBlocker block(ausgabeCombo_);
    ausgabeCombo_->clear();
    ausgabeCombo_->addItems(items);
    ausgabeCombo_->setCurrentIndex(-1);
    Line()->setText(text);
}

void TTastaturForm::UpdateHistory()
{
    const QString text = Line()->text();
    // An empty line adds nothing to the history.
    if (text.isEmpty()) {
        Line()->clear();
        return;
    }
    history_.Update(text.toStdString());
    FillList();
}

void TTastaturForm::ShowHistoryMessage()
{
    const std::string message = history_.TakeMessage();
    if (!message.empty() && showMessage)
        showMessage(MessageText(message));
}

TEntryLine TTastaturForm::LineState() const
{
    const QLineEdit* l = Line();
    TEntryLine line;
    line.Text = l->text().toStdU16String();
    // With a selection, SelStart is its start and SelLength its length; without one, SelStart is
    // the cursor position and SelLength keeps its default.
    if (l->hasSelectedText()) {
        line.SelStart = l->selectionStart();
        line.SelLength = static_cast<int>(l->selectionLength());
    } else {
        line.SelStart = l->cursorPosition();
    }
    return line;
}

void TTastaturForm::SetLineState(const TEntryLine& line)
{
    QLineEdit* l = Line();
    const QString text = QString::fromStdU16String(line.Text);
    // The text is set only when it differs, because setText moves the cursor and clears the
    // selection; the selection or cursor is set afterwards in either case.
    if (l->text() != text)
        l->setText(text);
    if (line.SelLength > 0)
        l->setSelection(line.SelStart, line.SelLength);
    else
        l->setCursorPosition(line.SelStart);
}

void TTastaturForm::TasteClick(QToolButton* sender)
{
    const QString caption = sender->text();
    // The first character of the caption is used, so the current Shift state decides the case of
    // what is typed.
    if (!caption.isEmpty())
        SetLineState(odoline::TasteClick(LineState(), caption.at(0).unicode(), maxLength_));
    // Shift holds for one character only: after any character key the captions fall back to lower
    // case.
    shiftBtn_->setChecked(false);
    ShiftBtnClick();
}

void TTastaturForm::ShiftBtnClick()
{
    const bool down = shiftBtn_->isChecked();
    for (std::size_t i = 0; i < keys_.size(); ++i)
        keys_[i]->setText(QString(QChar(KeyCaption(keyChars_[i], down))));
}

void TTastaturForm::EntfClick() { SetLineState(odoline::EntfClick(LineState())); }

// The text goes into the history before the dialog is accepted; Open then reads the same text from
// the line.
void TTastaturForm::EnterExecute()
{
    UpdateHistory();
    done(QDialog::Accepted);
}

bool TTastaturForm::FormKeyPress(char32_t key)
{
    if (key == 13) {
        // Goes through the Enter button's click, the same path as a mouse click.
        enterBtn_->click();
        return true;
    }
    if (key == 27) {
        done(QDialog::Rejected);
        return true;
    }
    return false;
}

void TTastaturForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // With all the text selected, the first key replaces the starting text.
    ausgabeCombo_->setFocus(Qt::OtherFocusReason);
    Line()->selectAll();
}

bool TTastaturForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (watched == ausgabeCombo_ || watched == Line()))
        return FormKeyPress(KeyCode(static_cast<QKeyEvent*>(e)));
    return QDialog::eventFilter(watched, e);
}

}  // namespace odoline

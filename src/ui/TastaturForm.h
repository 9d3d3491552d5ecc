// The on-screen keyboard: a small modal tool window with a German key layout and an entry
// line with a drop-down history per maximum length. Created once at start-up and reused;
// the key rules and the history files live below the window (KeyboardRules.h, History.h).
//
// Start-up creates the one keyboard of the program and hands it to its users: the main
// window's record fields (TMainForm::SetKeyboard), the zeroing dialog and the setup password
// prompt.
#pragma once

#include "keyboard/History.h"
#include "keyboard/KeyboardRules.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QProxyStyle;
class QToolButton;

namespace odoline {

class TTastaturForm : public QDialog {
    Q_OBJECT
public:
    // userDataDir: folder of the history files, ending with a separator. mainWindow: the
    // window whose right edge the keyboard stays inside (and its owner); may be null.
    explicit TTastaturForm(std::string userDataDir, QWidget* mainWindow = nullptr);
    ~TTastaturForm() override;

    // Modal entry of one text.
    //   xLeft, yTop: wanted screen position of the keyboard's top-left corner; the keyboard
    //     is moved left when it would stick out beyond the main window's right edge.
    //   Titel: the window caption while the keyboard is open.
    //   MaxLength: most characters the entry line takes; 0: no limit and no history.
    //   Eingabe: in: the starting text; out: the entry line's text when the user confirmed,
    //     else unchanged.
    //   Keys: the characters whose keys are enabled.
    // Returns true when the user confirmed.
    bool GetModalTastenfeld(int xLeft, int yTop, const QString& Titel, int MaxLength, QString& Eingabe,
                            const TKeySet& Keys);
    // The same for a secret (password, access code): the entry line shows "*" for every
    // character, and no history is read or written, whatever MaxLength says.
    bool GetModalTastenfeldMasked(int xLeft, int yTop, const QString& Titel, int MaxLength, QString& Eingabe,
                                  const TKeySet& Keys);

    // The entry line's text as it stood when the keyboard closed, confirmed or cancelled.
    QString EntryText() const;

    // --- Controls and state, for the window's handlers and for tests ---
    QComboBox* AusgabeCombo() const noexcept { return ausgabeCombo_; }
    QToolButton* ShiftBtn() const noexcept { return shiftBtn_; }
    QToolButton* EnterBtn() const noexcept { return enterBtn_; }
    QToolButton* DeleteKey() const noexcept { return deleteKey_; }  // SpeedButton38
    // The character key for a character of the layout (either case for letters), or null.
    QToolButton* CharacterKey(char16_t key) const;
    const std::vector<QToolButton*>& CharacterKeyButtons() const noexcept { return keys_; }
    const TKeySet& Tastenrange() const noexcept { return tastenrange_; }
    // Full path of the history file in use; empty when there is none.
    QString HistoryFile() const;
    int MaxLength() const noexcept { return maxLength_; }
    bool Masked() const noexcept { return masked_; }

    // Shows a message about a history file that could not be read or written. By default a
    // warning box; tests catch it.
    std::function<void(const QString&)> showMessage;

    // --- Handlers ---
    void FormShow();
    void UpdateHistory();
    void TasteClick(QToolButton* sender);
    void ShiftBtnClick();
    void EntfClick();
    void EnterExecute();
    // A key of the physical keyboard, before the entry line sees it: Enter (13) confirms,
    // Escape (27) cancels. Returns true when the key was used here.
    bool FormKeyPress(char32_t key);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool Open(int xLeft, int yTop, const QString& titel, int maxLength, QString& eingabe, const TKeySet& keys,
              bool masked);
    void BuildUi();
    QLineEdit* Line() const;
    TEntryLine LineState() const;
    void SetLineState(const TEntryLine& line);
    void SetEntryText(const QString& text);
    void FillList();
    void ShowHistoryMessage();

    std::string userDataDir_;
    QWidget* mainWindow_;
    TKeyboardHistory history_;
    TKeySet tastenrange_;
    int maxLength_ = 0;
    bool masked_ = false;

    QWidget* area_ = nullptr;  // the keys' client area inside the border
    QComboBox* ausgabeCombo_ = nullptr;
    QToolButton* shiftBtn_ = nullptr;
    QToolButton* enterBtn_ = nullptr;
    QToolButton* deleteKey_ = nullptr;
    std::vector<QToolButton*> keys_;
    std::vector<char16_t> keyChars_;  // the layout's character of each key in keys_
    QProxyStyle* maskStyle_ = nullptr;
};

}  // namespace odoline

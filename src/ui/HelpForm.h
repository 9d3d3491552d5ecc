// The user guide in a window of the program (Qt's text browser): no file manager or browser
// is needed. The help folder's copy is shown when the user keeps one there, else the guide
// that comes with the program; below it stand the folders of this computer.
#pragma once

#include "settings/DataFolders.h"

#include <QDialog>

#include <string>

class QLabel;
class QTextBrowser;

namespace odoline {

// The guide's file name, in the help folder and among the program's resources.
inline constexpr const char* HelpGuideFileName = "Odoline-Hilfe.html";

class THelpForm : public QDialog {
public:
    THelpForm(const TDataFolders& folders, QWidget* parent);

    // Reads the guide again: a copy put into the help folder meanwhile is shown.
    void Load();
    QTextBrowser* Browser() const noexcept { return browser_; }
    // The file the shown guide came from; empty for the guide of the program.
    const std::string& Source() const noexcept { return source_; }

private:
    TDataFolders folders_;
    QTextBrowser* browser_ = nullptr;
    QLabel* folderLine_ = nullptr;
    std::string source_;
};

}  // namespace odoline

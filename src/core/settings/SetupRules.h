// The decisions of the setup command that need no window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// The service word opens the setup editor for the service technician. It is a setting:
// ServiceKennwort in "Installation.ini" beside the program.
inline constexpr std::string_view DefaultServiceWord = "QUERBALKENZUG";
inline constexpr std::string_view ServiceWordKey = "ServiceKennwort";

// The service word from the lines of "Installation.ini": the default when the key is absent,
// empty (service word off) when the key is there with an empty value.
std::string ServiceWordFromIni(const std::vector<std::string>& iniLines);

// The service word from the file "Installation.ini" at iniPath. A UTF-8 or UTF-16 byte-order
// mark selects that encoding, otherwise code page 1252. A missing or unreadable file gives the
// default.
std::string LoadServiceWord(const std::string& iniPath);

// The password prompt of the setup command on the on-screen keyboard.
inline constexpr std::string_view SetupPromptTitle = "Kennwortabfrage - Setup";
inline constexpr int SetupPromptOffset = 64;  // right of and below the main window's top-left corner

enum class TSetupAction {
    ShowEditor,       // the setup editor opens
    DiscoverAndSave,  // the adapter search runs with its message, then the preset is saved
};

// masterMode: no prompt was shown. entryText: what stood in the keyboard's entry line when it
// closed, confirmed or cancelled. confirmedPassword: the entry when confirmed, else empty.
// masterKennwort: the preset's MASTERKENNWORT value (empty when absent). serviceWord: empty
// means switched off.
TSetupAction DecideSetup(bool masterMode, const std::string& entryText, const std::string& confirmedPassword,
                         const std::string& masterKennwort, const std::string& serviceWord);

}  // namespace odoline

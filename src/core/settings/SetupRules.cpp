/*
 * Reads the service word from the key-value lines of Installation.ini, falling back to the default
 * when the file or the key is missing. It then picks what the setup command does from the prompt's
 * outcome, the preset's master password and that service word.
 */
#include "settings/SetupRules.h"

#include "Environment.h"
#include "text/TextLines.h"

namespace odoline {

std::string ServiceWordFromIni(const std::vector<std::string>& iniLines)
{
    return FindKeyValue(iniLines, ServiceWordKey).value_or(std::string(DefaultServiceWord));
}

std::string LoadServiceWord(const std::string& iniPath)
{
    std::string bytes;
    if (!ReadWholeFile(iniPath, bytes))
        return std::string(DefaultServiceWord);
    return ServiceWordFromIni(SplitLines(DecodeTextFile(bytes)));
}

TSetupAction DecideSetup(bool masterMode, const std::string& entryText, const std::string& confirmedPassword,
                         const std::string& masterKennwort, const std::string& serviceWord)
{
    if (masterMode)
        return TSetupAction::ShowEditor;
    if (entryText == masterKennwort)
        return TSetupAction::ShowEditor;
    // The empty check keeps a cancelled prompt, whose confirmedPassword is empty, from opening the
    // editor when the service word is switched off.
    if (!serviceWord.empty() && confirmedPassword == serviceWord)
        return TSetupAction::ShowEditor;
    return TSetupAction::DiscoverAndSave;
}

}  // namespace odoline

/*
 * Reads the service word from key=value lines of an ini file and decides whether setup opens the
 * editor or runs discovery and saving. LoadServiceWord reads the whole file and falls back to
 * DefaultServiceWord when it cannot be opened or read.
 */
#include "settings/SetupRules.h"

#include "settings/TextLines.h"

#include <cstdio>

namespace odoline {

std::string ServiceWordFromIni(const std::vector<std::string>& iniLines)
{
    // A missing key gives the default; a present but empty value stays empty, which DecideSetup
    // treats as no service word.
    return FindKeyValue(iniLines, ServiceWordKey).value_or(std::string(DefaultServiceWord));
}

std::string LoadServiceWord(const std::string& iniPath)
{
    std::FILE* f = std::fopen(iniPath.c_str(), "rb");
    if (!f)
        return std::string(DefaultServiceWord);
    std::string bytes;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::string(DefaultServiceWord);
    return ServiceWordFromIni(SplitLines(DecodeTextFile(bytes)));
}

TSetupAction DecideSetup(bool masterMode, const std::string& entryText, const std::string& confirmedPassword,
                         const std::string& masterKennwort, const std::string& serviceWord)
{
    // The checks run in order: master mode, then the entry equal to masterKennwort, then a
    // non-empty service word equal to the confirmed password; anything else discovers and saves.
    if (masterMode)
        return TSetupAction::ShowEditor;
    if (entryText == masterKennwort)
        return TSetupAction::ShowEditor;
    if (!serviceWord.empty() && confirmedPassword == serviceWord)
        return TSetupAction::ShowEditor;
    return TSetupAction::DiscoverAndSave;
}

}  // namespace odoline

#include "settings/SetupRules.h"

#include "record/Codepage1252.h"
#include "settings/KeyLines.h"

#include <cstdio>

namespace odoline {

namespace {

std::string DecodeText(const std::string& bytes)
{
    auto has = [&](std::string_view bom) { return bytes.compare(0, bom.size(), bom) == 0; };
    if (has("\xEF\xBB\xBF"))
        return bytes.substr(3);
    const bool le = has("\xFF\xFE");
    if (le || has("\xFE\xFF")) {
        std::u16string units;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            units += static_cast<char16_t>(le ? (a | b << 8) : (a << 8 | b));
        }
        return Utf16ToUtf8(units);
    }
    return Cp1252ToUtf8(bytes);
}

}  // namespace

std::string ServiceWordFromIni(const std::vector<std::string>& iniLines)
{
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
    return ServiceWordFromIni(SplitTextLines(DecodeText(bytes)));
}

TSetupAction DecideSetup(bool masterMode, const std::string& entryText, const std::string& confirmedPassword,
                         const std::string& masterKennwort, const std::string& serviceWord)
{
    if (masterMode)
        return TSetupAction::ShowEditor;
    if (entryText == masterKennwort)
        return TSetupAction::ShowEditor;
    if (!serviceWord.empty() && confirmedPassword == serviceWord)
        return TSetupAction::ShowEditor;
    return TSetupAction::DiscoverAndSave;
}

}  // namespace odoline

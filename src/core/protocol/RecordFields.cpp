/*
 * Looks up a record field by exact name at run time; the first match wins, else nullptr.
 */
#include "protocol/RecordFields.h"

namespace odoline {

const TZusatzdaten* FindZusatzdaten(std::string_view name)
{
    for (const auto& entry : Zusatzdaten)
        if (name == entry.Name)
            return &entry;
    return nullptr;
}

}  // namespace odoline

// Maintenance planning, wheelset passports and hints over the fleet server's rows: the
// server's entries of a wagon become the same TWagonBook the local history gives, and the
// same rules (src/core/upkeep) work on them. For planners who read the server directly.
#pragma once

#include "fleet/PgConnection.h"
#include "upkeep/Wheelsets.h"

#include <string>
#include <string_view>

namespace odoline {

// A wagon's book from odoline.entries: its operations, oldest first; its logbook days, each
// once, the newest read of a day winning (as the local history keeps them).
TPgResult FleetWagonBook(TPgConnection& db, const std::string& wagon, TWagonBook& book);

// The passport of a wheelset over the server's entries: the wagons whose records name it,
// their fitments by the same rules as the local history's.
TPgResult FleetPassport(TPgConnection& db, std::string_view number, TWheelsetPassport& passport);

}  // namespace odoline

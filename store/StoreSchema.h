// The store's SQL, in one place: its tables, the serial rule and the lease function on the server, the
// station role, and the statements the store's calls run.
#pragma once

#include <vector>

namespace StoreSchema {

// Run in order in one transaction by an admin login; each may run again on a store that exists.
const std::vector<const char*>& CreateStatements();
// Parameter: the first serial. Returns the new space's id, or no row when the space was there.
extern const char CreateSpace[];
extern const char ReadSpace[];
// The station role's rights and settings; run after CreateStatements, again on every init.
const std::vector<const char*>& RoleStatements();
// Parameter: the password. Returns the ALTER ROLE statement to run, with the password quoted by the server.
extern const char StationPasswordStatement[];

// Parameters: station, count.
extern const char TakeLease[];
// Parameters: the StoreRecord's fields in their order.
extern const char AddRecord[];
extern const char SpaceStatus[];
extern const char StationStatus[];

}  // namespace StoreSchema

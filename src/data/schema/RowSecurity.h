#pragma once

#include "data/engine/Dialect.h"

#include <QStringList>

namespace data::schema {

// Who sees which clients, enforced by a server itself: it holds for every program that
// logs in as a person's own login role, this one or any other.
//
// The server knows a person by the login role named exactly like their account
// (logindata.Username = current_user); quorvendale_is_admin() and
// quorvendale_account_id() read that account, as the clients' policy does itself. A
// policy lets a Normal User see and change only the clients their account owns and the
// unowned ones, and Administrators all of them (those in the desk role's
// administrators' role by a policy of that role's, see quorvendale-initdb's DeskRole.h). The policy is in force only
// while the team setting Visibility is "own": writing that setting switches the table's row security on or off (through
// a function with the tables' owner's rights), so that with the default, "everyone", the server plans every search
// exactly as without any policy. Only Administrators write the settings, and only they give a client another owner.
//
// The statements replace whatever an earlier run made, so an upgrade may run them
// again. Empty for an engine that cannot defend its rows (a database file: the data
// layer filters there, see data/clients/ClientVisibility.h).
QStringList rowSecurityStatements(const Dialect& dialect);

// The team setting that holds, in days, how long deleted clients are kept, and its
// default.
inline const QString kPurgePeriodSetting = QStringLiteral("PurgeDeletedAfterDays");
constexpr int kDefaultPurgeDays = 90;

// The same rule for the deleted clients and the clients' history, once those tables
// exist: a rep reads neither of a client they may not see, and no desk erases history
// except through quorvendale_purge_deleted(before), which keeps to the team's period.
QStringList keptClientSecurityStatements(const Dialect& dialect);

// The policies of the clients, the deleted clients and the history alone, made again
// (on a database whose tables all exist).
QStringList ownerPolicyStatements(const Dialect& dialect);

// quorvendale_visible_matches(column, pattern): the clients whose text-indexed column
// matches the regular expression, of those the connected login may see, looked up
// through the column's text index even where the owner rule is in force (see
// data/clients/SearchFilter.h, TextLookup).
QStringList visibleMatchStatements(const Dialect& dialect);
// The clients' columns it takes: those with a text index on a server.
QStringList visibleMatchColumns();

} // namespace data::schema

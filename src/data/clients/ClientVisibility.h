#pragma once

#include "data/clients/SearchFilter.h"

#include <QString>

namespace data {

class ConnectionScope;

// Who sees which clients, for the whole team (the team setting "Visibility").
enum class ClientVisibility {
    Everyone, // every desk sees and changes every client (the default)
    Own,      // a Normal User sees and changes the clients they own and the unowned ones
};

ClientVisibility readClientVisibility(const ConnectionScope& open);
// Administrators only (see writeTeamSetting). On a server the switch takes effect at
// once for every desk, whatever program it uses.
void writeClientVisibility(const ConnectionScope& open, ClientVisibility visibility);

// A condition on ClientDetails (no leading "where") that keeps a statement to the
// clients the account logged in may see and change, where the data layer has to keep
// to the setting itself: on a database file, which cannot defend its rows against
// whoever holds it. The empty text where every client is visible to that account, and
// always on a server, whose own row security applies it to every program alike.
// Needs the shared connection open.
BoundSql visibleClientsCondition();

// How the searches of the account logged in look their text matches up (see
// TextLookup): through the server's function for a Normal User while the owner rule is
// in force on a server, in the table otherwise. Needs the shared connection open.
TextLookup searchTextLookup();

// Adds that condition to a statement's "where" (or as one, when hasWhere is false),
// its values after the statement's own. The table may be another that keeps clients'
// rows with their owner (DeletedClients). Needs the shared connection open.
void limitToVisibleClients(QString& sql, QVariantList& values, bool hasWhere = true,
                           const QString& table = QStringLiteral("ClientDetails"));

} // namespace data

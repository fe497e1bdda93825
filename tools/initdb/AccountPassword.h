#pragma once

#include <QString>

// Gives an account of an existing database file a new password (stored as a salted
// hash). Returns an empty text on success, otherwise what went wrong; an unknown user
// name changes nothing and is reported.
QString setAccountPassword(const QString& databaseFile, const QString& userName, const QString& password);

// The new password, from QUORVENDALE_ADMIN_PASSWORD when set, otherwise asked for on
// the terminal twice without echo (or read as one line when input is not a terminal).
// Empty when none was given or the two entries differ; `problem` then says why.
QString askNewPassword(QString& problem);

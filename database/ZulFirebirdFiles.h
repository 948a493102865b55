// Creating an embedded Firebird database file, which no QtSql driver can do: the
// Firebird client library runs the CREATE DATABASE statement without a connection.
#pragma once

#include <QString>

// Creates the database file lPath (page size 4096, character set UTF8, owner sysdba).
// Raises ZulError when the client library is missing or refuses (the file exists, the
// folder cannot be written).
void CreateFirebirdDatabase(const QString &lPath);

// The statements of this process that changed a table, counted per table: a poll that reads
// one table (TZulChangeWatch) takes this count in place of the database's count of every
// table, so that a change of another table (a run's beat) does not make it read again.
#pragma once

#include <QString>

#include <cstdint>

// Grows with every statement of this process that changed lTable (any case), and with every
// one whose table is not known.
[[nodiscard]] uint64_t ZulOwnChangesOf(const QString &lTable);

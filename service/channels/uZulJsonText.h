// JSON text as the HTTP command server writes it: objects on one line, members in the order
// given, every value a string (numbers included).
#pragma once

#include <QLatin1StringView>
#include <QString>

#include <initializer_list>
#include <utility>

// lText as a JSON string, quotes included. Control characters, the quote and the backslash
// are escaped, and "<", ">" and "&" too, so that no answer can be read as markup.
QString ZulJsonString(const QString &lText);

using TZulJsonMember = std::pair<QLatin1StringView, QString>;

// {"name":"value",...} with the members in the order given.
QString ZulJsonObject(std::initializer_list<TZulJsonMember> lMembers);

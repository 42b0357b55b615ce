// The stored text of a developer team, one compact JSON object with the
// members "name" and "ID" in that order, written and read here for both
// programs' teams.
#pragma once

#include <QString>

namespace Security {

QString teamText(const QString& name, const QString& teamID);
// False with the reason for text that is not a JSON object or lacks either
// member (empty or blank text reads as an empty object, so it lacks both).
// Other members are ignored; member values of other kinds are read as text.
bool readTeamText(const QString& text, QString& name, QString& teamID, QString& errorText);

} // namespace Security

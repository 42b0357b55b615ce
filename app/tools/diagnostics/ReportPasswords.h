// Reports and mails never carry a password: every submission account whose
// password is in memory masks it in the text.
#pragma once

#include <QString>

namespace ReportPasswords {

QString mask(const QString& text);

} // namespace ReportPasswords

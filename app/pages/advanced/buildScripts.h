// The build-automation scripts of the Scripting page: the IDE build-step
// script, the build-pressed script file and the shell line, all running the
// helper through the shared link "/Users/Shared/kxhelper".
//
// Every project value the IDE scripts hand to the shell (versions, the
// copyright, the identifier, the application's name) goes through the
// scripts' own shellEncode, whose list holds every character the shell
// treats specially (the backslash first) and which quotes line feeds; so
// project text arrives as one unchanged argument and never runs as code.
#pragma once

#include "platform/core/FileItem.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace buildScripts {

// The templates, lines joined by line feeds, no line end after the last.
QString buildStepTemplate();
QString buildPressedTemplate();

// A template with its tags filled: the copyright's first line (cut at LF,
// CR or CR LF), the creation stamp of `moment`, the program's version.
QString filled(const QString& templateText, const QString& copyright, const QDateTime& moment,
               const QString& version);
// Filled with the program's own copyright and version, made now.
QString filledNow(const QString& templateText);

// The shell line, or the message saying why it cannot be made.
struct ShellInput {
    kx::FileItem helper;              // none: no helper in the bundle
    bool hasDocument = false;
    bool hasSourceApp = false;
    kx::FileItem application;         // the source application's file
};
QString shellLine(const ShellInput& input, const QStringList& extraArguments);

// The build-pressed script's folder and file beside an IDE project.
inline const QString kScriptsFolder = QStringLiteral("Scripts");
inline const QString kBuildPressedFile = QStringLiteral("RadoBuildPressed.rado_script");
inline const QString kProjectType = QStringLiteral("com.rado.project");

} // namespace buildScripts

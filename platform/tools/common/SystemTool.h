// Runs one of this machine's own programs on behalf of a stand-in. The program
// is always named by its absolute path, so neither PATH nor the toolbox can put
// a stand-in (or anything else) in its place.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kx::tools {

inline constexpr const char* kLlvmLipo = "/usr/bin/llvm-lipo-14";
inline constexpr const char* kLlvmOtool = "/usr/bin/llvm-otool-14";
inline constexpr const char* kSystemChmod = "/usr/bin/chmod";

struct SystemToolRun {
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool ok() const { return started && exitCode == 0; }
};

SystemToolRun runSystemTool(const QString& absolutePath, const QStringList& arguments);

// Writes bytes to a standard stream unchanged; while the tool runs inside
// another program (InProcessTools.h), to that program's capture.
void writeOut(const QByteArray& bytes);
void writeErr(const QByteArray& bytes);
inline void writeErr(const QString& text) { writeErr(text.toLocal8Bit()); }

} // namespace kx::tools

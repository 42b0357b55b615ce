#include "platform/core/InProcessTools.h"

#include "platform/core/ToolResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>

#include <csignal>
#include <exception>
#include <utility>

namespace kx::tools {

namespace {

struct Registered {
    QString macPath;
    InProcessTool tool;
};

// Filled at start-up, before any run; only read after that.
QList<Registered>& registry()
{
    static QList<Registered> tools;
    return tools;
}

thread_local ToolOutput* tCapture = nullptr;

// The toolbox installed beside the running program, whatever KX_TOOLBOX says:
// only its programs are known to be the stand-ins linked into this one.
QString installedToolbox()
{
    const QString folder = QCoreApplication::instance()
        ? QCoreApplication::applicationDirPath()
        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    return QDir::cleanPath(folder + QStringLiteral("/../toolbox"));
}

} // namespace

void registerInProcessTool(const QString& macPath, InProcessTool tool)
{
    registry().append({QDir::cleanPath(macPath), std::move(tool)});
}

void forgetInProcessTools()
{
    registry().clear();
}

const InProcessTool* inProcessToolFor(const QString& program)
{
    if (registry().isEmpty())
        return nullptr;
    const QString resolved = QFileInfo(resolve(program)).canonicalFilePath();
    if (resolved.isEmpty())
        return nullptr;
    const QString toolbox = installedToolbox();
    for (const Registered& entry : registry()) {
        if (QFileInfo(toolbox + entry.macPath).canonicalFilePath() == resolved)
            return &entry.tool;
    }
    return nullptr;
}

ToolOutput* capturedToolOutput()
{
    return tCapture;
}

int runCaptured(const InProcessTool& tool, const QStringList& arguments, ToolOutput& output)
{
    const ToolOutputCapture capture(output);
    try {
        return tool(arguments);
    } catch (const std::exception& error) {
        // What the tool's process would have died of.
        output.write(true, QByteArray("terminate called after throwing an instance of std::exception\n  what():  ")
                               + error.what() + '\n');
        return 128 + SIGABRT;
    }
}

ToolOutputCapture::ToolOutputCapture(ToolOutput& output) : m_previous(std::exchange(tCapture, &output)) {}

ToolOutputCapture::~ToolOutputCapture()
{
    tCapture = m_previous;
}

} // namespace kx::tools

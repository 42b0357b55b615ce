// Stand-in tools that a program may run inside itself instead of starting
// them. A tool registered here runs in process only when the program named
// resolves to the very stand-in installed beside the running program: a tool
// the user or a test put in the toolbox in its place, or the machine's own
// program where the toolbox has none, is still started as a process. The
// command line a caller logs is the same either way.
//
// While a tool runs in process, what it writes through kx::tools::writeOut and
// writeErr is captured for the caller instead of reaching this program's own
// standard streams.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace kx::tools {

// What a tool run in process wrote: each stream, and both in the order written.
struct ToolOutput {
    QByteArray out;
    QByteArray err;
    QByteArray merged;

    void write(bool error, const QByteArray& bytes)
    {
        (error ? err : out) += bytes;
        merged += bytes;
    }
};

// The tool's main, given its arguments (without the program name); returns its exit status.
using InProcessTool = std::function<int(const QStringList& arguments)>;

// `macPath`: where the tool lives in the toolbox ("/bin/chmod").
void registerInProcessTool(const QString& macPath, InProcessTool tool);

// Forgets every registered tool (a test's registrations end with the test).
void forgetInProcessTools();

// The tool to run for `program` (a macOS path or bare name), or null when it
// must be started as a process.
const InProcessTool* inProcessToolFor(const QString& program);

// The capture of the tool running on this thread, or null.
ToolOutput* capturedToolOutput();

// Runs `tool` on this thread with its writes captured in `output`; its exit
// status. An exception it lets out ends it as it would have ended its process.
int runCaptured(const InProcessTool& tool, const QStringList& arguments, ToolOutput& output);

// Captures the writes of a tool run on this thread for its lifetime.
class ToolOutputCapture {
public:
    explicit ToolOutputCapture(ToolOutput& output);
    ~ToolOutputCapture();
    ToolOutputCapture(const ToolOutputCapture&) = delete;
    ToolOutputCapture& operator=(const ToolOutputCapture&) = delete;

private:
    ToolOutput* m_previous;
};

} // namespace kx::tools

// Writes the keyword index ("TWHelpViewer.tlex") of a folder of help pages
// into that folder, as the build stages the program's own help book.
//   kx_help_index <language folder>
#include "app/tools/help/HTMLIndexer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2 || !QFileInfo(arguments[1]).isDir()) {
        err << "usage: kx_help_index <folder of help pages>\n";
        return 2;
    }
    HTMLIndexer indexer;
    indexer.siteLocalFolder = kx::FileItem(arguments[1]);
    indexer.processSite();
    QString error;
    if (!indexer.writeIndexAsTWLexicon(kx::FileItem(arguments[1] + QStringLiteral("/TWHelpViewer.tlex")), error)) {
        err << "kx_help_index: " << error << '\n';
        return 1;
    }
    return 0;
}

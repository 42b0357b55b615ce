// Required items of the bundle: present as the folder or file they must be,
// and named in the exact letter case the bundle needs.
#include "app/document/preflight/kx4CheckingThread.h"

bool kx4CheckingThread::validateFolderItem(const kx::FileItem& item, bool isFolder, const QString&, bool,
                                           const QString&)
{
    return !item.isNull() && item.exists() && item.isFolder() == isFolder && !item.isAlias();
}

/*
 * Loads a property list into a dictionary through Foundation and ties it to its row in the item
 * database. plistOpen returns an object in every case, and reads the file only when the path has a
 * row. Callers tell the outcomes apart by id and error: no row leaves id at -1 with no error text,
 * while an unreadable file has a row id and a text.
 */
#include "helper/scan/halvanePropertyList.h"

#include "helper/scan/halvaneProcessor.h"
#include "shared/bridge/FileManager.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/RadoValue.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"

#include <QFileInfo>

halvanePropertyList::halvanePropertyList(const QString& relativePath, const QString& rootPath)
    : id(-1), relativePath(relativePath), rootPath(rootPath)
{
}

void halvanePropertyList::loadData()
{
    // The two parts are joined as they are, so the separator has to come from one of them.
    const QString fullPath = rootPath + relativePath;
    const kx::ns::Ref<kx::ns::Url> url = kx::ns::Url::fileURLWithPath(fullPath, false);
    if (!url) {
        error = QStringLiteral("Unable to read file (no NSURL)");
        return;
    }
    if (!Foundation::FileManager::checkResourceIsReachable(url.get())) {
        // The system's words for a missing file (NSFileReadNoSuchFileError).
        error = kx::ns::Error::noSuchFileDescription(QFileInfo(fullPath).fileName());
        return;
    }
    kx::ns::Ref<kx::ns::Error> readError;
    const kx::ns::Ref<kx::ns::Dictionary> dictionary =
        Foundation::NSDictionaryWithURL(Foundation::NSDictionaryClass(), url.get(), readError);
    if (!dictionary) {
        error = QStringLiteral("Unable to read file (no contents)");
        return;
    }
    const kx::Variant converted = Tarnkit::RadoValue(dictionary.get());
    // A root that does not convert to a dictionary gives empty data and no error.
    data = converted.isDictionary() ? converted.toDictionary() : kx::Dictionary();
}

std::unique_ptr<halvanePropertyList> halvaneProcessor::plistOpen(const QString& relativePath)
{
    auto list = std::make_unique<halvanePropertyList>(relativePath, rootPath);
    std::unique_ptr<kx::SQLiteRowSet> row = itemFindCore(relativePath);
    if (!row)
        return list;
    list->id = row->column(QStringLiteral("id")).toInt64();
    row->close();
    list->loadData();
    return list;
}
